#pragma once
// The app's wiring (its rows and its engine hooks) on a manual clock, driven through
// AppController and the engine's frames, pause and resume, with recording trackers and the
// given ad back-end in the facades. Settings live in a memory store that outlives a run, so
// a second run sees what the first one stored.
//
// The tracking consent step of the service integrations is stood in for by a row that
// gives consent once AllServicesInitialized is set, as that step does for a player who did
// not opt out.
#include "app/wiring.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/core/app_controller.h"
#include "frame/core/time_service.h"
#include "frame/facades/ad_service.h"
#include "frame/facades/tracking_service.h"
#include "frame/frame_rows.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings_store.h"
#include "platform/tween/tween.h"
#include "recording_tracker.h"

#include <memory>
#include <string>
#include <vector>

namespace facade_test {

class ConsentStandIn final : public ecs::IExecuteSystem {
 public:
  explicit ConsentStandIn(AppContext& app) : app_(app) {}
  void Execute() override {
    if (done_ || !app_.areAllServicesInitialized() || !TrackingService::Instance) return;
    TrackingService::Instance->SetGdprConsent(true);
    done_ = true;
  }

 private:
  AppContext& app_;
  bool done_ = false;
};

class AppHarness {
 public:
  AppHarness() { Contexts::sharedInstance(nullptr); }
  ~AppHarness() { Stop(); }

  // Starts a run. provider: the ad back-end (none: the app's NullAdProvider).
  void Start(std::shared_ptr<IAdProvider> provider = nullptr) {
    Stop();
    tween::resetDefaultManager();
    engine::EngineOptions options;
    options.clock = clock;
    engine_ = std::make_unique<engine::Engine>(options);
    wiring_ = std::make_unique<EngineWiring>(*engine_, EngineWiring::Options{});
    AppServices services;
    services.settings = &store;
    AppSystemsRows rows = AppRows(services);
    SetFacadeRows(
        rows, [this](const AppSystemsEnvironment&) { return std::vector<std::shared_ptr<ITracker>>{tracker}; },
        [provider](const AppSystemsEnvironment&) { return provider; });
    rows.Set(AppRow::TrackingConsentSystem, [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
      return std::make_shared<ConsentStandIn>(env.contexts.app());
    });
    controller_ = &AppController::Create(*engine_, std::move(rows));
  }

  // Quits the run (tear-down) and drops its engine and contexts; the store stays.
  void Stop() {
    if (!engine_) return;
    engine_->quit();
    wiring_.reset();
    engine_.reset();
    controller_ = nullptr;
    TimeService::Instance.reset();
    Contexts::sharedInstance(nullptr);
    tween::resetDefaultManager();
  }

  // One frame, seconds after the last one.
  void Frame(double seconds = 1.0 / 60) {
    clock->advance(seconds);
    engine_->frame();
  }
  // Frames of 0.1 s until that many seconds have passed.
  void Run(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5); ++i) Frame(0.1);
  }
  void Pause() { engine_->pause(); }
  void Resume() { engine_->resume(); }

  engine::Engine& engine() { return *engine_; }
  Contexts& contexts() { return Contexts::sharedInstance(); }
  AppContext& app() { return contexts().app(); }

  // The session events the tracker received, in order.
  std::vector<std::string> SessionEvents() const {
    std::vector<std::string> out;
    for (const auto& line : journal)
      if (line.find(":TrackSession") != std::string::npos) out.push_back(line);
    return out;
  }

  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  engine::MemorySettingsStore store;
  std::vector<std::string> journal;
  std::shared_ptr<RecordingTracker> tracker = std::make_shared<RecordingTracker>("T", journal);

 private:
  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<EngineWiring> wiring_;
  AppController* controller_ = nullptr;
};

}  // namespace facade_test
