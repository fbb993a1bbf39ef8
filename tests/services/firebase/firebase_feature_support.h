#pragma once
// The analytics platform's start-up tests' fixture: the feature over the SDK sandboxes with
// the app's configuration objects, and the engine and named logs in one list.
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/config/app_config_asset.h"
#include "frame/core/link_processors.h"
#include "frame/core/startup_gates.h"
#include "frame/facades/recording_tracker.h"
#include "frame/facades/test_log.h"
#include "frame/facades/tracking_service.h"
#include "game/puzzle/config/puzzle_config.h"
#include "meta/skins/skin_config.h"
#include "platform/ecs/dispatcher.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/sdk/sdk_test_support.h"
#include "services/firebase/firebase_feature.h"
#include "services/tracking/tracking_systems.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace firebase_test {

using facade_test::FacadeLog;
using nlohmann::json;

// Frames from the start to the end of a fetch with the sandboxes' default answers: the check
// and the defaults on a worker (each reaches the app the next frame), then the fetch and the
// activation a frame each, with a frame to spare.
inline constexpr int kFetchFrames = 7;

// What the engine log and the named loggers wrote, in one list.
struct AllLogs {
  AllLogs() {
    id = engine::Log::addListener(
        [this](engine::LogLevel, std::string_view message) { engineLines.emplace_back(message); });
  }
  ~AllLogs() { engine::Log::removeListener(id); }
  std::vector<std::string> Lines() const {
    std::vector<std::string> out = engineLines;
    for (const auto& line : ecs.lines) out.push_back(line.message);
    return out;
  }
  bool Has(const std::string& text) const {
    for (const auto& line : Lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  FacadeLog ecs;
  std::vector<std::string> engineLines;
  engine::Log::ListenerId id = 0;
};

class FirebaseFeatureTest : public sdktest::SandboxFixture {
 protected:
  FirebaseFeatureTest() {
    Contexts::sharedInstance(std::make_unique<Contexts>());
    app().ReplaceMainThreadDispatcher(dispatcher);
    engine::DeviceInfo device;
    device.uniqueId = "device-123";
    device.systemMemoryMb = 2048;
    engine.device().setInfo(device);
    engine.resources().registerText(InitializeFirebaseRemoteConfigSystem::DefaultsResource,
                                    R"({"App.AdFreeSeconds": 40})");
    appConfig = std::make_shared<AppConfigAsset>();
    from_json(json{{"adFreeSeconds", 40}, {"useRemoteConfig", true}, {"gdprDeleteDataVersion", "v1"}}, *appConfig);
    levelConfig = std::make_shared<LevelConfigTemplate>();
    skinConfig = std::make_shared<SkinConfigTemplate>();
    config().ReplaceAppConfig(appConfig);
    config().ReplaceLevelConfig(levelConfig);
    config().ReplaceSkinConfig(skinConfig);
  }
  ~FirebaseFeatureTest() override {
    if (feature) feature->TearDown();
    feature.reset();
    sdk::Sdks::Use(nullptr);
    sandboxes.reset();
    Contexts::sharedInstance(nullptr);
  }

  Contexts& contexts() { return Contexts::sharedInstance(); }
  AppContext& app() { return contexts().app(); }
  ConfigContext& config() { return contexts().config(); }

  // A fetch source whose "config" parameter is `text`.
  std::filesystem::path Source(const std::string& text) {
    const auto path = dataDir / "remote.json";
    sdktest::WriteFile(path, json{{"config", text}}.dump());
    return path;
  }

  // Builds the feature over sandboxes answering as `script` says and initialises it.
  void Start(const std::string& script = "{}", std::filesystem::path source = {},
             FirebaseModulesStart modules = FirebaseModulesStart::OnInitializeServices) {
    Make(script, false, std::move(source));
    sandboxes->MakeCurrent();
    feature = std::make_shared<FirebaseFeature>(contexts(), engine, modules);
    feature->Initialize();
  }
  // Frames of the app: the SDK answers due, the main-thread queue, then the feature.
  void Run(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      sandboxes->BeginFrame(1.0 / 60.0);
      dispatcher->Run();
      feature->Execute();
      feature->Cleanup();
    }
  }
  bool HoldsPreServices() const {
    return Contexts::sharedInstance().app().GetGroup(AppMatcher::PendingPreInitialization()).count() > 0;
  }
  bool HoldsServices() const {
    return Contexts::sharedInstance().app().GetGroup(AppMatcher::PendingInitialization()).count() > 0;
  }
  // The names of a stream's recorded calls and callbacks, in order.
  std::vector<std::string> Calls(std::string_view stream, std::string_view kind = "call") const {
    std::vector<std::string> out;
    for (const auto& line : sandboxes->recorder().Lines(stream))
      if (line["kind"] == kind) out.push_back(line["name"].get<std::string>());
    return out;
  }
  // The analytics calls with their first parameter: "SetUserId(device-123)", ...
  std::vector<std::string> AnalyticsCalls() const {
    std::vector<std::string> out;
    for (const auto& line : sandboxes->recorder().Lines(sdk::streams::kFirebaseAnalytics)) {
      std::string text = line["name"].get<std::string>();
      if (line.contains("params") && !line["params"].empty()) text += "(" + line["params"][0]["value"].dump() + ")";
      out.push_back(text);
    }
    return out;
  }

  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  engine::Engine engine{engine::EngineOptions{clock}};
  std::shared_ptr<ecs::MainThreadDispatcher> dispatcher = std::make_shared<ecs::MainThreadDispatcher>();
  std::shared_ptr<AppConfigAsset> appConfig;
  std::shared_ptr<LevelConfigTemplate> levelConfig;
  std::shared_ptr<SkinConfigTemplate> skinConfig;
  std::shared_ptr<FirebaseFeature> feature;
};

}  // namespace firebase_test
