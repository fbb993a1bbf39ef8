/*
 * Installs the process-wide services a level run needs, drives the level systems and takes them
 * down again, so that a test can play, stop and restart a game inside one process. Start must come
 * before the first Frame, which uses the systems it builds without a check. The systems reach the
 * provider through the entity of the active game, and the provider writes the level count into the
 * shared contexts. Provider calls, tracking lines and user properties pile up in lists for the
 * tests to compare. Because the services are shared, worlds must not overlap in time.
 */
#pragma once
// A small world for the level tests: fresh shared contexts with the active game "Twinspot"
// (a level-based game whose board builder records every call), an in-memory settings store
// that a test may keep across a restart, a manual frame time, a level configuration, a
// recording tracker, and LevelFeature (with the next-level and progress systems) run frame
// by frame: execute, cleanup, then the Game and Input cleanups.
#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "entity/app/generated/GameState.h"
#include "entity/app/generated/InputCleanupSystems.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "entity/game/generated/GameCleanupSystems.h"
#include "entity/game/level_provider.h"
#include "frame/config/user_settings.h"
#include "frame/core/time_service.h"
#include "frame/facades/level_meta_data.h"
#include "frame/facades/recording_tracker.h"
#include "frame/facades/tracking_service.h"
#include "game/levels/level_flow_systems.h"
#include "game/levels/level_service.h"
#include "game/levels/level_user_data_systems.h"
#include "game/puzzle/config/puzzle_config.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings_store.h"
#include "support/manual_time.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace levels_test {

using test_support::ManualTime;

// Records the calls as "Create 3", "Next 4", "Start 3", "CleanUp", "Complete 3", "Failed 3".
class RecordingProvider final : public ILevelProvider {
 public:
  explicit RecordingProvider(int levelCount) : levelCount_(levelCount) {}
  std::vector<std::string> calls;
  void Initialize() override {
    calls.push_back("Initialize");
    // The provider hands over its count here and not in its constructor, so a test that does not
    // call Start has to set a level count itself.
    Contexts::sharedInstance().game().ReplaceLevelCount(levelCount_);
  }
  void CreateLevel(int level) override { calls.push_back(fmt::format("Create {}", level)); }
  void CreateNextLevel(int level) override { calls.push_back(fmt::format("Next {}", level)); }
  void CleanUp() override { calls.push_back("CleanUp"); }
  void OnLevelStart(int level) override { calls.push_back(fmt::format("Start {}", level)); }
  void OnLevelComplete(int level) override { calls.push_back(fmt::format("Complete {}", level)); }
  void OnLevelFailed(int level) override { calls.push_back(fmt::format("Failed {}", level)); }

 private:
  int levelCount_;
};

class LevelGame final : public IGame, public ILevelBasedGame {
 public:
  explicit LevelGame(std::shared_ptr<ILevelProvider> provider) : provider_(std::move(provider)) {}
  std::string Name() const override { return "Twinspot"; }
  std::shared_ptr<Feature> ViewBarrierSystems() override { return nullptr; }
  std::shared_ptr<Feature> AfterEventsBarrierSystems() override { return nullptr; }
  void Reset() override {}
  std::shared_ptr<ILevelProvider> LevelProvider() override { return provider_; }

 private:
  std::shared_ptr<ILevelProvider> provider_;
};

// Tests fill this by position, as in WorldOptions{20}, so the level count has to stay the first
// field.
struct WorldOptions {
  int levelCount = 10;
  double removedLowerLevels = 0.3;
  int shuffleGroups = 1;
  int minLevelForAds = 3;
  int minLevelForBottomUi = 2;
};

