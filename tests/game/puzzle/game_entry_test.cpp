// The game entry: the 13 rows of the game's system list in order, the names it goes by and
// the assets its start-up loads.
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "game/levels/level_flow_systems.h"
#include "game/levels/level_service.h"
#include "game/levels/level_user_data_systems.h"
#include "game/puzzle/config/puzzle_config.h"
#include "game/puzzle/init_systems.h"
#include "game/puzzle/systems/boost_systems.h"
#include "game/puzzle/systems/camera_fit_systems.h"
#include "game/puzzle/systems/input_systems.h"
#include "game/puzzle/systems/level_provider.h"
#include "game/puzzle/systems/match_systems.h"
#include "game/puzzle/systems/tutorial_systems.h"
#include "game/puzzle/twinspot.h"
#include "meta/skins/skin_feature.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {
// The game's names, unqualified, for this file only (not the other sources of its batch).
namespace game_entry {

using namespace Twinspot;

// The systems of a phase, nested lists walked in place; lists themselves are left out.
template <class Phase, class List>
void Flatten(const List& list, std::vector<const std::type_info*>& out) {
  // Walks depth first, so a list of A, [B, C], D yields A, B, C, D, which is the order the tests
  // compare.
  for (const auto& member : list) {
    if (!member) continue;
    if (auto* nested = dynamic_cast<ecs::Systems*>(member.get())) {
      // The phase is fixed at compile time and picks which of the nested list's own lists to walk.
      // It is passed on explicitly because it cannot be deduced from the arguments. Supporting
      // another phase needs a branch here, or its nested lists would be skipped.
      if constexpr (std::is_same_v<Phase, ecs::IExecuteSystem>) Flatten<Phase>(nested->executeSystems(), out);
      if constexpr (std::is_same_v<Phase, ecs::IInitializeSystem>) Flatten<Phase>(nested->initializeSystems(), out);
      continue;
    }
    // Dereferencing gives the type of the actual system and not of the interface. The pointers
    // outlast the systems, since type_info objects live until the program ends.
    out.push_back(&typeid(*member.get()));
  }
}

// Keeps the order of the template arguments, so an expected list reads in the order in which the
// systems must stand.
template <class... S>
std::vector<const std::type_info*> Types() {
  return {&typeid(S)...};
}

// Checks the top-level rows first, then flattens each phase and compares it with a full list of
// types. A system that is added, removed or moved must be changed here as well, in each phase it
// takes part in.
TEST(GameEntry, TheSystemListHasThirteenRowsInOrder) {
  // Declared before the features built on it, so it is destroyed after them.
  Contexts contexts;
  GameFeatures features(contexts);
  EXPECT_EQ(features.executeSystems().size(), static_cast<std::size_t>(GameFeatures::kRowCount));
  // Each row must itself be a Feature; a bare system placed directly in the list would fail here
  // even if the count were right.
  for (const auto& row : features.executeSystems()) EXPECT_NE(dynamic_cast<Feature*>(row.get()), nullptr);

  std::vector<const std::type_info*> initialize, execute;
  Flatten<ecs::IInitializeSystem>(features.initializeSystems(), initialize);
  Flatten<ecs::IExecuteSystem>(features.executeSystems(), execute);
  // The skins' row is their own list; it stands between the level and lighting rows.
  ::Twinspot::SkinFeature skins(contexts);
  // The skins' part of the expected order is read from a separately built list, so a change inside
  // that list needs no edit here. Only its place among the other rows is pinned.
  std::vector<const std::type_info*> skinInitialize, skinExecute;
  Flatten<ecs::IInitializeSystem>(skins.initializeSystems(), skinInitialize);
  Flatten<ecs::IExecuteSystem>(skins.executeSystems(), skinExecute);
  // With an empty list the check on where the skins' systems stand would prove nothing.
  ASSERT_FALSE(skinInitialize.empty());

  // A system is listed for each phase it takes part in: StartLevelSystem stands in both
  // expectations, LevelUserDataMigrationSystem only in this one.
  auto expectedInitialize =
      Types<InitializeGameSystem, InitializeCameraSystem, InitializeLevelFeatureSystem, LevelUserDataMigrationSystem,
            SwitchLevelProviderSystem, HighestLevelUserDataSystem, CompletedLevelsUserDataSystem,
            CurrentLevelMetaDataUserDataSystem, InitializeLevelProviderSystem, LevelHintUserDataSystem,
            StartLevelSystem, LevelCompleteSystem, TotalLevelUserDataSystem, TotalLevelStartsUserDataSystem,
            TotalLevelStartsFirstSessionUserDataSystem, TotalLevelCompletesUserDataSystem,
            TotalLevelCompletesFirstSessionUserDataSystem, TotalLevelRetriesUserDataSystem>();
  expectedInitialize.insert(expectedInitialize.end(), skinInitialize.begin(), skinInitialize.end());
  for (const auto* type : Types<InitializeLightingFeatureSystem, InitializePhysicsFeatureSystem, TutorialUserDataSystem,
                                InitializeBoostsSystem, BoostUnlockedUserDataSystem, BoostAvailableUserDataSystem>())
    expectedInitialize.push_back(type);
  EXPECT_EQ(initialize, expectedInitialize);

  // The camera fit, then the level list in its order, the next level and the level progress.
  const auto expected =
      Types<UpdatePerspectiveCameraToBoundsSystem, RefitCameraToScreenSystem, UpdateOrthographicCameraToBoundsSystem,
            SwitchLevelProviderSystem, HighestLevelUserDataSystem, CompletedLevelsUserDataSystem,
            CurrentLevelMetaDataUserDataSystem, InitializeLevelProviderSystem, LevelCompleteCurrencySystem,
            LevelHintUserDataSystem, RemoveLevelHintSystem, LevelTimerSystem, StartLevelSystem, HighestLevelSystem,
            LevelBlockAdsSystem, LevelFailedSystem, LevelCompleteSystem, TotalLevelUserDataSystem,
            TotalLevelStartsSystem, TotalLevelStartsUserDataSystem, TotalLevelStartsFirstSessionUserDataSystem,
            TotalLevelCompletesSystem, TotalLevelCompletesUserDataSystem, TotalLevelCompletesFirstSessionUserDataSystem,
            TotalLevelRetriesSystem, TotalLevelRetriesUserDataSystem, StartNextLevelSystem, LevelProgressSystem>();
  // Must stop the test when the list is too short, because the lines below step expected.size()
  // places into it and would run past its end.
  ASSERT_GE(execute.size(), expected.size() + skinExecute.size());
  EXPECT_EQ(std::vector<const std::type_info*>(execute.begin(), execute.begin() + expected.size()), expected);
  // Then the skins' systems, lighting, physics, tutorial, input, block, match, tile, boosts,
  // revive.
  auto rest = skinExecute;
  for (const auto* type :
       Types<ApplyLightingConfigSystem, ApplyPhysicsConfigSystem, TutorialCompleteSystem, TutorialUserDataSystem,
             TutorialRemoveSystem, TutorialAddSystem, TutorialSystem, TutorialStepSystem, GetUserInputSystem,
             BlockMoveSystem, MatchSystem, MatchCompletedSystem, MoveTileOccupierSystem, AllTilesFullSystem,
             BonusTileAvailableTimeSystem, BonusTileTimerSystem, BoostUnlockedUserDataSystem, BoostUnlockSystem,
             BoostCooldownSystem, BoostAvailableUserDataSystem, ActivateMatchBoostSystem, ActivateShuffleBoostSystem,
             ActivateSameBoostSystem, SameBoostActivatedSystem, SameBoostTimeSystem, SameBoostDeactivatedSystem,
             ReviveSystem>())
    rest.push_back(type);
  // Takes up exactly where the first comparison stopped, so the two together cover the whole list
  // and leave no room for an extra system at the end.
  EXPECT_EQ(std::vector<const std::type_info*>(execute.begin() + expected.size(), execute.end()), rest);
}

// Follows one game object through a reset: the view list is the same on repeated calls and is a
// different one after Reset, while the level provider stays the same object throughout.
TEST(GameEntry, TheGameKeepsItsProviderAndRebuildsItsListAfterReset) {
  // The game builds on the shared contexts: a fresh instance, gone before the program ends.
  Contexts::sharedInstance(std::make_unique<Contexts>());
  // The destructor clears the shared instance however the test ends. Locals are destroyed in
  // reverse order, so the game declared below goes first and the contexts it was built on go after
  // it.
  struct DropShared {
    ~DropShared() { Contexts::sharedInstance(nullptr); }
  } dropShared;
  ::Twinspot::Twinspot game;
  EXPECT_EQ(game.Name(), "Twinspot");
  EXPECT_EQ(game.AfterEventsBarrierSystems(), nullptr);
  auto list = game.ViewBarrierSystems();
  // Asking twice must give the same list. Otherwise the inequality after Reset would hold even if
  // Reset did nothing.
  EXPECT_EQ(game.ViewBarrierSystems(), list);
  auto provider = game.LevelProvider();
  EXPECT_NE(dynamic_cast<CustomLevelProvider*>(provider.get()), nullptr);
  game.Reset();
  EXPECT_NE(game.ViewBarrierSystems(), list);
  EXPECT_EQ(game.LevelProvider(), provider);
}

// Spells the names out as literals. Tests that load assets through these constants follow a
// changed constant, so the change itself shows up only here. The comparison is by content, not by
// pointer.
TEST(GameEntry, AssetNamesAreTheGamesOwn) {
  EXPECT_STREQ(TwinspotConfigAsset::AssetName, "Twinspot Config");
  EXPECT_STREQ(GameAudioSourceSettings::AssetName, "Twinspot GameConfig");
  EXPECT_STREQ(LevelConfigTemplate::AssetName, "Twinspot LevelConfig");
  EXPECT_STREQ(LightingConfigTemplate::AssetName, "Twinspot Lighting Config");
  EXPECT_STREQ(PhysicsConfigTemplate::AssetName, "Twinspot Physics Config");
  EXPECT_STREQ(InitializeGameSystem::RenderPipelineAssetName, "Twinspot RenderPipelineAsset");
  EXPECT_STREQ(InitializeGameSystem::GameUiName, "Twinspot GameUi");
  EXPECT_STREQ(InitializeGameSystem::MainMenuName, "Twinspot MainMenu");
  EXPECT_STREQ(InitializeCameraSystem::TemplateName, "Twinspot Camera");
  // The leading space belongs to the value; dropping it would change the name this suffix
  // completes.
  EXPECT_STREQ(ApplyLightingConfigSystem::DirectionalLightSuffix, " Directional Light");
  // 4096 is 1 << 12, so the mask has a single bit set and selects one layer.
  EXPECT_EQ(GetUserInputSystem::kTapLayerMask, 4096u);
  EXPECT_STREQ(GetUserInputSystem::kBonusTileTrigger, "bonus_tile");
}

}  // namespace game_entry
}  // namespace
