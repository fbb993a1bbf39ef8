#pragma once
// The app's main list on a manual clock with a recording tracker and a settings store in
// memory that outlives a run; the region's country is the device's (set before the first
// frame). Unlike the facades' harness, the real tracking-consent step runs, so an analytics
// opt-out keeps the tracker silent.
#include "app/wiring.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/config/app_config_asset.h"
#include "frame/core/app_controller.h"
#include "frame/core/time_service.h"
#include "frame/facades/recording_tracker.h"
#include "frame/frame_rows.h"
#include "frame/localization/locale_service.h"
#include "frame/modal/canvas_templates.h"
#include "frame/modal/modal_service.h"
#include "frame/ui/ui_buttons.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/settings_store.h"
#include "platform/engine/web.h"
#include "platform/tween/tween.h"
#include "platform/ui/events.h"
#include "services/privacy/gdpr_templates.h"
#include "support/loopback_server.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace privacy_test {

// A web client that trusts one TLS loopback server's certificate, kept in a file for the
// client's lifetime.
class TrustingWebClient {
 public:
  explicit TrustingWebClient(const test_support::LoopbackServer& server)
      : pem_(std::filesystem::temp_directory_path() /
             ("twinspot-privacy-" + std::to_string(::getpid()) + "-" + std::to_string(server.port()) + ".pem")) {
    std::ofstream(pem_) << server.certificatePem();
    engine::WebClientSettings settings;
    settings.trustedCertificatesFile = pem_.string();
    client_ = std::make_unique<engine::WebClient>(settings);
  }
  ~TrustingWebClient() {
    client_.reset();
    std::filesystem::remove(pem_);
  }
  engine::WebClient* get() { return client_.get(); }

 private:
  std::filesystem::path pem_;
  std::unique_ptr<engine::WebClient> client_;
};

class PrivacyHarness {
 public:
  PrivacyHarness() {
    Contexts::sharedInstance(nullptr);
    logListener_ = engine::Log::addListener([this](engine::LogLevel, std::string_view m) { log.emplace_back(m); });
  }
  ~PrivacyHarness() {
    Stop();
    engine::Log::removeListener(logListener_);
  }
  bool Logged(std::string_view text) const {
    for (const auto& line : log)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  // Starts a run whose device reports `country`; the first frame runs the list's start.
  // With `web`, requests go out through that client.
  void Start(const std::string& country, engine::WebClient* web = nullptr) {
    Stop();
    tween::resetDefaultManager();
    engine::EngineOptions options;
    options.clock = clock;
    engine_ = std::make_unique<engine::Engine>(options);
    engine_->device().info().country = country;
    engine_->device().info().productName = "Twinspot";
    RegisterCanvasTemplates(engine_->resources());
    RegisterGdprTemplates(engine_->resources());
    EngineWiring::Options wiring;
    wiring.web = web;
    web_ = web;
    wiring_ = std::make_unique<EngineWiring>(*engine_, std::move(wiring));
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
  // Frames of `seconds` each, the network polled with a short wait before each, until done
  // (answers arrive in real time; the bound only keeps a fault from hanging the test).
  bool FramesUntil(const std::function<bool()>& done, double seconds = 0.0) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < giveUp) {
      if (web_ != nullptr) web_->poll(std::chrono::milliseconds(10));
      Frame(seconds);
    }
    return done();
  }
  // A few frames of no game time with the network polled, for answers already on their way.
  void Settle(int frames = 20) {
    for (int i = 0; i < frames; ++i) {
      if (web_ != nullptr) web_->poll(std::chrono::milliseconds(10));
      Frame(0.0);
    }
  }
  // Replaces settings of the run's app configuration as a remote configuration would.
  AppConfigAsset& Config(const nlohmann::json& remote = nlohmann::json::object()) {
    auto asset = std::dynamic_pointer_cast<AppConfigAsset>(contexts().config().app());
    asset->UpdateFrom(&remote);
    return *asset;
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

  // Every engine log line of the run.
  std::vector<std::string> log;
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  engine::MemorySettingsStore store;
  std::vector<std::string> journal;
  std::shared_ptr<facade_test::RecordingTracker> tracker =
      std::make_shared<facade_test::RecordingTracker>("T", journal);

 private:
  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<EngineWiring> wiring_;
  engine::WebClient* web_ = nullptr;
  engine::Log::ListenerId logListener_ = 0;
};

}  // namespace privacy_test
