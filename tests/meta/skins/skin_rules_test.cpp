// The skin rules: level and time unlocks, the theme cost, the can-purchase and unseen markers,
// and selecting a skin by id.
#include "entity/game/contexts_extensions.h"
#include "meta/skins/skin_rule_systems.h"
#include "meta/skins/skin_user_data_systems.h"
#include "skin_world.h"

#include <gtest/gtest.h>

namespace skins_test {
namespace {

// Checks the skin rules by changing components, running a frame so that the systems react, and
// reading back what they derived. Cost, CanPurchase and Unseen look up one entity per skin type,
// so a type is judged by itself. Those entities are updated by the systems and not by the setters,
// so a read before the next frame sees the earlier state. The last test fixes the order of the
// entries in SkinFeature.
struct CostCase {
  int unlocked;
  std::vector<int> specific;
  int expected;
};

class ThemeCostTest : public ::testing::TestWithParam<CostCase> {};

TEST_P(ThemeCostTest, BaseAndStepOrTheSpecificTable) {
  const auto& p = GetParam();
  EXPECT_EQ(SkinCostSystem::ThemeCost(p.unlocked, 100, 50, p.specific), p.expected);
}

// Without a table the cost is 100 + (unlocked - 1) * 50: 3 gives 200 and 0 gives 50. With one,
// unlocked - 1 is the index, held within the table, so 7 takes the last entry and 0 the first.
INSTANTIATE_TEST_SUITE_P(Costs, ThemeCostTest,
                         ::testing::Values(CostCase{1, {}, 100}, CostCase{3, {}, 200}, CostCase{0, {}, 50},
                                           CostCase{1, {10, 20, 30}, 10}, CostCase{2, {10, 20, 30}, 20},
                                           CostCase{3, {10, 20, 30}, 30}, CostCase{7, {10, 20, 30}, 30},
                                           CostCase{0, {10, 20, 30}, 10}));

// -1 stands for a type without a cost entity; the costs in these tests are positive.
int Cost(SkinWorld& world, const std::string& type = "Block") {
  GameEntity* e = ContextsExtensions::GetEntityWithSkinCost(world.contexts->game(), type);
  return e ? e->skinCost().Value : -1;
}

TEST(SkinCostTest, CountsUnlockedMoneySkinsPerTypeAndFollowsUnlocks) {
  SkinWorld world;
  world.Catalogue({{"classic", SkinUnlockType::Money, 0, true},
                   {"m1", SkinUnlockType::Money, 1},
                   {"m2", SkinUnlockType::Money, 2},
                   {"lv", SkinUnlockType::Level, 0},
                   {"tile", SkinUnlockType::Money, 0, true, "Tile"}});
  world.Start();
  EXPECT_EQ(Cost(world), 100) << "the default skin is a Money skin and counts";
  EXPECT_EQ(Cost(world, "Tile"), 100);
  world.Skin("m1")->isSkinUnlocked(true);
  world.Skin("lv")->isSkinUnlocked(true);  // not a Money skin
  world.Frame();
  // Two unlocked Block skins count, classic and m1: 100 + 50.
  EXPECT_EQ(Cost(world), 150);
  EXPECT_EQ(Cost(world, "Tile"), 100);
  world.config->SetSpecificThemeCost({10, 20, 30});
  // Brings the count back to one, so the first entry of the new table applies.
  world.Skin("m1")->isSkinUnlocked(false);
  world.Frame();
  EXPECT_EQ(Cost(world), 10);
  EXPECT_EQ(world.contexts->game().GetGroup(GameMatcher::SkinCost()).count(), 2) << "one cost entity per type";
}

TEST(SkinLevelUnlockTest, LevelSkinsUnlockWhenALevelStartsWithEnoughCompletedLevels) {
  SkinWorld world;
  world.Catalogue({{"classic", SkinUnlockType::Money, 0, true},
                   {"zero", SkinUnlockType::Level, 0},
                   {"ten", SkinUnlockType::Level, 10},
                   {"buy", SkinUnlockType::Buy, 0}});
  world.Start();
  GameContext& game = world.contexts->game();
  world.Frame();
  EXPECT_FALSE(world.Skin("zero")->isSkinUnlocked()) << "no level has started";
  // The start of a level is what triggers the check; zero needs no completed levels but still has
  // to wait for it.
  game.ReplaceCurrentLevel(0);
  world.Frame();
  EXPECT_TRUE(world.Skin("zero")->isSkinUnlocked());
  EXPECT_FALSE(world.Skin("buy")->isSkinUnlocked());
  game.ReplaceCompletedLevels(10);
  world.Frame();
  EXPECT_FALSE(world.Skin("ten")->isSkinUnlocked()) << "a finished level takes effect when the next one starts";
  game.ReplaceCurrentLevel(1);
  world.Frame();
  EXPECT_TRUE(world.Skin("ten")->isSkinUnlocked());
}

bool CanPurchase(SkinWorld& world) {
  GameEntity* e = ContextsExtensions::GetEntityWithCanPurchaseTheme(world.contexts->game(), "Block");
  // A marker that is flagged destroyed stays in the context until Cleanup, so it counts as gone
  // here already.
  return e && !e->isDestroyed();
}

TEST(SkinCanPurchaseTest, TheMarkerFollowsTheCurrencyOnly) {
  SkinWorld world;
  world.Catalogue({{"classic", SkinUnlockType::Money, 0, true}, {"m1", SkinUnlockType::Money, 1}});
  world.Start();
  GameContext& game = world.contexts->game();
  world.Frame();
  EXPECT_FALSE(CanPurchase(world)) << "never without a currency";
  game.ReplaceCurrency(90);
  world.Frame();
  EXPECT_FALSE(CanPurchase(world));
  // A balance equal to the cost of 100 is enough.
  game.ReplaceCurrency(100);
  world.Frame();
  EXPECT_TRUE(CanPurchase(world));
  world.Skin("m1")->isSkinUnlocked(true);  // no locked Money skin left, but the currency has not changed
  world.Frame();
  // The cost has risen to 150, above the balance of 100, yet the marker stays: a new cost alone
  // does not make it re-evaluate.
  EXPECT_TRUE(CanPurchase(world));
  world.Skin("m1")->isSkinUnlocked(false);
  world.Frame();
  game.ReplaceCurrency(99);
  // Execute runs alone here, with Cleanup held back, to show the state in between: the entity is
  // still found but flagged.
  world.feature->Execute();
  ASSERT_TRUE(ContextsExtensions::GetEntityWithCanPurchaseTheme(game, "Block"));
  EXPECT_TRUE(ContextsExtensions::GetEntityWithCanPurchaseTheme(game, "Block")->isDestroyed());
  world.cleanup->Cleanup();
  EXPECT_FALSE(ContextsExtensions::GetEntityWithCanPurchaseTheme(game, "Block")) << "gone at the end of the frame";
}

bool Unseen(SkinWorld& world) {
  GameEntity* e = ContextsExtensions::GetEntityWithUnseenThemes(world.contexts->game(), "Block");
  return e && !e->isDestroyed();
}

TEST(UnseenSkinsTest, TheMarkerComparesSeenAndUnlockedCounts) {
  SkinWorld world;
  world.Catalogue({{"classic", SkinUnlockType::Money, 0, true},
                   {"a", SkinUnlockType::Level, 5},
                   {"b", SkinUnlockType::Progress, 0}});
  world.Start();
  world.Frame();
  // A default skin does not count as news.
  EXPECT_FALSE(Unseen(world));
  world.Skin("a")->isSkinUnlocked(true);
  world.Frame();
  EXPECT_TRUE(Unseen(world));
  world.Skin("a")->isSkinSeen(true);
  world.Frame();
  EXPECT_FALSE(Unseen(world));
  // Counts, not sets: a seen but locked skin hides an unlocked one that is not seen.
  world.Skin("b")->isSkinUnlocked(true);
  // b adds one unlocked skin and a takes one away, while a stays seen: the two counts are equal
  // again, although b has not been looked at.
  world.Skin("a")->isSkinUnlocked(false);
  world.Frame();
  EXPECT_FALSE(Unseen(world));
}

TEST(SelectSkinTest, ASkinIsSelectedByIdAndTheChoiceIsStored) {
  SkinWorld world;
  world.Catalogue({{"classic", SkinUnlockType::Money, 0, true},
                   {"star", SkinUnlockType::Progress, 0},
                   {"tile", SkinUnlockType::Money, 0, true, "Tile"}});
  world.Start();
  world.Frame();
  EXPECT_TRUE(SelectSkin(*world.contexts, "star"));
  // An unknown id is refused and leaves the pending choice of star in place.
  EXPECT_FALSE(SelectSkin(*world.contexts, "nothing"));
  world.Frame();
  EXPECT_EQ(world.Selected(), "star");
  EXPECT_EQ(world.Selected("Tile"), "tile") << "another type keeps its selection";
  EXPECT_EQ(world.Store().getString("Twinspot.Skin.Selected.Block"), "star");
}

TEST(SkinFeatureTest, HoldsNineteenEntriesWithTheAbsentOnesAsEmptyLists) {
  SkinWorld world;
  SkinFeatureRows rows;
  int built = 0;
  // The only row given; the others stay empty and must still take their places.
  rows.trackSkinUnlockedSystem = [&built](Contexts&) {
    ++built;
    return std::make_shared<Feature>("TrackSkinUnlockedSystem");
  };
  SkinFeature feature(*world.contexts, rows);
  EXPECT_EQ(built, 1);
  // Seventeen of the entries execute (all but the catalogue and the migration); the three
  // lists for chests and tracking are in every phase, so the order of the rest never moves.
  EXPECT_EQ(feature.executeSystems().size(), 17u);
  EXPECT_EQ(feature.tearDownSystems().size(), 3u);
  EXPECT_NE(dynamic_cast<SkinInitializeSystem*>(feature.initializeSystems()[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<SkinUserDataMigrationSystem*>(feature.initializeSystems()[1].get()), nullptr);
  // Two entries before it do not execute, so index 8 here is position 10 counted from zero.
  EXPECT_NE(dynamic_cast<Feature*>(feature.executeSystems()[8].get()), nullptr) << "the chest entry is 11th";
  EXPECT_NE(dynamic_cast<SkinLevelUnlockSystem*>(feature.executeSystems()[9].get()), nullptr);
  EXPECT_NE(dynamic_cast<SkinTimeUnlockSystem*>(feature.executeSystems()[14].get()), nullptr);
}

}  // namespace
}  // namespace skins_test
