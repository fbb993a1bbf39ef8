#pragma once
// The app's main list on a manual clock with a recording tracker and a settings store in
// memory that outlives a run; the region's country is the device's (set before the first
// frame). Unlike the facades' harness, the real tracking-consent step runs, so an analytics
// opt-out keeps the tracker silent.
#include "app/wiring.h"
#include "frame/core/app_controller.h"
#include "frame/core/time_service.h"
#include "frame/facades/recording_tracker.h"
#include "frame/frame_rows.h"
#include "frame/localization/locale_service.h"
#include "frame/modal/canvas_templates.h"
#include "frame/modal/modal_service.h"
#include "frame/ui/ui_buttons.h"
#include "services/privacy/gdpr_templates.h"

#include "entity/game/contexts.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings_store.h"
#include "platform/tween/tween.h"
#include "platform/ui/events.h"

#include <memory>
#include <string>
#include <vector>

namespace privacy_test {

class PrivacyHarness {
 public:
  PrivacyHarness() { Contexts::sharedInstance(nullptr); }
  ~PrivacyHarness() { Stop(); }

  // Starts a run whose device reports `country`; the first frame runs the list's start.
  void Start(const std::string& country) {
    Stop();
    tween::resetDefaultManager();
    engine::EngineOptions options;
    options.clock = clock;
    engine_ = std::make_unique<engine::Engine>(options);
    engine_->device().info().country = country;
    engine_->device().info().productName = "Twinspot";
    RegisterCanvasTemplates(engine_->resources());
    RegisterGdprTemplates(engine_->resources());
    wiring_ = std::make_unique<EngineWiring>(*engine_, EngineWiring::Options{});
    AppServices services;
    services.settings = &store;
    AppSystemsRows rows = AppRows(services);
    SetFacadeRows(rows,
                  [this](const AppSystemsEnvironment&) { return std::vector<std::shared_ptr<ITracker>>{tracker}; });
    AppController::Create(*engine_, std::move(rows));
    Frame();
  }

  void Stop() {
    if (!engine_) return;
    engine_->quit();
    wiring_.reset();
    engine_.reset();
    TimeService::Instance.reset();
    LocaleService::Instance.reset();
    Contexts::sharedInstance(nullptr);
    tween::resetDefaultManager();
  }

  void Frame(double seconds = 1.0 / 60) {
    clock->advance(seconds);
    engine_->frame();
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
  }

  engine::Engine& engine() { return *engine_; }
  Contexts& contexts() { return Contexts::sharedInstance(); }
  AppContext& app() { return contexts().app(); }

  // The open modal whose view is a T, shown and listening (frames run until it is).
  template <class T>
  T* Open(int frames = 60) {
    for (int i = 0; i < frames; ++i) {
      if (ModalService::Instance) {
        if (GameEntity* e = ModalService::Instance->GetModalEntity<T>()) {
          auto* view = dynamic_cast<T*>(e->view().Value.get());
          if (view != nullptr && view->listening()) return view;
        }
      }
      Frame();
    }
    return nullptr;
  }
  template <class T>
  bool IsOpen() {
    return ModalService::Instance && ModalService::Instance->GetModalEntity<T>() != nullptr;
  }

  // A click as the UI sends it: press, then click.
  static void Click(UiButtonBase* button) {
    ui::PointerEventData e;
    button->onPointerDown(e);
    button->onPointerUp(e);
    button->onPointerClick(e);
  }

  std::vector<std::string> Tracked(const std::string& operation) const {
    std::vector<std::string> out;
    for (const auto& line : journal)
      if (line.find(":" + operation + "(") != std::string::npos) out.push_back(line);
    return out;
  }

  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  engine::MemorySettingsStore store;
  std::vector<std::string> journal;
  std::shared_ptr<facade_test::RecordingTracker> tracker =
      std::make_shared<facade_test::RecordingTracker>("T", journal);

 private:
  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<EngineWiring> wiring_;
};

}  // namespace privacy_test