// One run of the game, ended by the destructor. It can be neither copied nor moved, since it holds
// unique pointers and declares a destructor; the user property sink depends on that, because it
// keeps the world's address.
class LevelWorld {
 public:
  // `store` outlives the world when a test restarts the game over the same settings.
  explicit LevelWorld(WorldOptions options = {}, engine::SettingsStore* store = nullptr) {
    // This comes first because the tracking service, the configuration and the game entity below
    // are built on these contexts.
    Contexts::sharedInstance(std::make_unique<Contexts>());
    contexts = &Contexts::sharedInstance();
    UserSettings::Use(store ? store : &ownStore);
    time = std::make_shared<ManualTime>(DateTime(std::chrono::seconds(1'800'000'000)), 1.f / 60.f);
    TimeService::Instance = std::make_shared<TimeService>(time);
    TrackingService::Instance = std::make_shared<TrackingService>(
        *contexts,
        std::vector<std::shared_ptr<ITracker>>{std::make_shared<facade_test::RecordingTracker>("T", journal)},
        engine.device());
    TrackingService::Instance->SetGdprConsent(true);
    LevelUserData::UserPropertySink = [this](const std::string& name, const std::string& value) {
      userProperties.push_back(name + "=" + value);
    };
    // The template is filled through its JSON conversion, so these names have to match the ones it
    // reads.
    const nlohmann::json levelConfig{{"removedLowerLevels", options.removedLowerLevels},
                                     {"shuffleGroups", options.shuffleGroups},
                                     {"minLevelForAds", options.minLevelForAds},
                                     {"minLevelForBottomUi", options.minLevelForBottomUi},
                                     {"winAnimationDuration", 1.5},
                                     {"ratePopupLevelStart", 5},
                                     {"ratePopupLevelInterval", 10}};
    config = std::make_shared<LevelConfigTemplate>(levelConfig.get<LevelConfigTemplate>());
    contexts->config().ReplaceLevelConfig(config);
    provider = std::make_shared<RecordingProvider>(options.levelCount);
    AppEntity* game = contexts->app().CreateEntity();
    game->AddGame("Twinspot", std::make_shared<LevelGame>(provider));
    game->isActiveGame(true);
  }
  ~LevelWorld() {
    // Start may not have run, hence the check. The tear-down comes before the rest, while
    // settings, tracking and contexts are still in place, because tests expect the right progress
    // in the store after it.
    if (feature) feature->TearDown();
    feature.reset();
    LevelUserData::UserPropertySink = nullptr;
    TrackingService::Instance.reset();
    // The scene's views go before the contexts their entities live in.
    ownEngine.reset();
    TimeService::Instance.reset();
    UserSettings::Use(nullptr);
    Contexts::sharedInstance(nullptr);
  }

  // Builds the level list and initialises it, as at game start.
  void Start() {
    feature = std::make_unique<Feature>("Level");
    feature->Add(std::make_shared<LevelFeature>(*contexts));
    feature->Add(std::make_shared<StartNextLevelSystem>(*contexts));
    feature->Add(std::make_shared<LevelProgressSystem>(*contexts));
    gameCleanup = std::make_unique<GameCleanupSystems>(contexts->game());
    inputCleanup = std::make_unique<InputCleanupSystems>(contexts->input());
    feature->Initialize();
  }
  // The generated cleanups come last, so Execute still sees what a test put into the contexts
  // before the frame. The manual time is not advanced here.
  void Frame() {
    feature->Execute();
    feature->Cleanup();
    gameCleanup->Cleanup();
    inputCleanup->Cleanup();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  GameContext& game() { return contexts->game(); }
  GameStateContext& state() { return contexts->gameState(); }
  engine::SettingsStore& Store() { return UserSettings::Store(); }
  // Needs a current record, as the pointer is not checked. A change through the reference changes
  // the game's own data.
  LevelMetaData& Meta() { return *game().currentLevelMetaData().Data; }
  // The journal's lines for one operation, without the tracker's name.
  std::vector<std::string> Tracked(const std::string& operation) const {
    std::vector<std::string> lines;
    // The bracket ends the name: asking for Start turns T:Start(3) into Start(3) and passes over
    // T:StartNext(3).
    const std::string prefix = "T:" + operation + "(";
    for (const auto& line : journal)
      if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(2));
    return lines;
  }

  std::unique_ptr<engine::Engine> ownEngine = std::make_unique<engine::Engine>();
  // Bound to the engine above, so it has to be declared after it, and it must not be used once the
  // destructor has reset that pointer.
  engine::Engine& engine = *ownEngine;
  engine::MemorySettingsStore ownStore;
  Contexts* contexts = nullptr;
  std::shared_ptr<ManualTime> time;
  std::shared_ptr<LevelConfigTemplate> config;
  std::shared_ptr<RecordingProvider> provider;
  std::vector<std::string> journal;
  std::vector<std::string> userProperties;
  // Empty until Start, like the two cleanup systems.
  std::unique_ptr<Feature> feature;
  std::unique_ptr<GameCleanupSystems> gameCleanup;
  std::unique_ptr<InputCleanupSystems> inputCleanup;
};

}  // namespace levels_test
