// The stored skin state: id sets, the flags, selections, unlock times, the progress skin and
// the migration of the older key layout, over an in-memory store and a manual clock.
#include "entity/game/contexts_extensions.h"
#include "frame/core/date_time.h"
#include "meta/skins/skin_user_data_systems.h"
#include "skin_world.h"

#include <gtest/gtest.h>

namespace skins_test {
namespace {

using Ids = std::vector<std::string>;

// Empty pieces are dropped before the trimming. The blank piece in "a, ,b" is not empty at that
// point, so it stays and is trimmed to an empty id, while the one in "a ,, b" disappears.
TEST(SkinIdSetTest, ReadSplitsDropsEmptyPiecesAndTrims) {
  EXPECT_EQ(SkinIdSet::Read(" a ,, b "), (Ids{"a", "b"}));
  EXPECT_EQ(SkinIdSet::Read(""), Ids{});
  EXPECT_EQ(SkinIdSet::Read("a, ,b"), (Ids{"a", "", "b"})) << "blanks only: an empty id that names no skin";
  EXPECT_EQ(SkinIdSet::Read(",a,"), (Ids{"a"}));
}

TEST(SkinIdSetTest, WriteTrimsDropsEmptyIdsAndJoinsWithCommaAndSpace) {
  EXPECT_EQ(SkinIdSet::Write({"a", "b"}), "a, b");
  EXPECT_EQ(SkinIdSet::Write({"a"}), "a");
  EXPECT_EQ(SkinIdSet::Write({" a", "", "b "}), "a, b");
  EXPECT_EQ(SkinIdSet::Write({}), "");
  // The space that Write puts after each comma is trimmed off again by Read, so a written set
  // reads back with the same ids in the same order.
  EXPECT_EQ(SkinIdSet::Read(SkinIdSet::Write({"x", "y", "z"})), (Ids{"x", "y", "z"}));
}

// The order matters: "classic" must stay first, because the selection test changes its default
// flag by index, and the fallback selection goes by catalogue order.
std::vector<SkinSpec> Basic() {
  return {{"classic", SkinUnlockType::Money, 0, true},
          {"a", SkinUnlockType::Money, 1},
          {"b", SkinUnlockType::Level, 3},
          {"c", SkinUnlockType::Disabled, 0},
          {"d", SkinUnlockType::Progress, 2}};
}

TEST(SkinUserDataTest, StoredFlagsLoadAndEveryChangeIsStoredByReReadingTheSet) {
  SkinWorld world;
  // The text is untidy on purpose and holds "gone", an id that the catalogue below does not have.
  world.Store().setString("Twinspot.Skin.Seen", " a ,, b , gone");
  world.Store().setString("Twinspot.Skin.Unlockable", "d");
  world.Catalogue(Basic());
  world.Start();
  EXPECT_TRUE(world.Skin("a")->isSkinSeen());
  EXPECT_TRUE(world.Skin("b")->isSkinSeen());
  EXPECT_TRUE(world.Skin("d")->isSkinUnlockable());
  EXPECT_FALSE(world.Skin("d")->isSkinSeen());
  world.Frame();  // the default unlock of "classic" is stored
  EXPECT_EQ(SkinIdSet::Read(world.Store().getString("Twinspot.Skin.Unlocked")), (Ids{"classic"}));

  // One skin leaves the set and another enters it in the same frame, so both directions are
  // checked against a stored text that also has a foreign id.
  world.Skin("a")->isSkinSeen(false);
  world.Skin("d")->isSkinSeen(true);
  world.Frame();
  const Ids seen = SkinIdSet::Read(world.Store().getString("Twinspot.Skin.Seen"));
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "a"), 0) << "a skin seen no more leaves the set";
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "gone"), 1) << "ids of removed skins stay stored";
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "d"), 1);
  // Neither the stored text nor the test marks "classic" as seen, so the mark comes from the
  // systems themselves.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "classic"), 1);
}

struct SelectionCase {
  const char* name;
  const char* stored;  // null: no stored selection
  // Also decides whether "classic" is unlocked by default. An empty list means that no skin is
  // unlocked, the one case in which an error is expected.
  std::vector<const char*> unlocked;
  const char* expected;
};

class SelectionTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionTest, TheStoredSelectionOrItsFallbackIsSelectedAndStored) {
  const auto& p = GetParam();
  // Created ahead of the world so that errors from the start are collected too.
  ErrorLog log;
  SkinWorld world;
  if (p.stored) world.Store().setString("Twinspot.Skin.Selected.Block", p.stored);
  world.Store().setString("Twinspot.Skin.Unlocked", "");
  std::vector<SkinSpec> specs = Basic();
  // Without this, the default flag would unlock "classic" in every case and leave none with no
  // unlocked skin. The std::string makes the comparison go by text rather than by pointer.
  specs[0].unlockedByDefault = std::count(p.unlocked.begin(), p.unlocked.end(), std::string("classic")) > 0;
  world.Catalogue(specs);
  // Appending to the empty text gives a leading comma, such as ",a,classic"; reading the set drops
  // the empty first piece.
  for (const char* id : p.unlocked)
    world.Store().setString("Twinspot.Skin.Unlocked", world.Store().getString("Twinspot.Skin.Unlocked") + "," + id);
  world.Start();
  // The selection is settled by the start alone, but its stored value is checked only after a
  // frame.
  EXPECT_EQ(world.Selected(), p.expected);
  world.Frame();
  EXPECT_EQ(world.Store().getString("Twinspot.Skin.Selected.Block"), p.expected);
  EXPECT_EQ(world.contexts->game().GetGroup(GameMatcher::SkinPreviousSelected()).count(), 1);
  EXPECT_EQ(world.Store().getString("Twinspot.Skin.PreviousSelected.Block"), p.expected)
      << "the previous selection falls back to the selection";
  EXPECT_EQ(!log.errors.empty(), p.unlocked.empty());
}

// In the third case "b" is listed first among the unlocked ids, yet "a" wins because it comes
// first in the catalogue. A stored skin that is disabled is replaced, while one that is merely
// locked is kept.
INSTANTIATE_TEST_SUITE_P(Cases, SelectionTest,
                         ::testing::Values(SelectionCase{"NothingStored", nullptr, {"classic"}, "classic"},
                                           SelectionCase{"RemovedSkin", "gone", {"a", "classic"}, "classic"},
                                           SelectionCase{
                                               "RemovedSkinFirstUnlockedInCatalogueOrder", "gone", {"b", "a"}, "a"},
                                           SelectionCase{"DisabledSkin", "c", {"classic"}, "classic"},
                                           SelectionCase{"LockedSkinStaysSelected", "d", {"classic"}, "d"},
                                           // The catalogue gives no unlocked skin: the type's first skin, never none.
                                           SelectionCase{"NoUnlockedSkin", "gone", {}, "classic"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(SkinUserDataTest, ARestartOverTheSameStoreComesBackToTheSameState) {
  // Declared outside the block so that the store outlives the first world and the second one reads
  // what it left.
  engine::MemorySettingsStore store;
  {
    SkinWorld world(&store);
    world.Catalogue(Basic());
    world.Start();
    world.Frame();
    world.Skin("a")->isSkinUnlocked(true);
    world.Skin("d")->isSkinUnlockable(true);
    ASSERT_TRUE(SelectSkin(*world.contexts, "a"));
    world.contexts->game().ReplaceSkinProgress(45);
    world.contexts->game().ReplaceSkinProgressCurrentSkin("d");
    world.contexts->game().ReplaceSkinProgressPreviousSkin("b");
    // The changes above are made on entities and contexts; this frame writes them to the store
    // before the world is destroyed.
    world.Frame();
  }
  SkinWorld world(&store);
  world.Catalogue(Basic());
  world.Start();
  // No frame has run in the second world, so everything checked here was loaded by its start.
  EXPECT_TRUE(world.Skin("a")->isSkinUnlocked());
  EXPECT_TRUE(world.Skin("classic")->isSkinUnlocked());
  EXPECT_FALSE(world.Skin("b")->isSkinUnlocked());
  EXPECT_TRUE(world.Skin("d")->isSkinUnlockable());
  EXPECT_EQ(world.Selected(), "a");
  EXPECT_EQ(world.contexts->game().skinProgress().Value, 45);
  EXPECT_EQ(world.contexts->game().skinProgressCurrentSkin().Value, "d");
  EXPECT_EQ(world.contexts->game().skinProgressPreviousSkin().Value, "b");
}

TEST(SkinUserDataTest, AProgressSkinIdThatNamesNoSkinLeavesItsComponentAbsent) {
  SkinWorld world;
  // An unknown id and an empty one are treated alike: the component is left off, so later code can
  // rely on its value naming a skin.
  world.Store().setString("Twinspot.Skin.Progress.CurrentSkin", "gone");
  world.Store().setString("Twinspot.Skin.Progress.PreviousSkin", "");
  world.Catalogue(Basic());
  world.Start();
  EXPECT_FALSE(world.contexts->game().hasSkinProgressCurrentSkin());
  EXPECT_FALSE(world.contexts->game().hasSkinProgressPreviousSkin());
  EXPECT_EQ(world.contexts->game().skinProgress().Value, 0);
}

// --- unlock times ----------------------------------------------------------------------------

TEST(SkinUnlockTimeTest, ATimeSkinUnlocksItsDelayAfterTheFirstStartAlsoAcrossRestarts) {
  engine::MemorySettingsStore store;
  const std::vector<SkinSpec> specs = {{"classic", SkinUnlockType::Money, 0, true}, {"t", SkinUnlockType::Time, 60}};
  DateTime first;
  {
    SkinWorld world(&store);
    // Kept because the second world has a clock of its own, which has to be placed relative to
    // this first start.
    first = world.time->utc;
    world.Catalogue(specs);
    world.Start();
    world.Frame();
    // What is stored is the moment itself, as ticks, and not the delay or the time left. That is
    // why a restart cannot move it.
    EXPECT_EQ(store.getString("Twinspot.Skin.UnlockTime.t"),
              std::to_string(DateTimeTicks::ToTicks(first + std::chrono::seconds(60))));
    world.time->utc += std::chrono::seconds(30);
    world.Frame();
    EXPECT_FALSE(world.Skin("t")->isSkinUnlocked());
  }
  SkinWorld world(&store);
  // One second short of the stored moment. If the delay began anew at this start, the skin would
  // unlock only at 119 seconds, and the check at 60 would fail.
  world.time->utc = first + std::chrono::seconds(59);
  world.Catalogue(specs);
  world.Start();
  world.Frame();
  EXPECT_FALSE(world.Skin("t")->isSkinUnlocked()) << "the moment does not move at a restart";
  // The moment itself counts as reached.
  world.time->utc = first + std::chrono::seconds(60);
  world.Frame();
  EXPECT_TRUE(world.Skin("t")->isSkinUnlocked());
  world.Frame();  // the time rule runs after the store of the unlocked set: stored a frame later
  EXPECT_EQ(SkinIdSet::Read(store.getString("Twinspot.Skin.Unlocked")), (Ids{"classic", "t"}));
}

class UnreadableUnlockTimeTest : public ::testing::TestWithParam<std::string> {};

// A text that cannot be read counts as tick 0, which is long past, so the skin unlocks at once in
// spite of its delay of 3600 seconds. The key is present even when its text is empty, so no new
// moment is worked out.
TEST_P(UnreadableUnlockTimeTest, UnlocksInTheFirstFrame) {
  SkinWorld world;
  world.Store().setString("Twinspot.Skin.UnlockTime.t", GetParam());
  world.Catalogue({{"classic", SkinUnlockType::Money, 0, true}, {"t", SkinUnlockType::Time, 3600}});
  // A number too large for 64 bits must not let a conversion error escape from the start.
  ASSERT_NO_THROW(world.Start());
  world.Frame();
  EXPECT_TRUE(world.Skin("t")->isSkinUnlocked());
}

INSTANTIATE_TEST_SUITE_P(Texts, UnreadableUnlockTimeTest,
                         ::testing::Values("soon", "", "12abc", "-5",
                                           // beyond the largest date, and beyond 64 bits
                                           "3155378976000000000", "99999999999999999999"));

// The largest date is accepted and one tick more gives 0. Zero is thus both the smallest count and
// the answer for unreadable text. Unlike the id sets, the text is not trimmed, so a leading blank
// makes it unreadable.
TEST(SkinUnlockTimeTest, ParseTicksTakesOnlyCountsFromZeroToTheLargestDate) {
  EXPECT_EQ(SkinTimeUnlockUserDataSystem::ParseTicks("638000000000000000"), 638000000000000000LL);
  EXPECT_EQ(SkinTimeUnlockUserDataSystem::ParseTicks("3155378975999999999"), 3155378975999999999LL);
  EXPECT_EQ(SkinTimeUnlockUserDataSystem::ParseTicks("3155378976000000000"), 0);
  EXPECT_EQ(SkinTimeUnlockUserDataSystem::ParseTicks("-1"), 0);
  EXPECT_EQ(SkinTimeUnlockUserDataSystem::ParseTicks(" 5"), 0);
}

// --- migration -------------------------------------------------------------------------------

TEST(SkinMigrationTest, OldIdSetsMergeIntoTheNewOnesAndTheOldKeysGo) {
  // The world is never started, so only the direct migration calls change its store.
  SkinWorld world;
  auto& s = world.Store();
  s.setString("Game.Skin.Unlocked", "a, b");
  s.setString("Twinspot.Skin.Unlocked", "b, c");
  s.setString("Game.Skin.Seen", "x");
  EXPECT_TRUE(SkinUserDataMigrationSystem::CombineCSVsMigration("Game.Skin.Unlocked", "Twinspot.Skin.Unlocked"));
  // Old ids come first and the shared "b" is kept once: "a, b" with "b, c" gives "a, b, c".
  EXPECT_EQ(s.getString("Twinspot.Skin.Unlocked"), "a, b, c");
  EXPECT_FALSE(s.hasKey("Game.Skin.Unlocked"));
  // With no new set to merge into, the old one is carried over as it is.
  EXPECT_TRUE(SkinUserDataMigrationSystem::CombineCSVsMigration("Game.Skin.Seen", "Twinspot.Skin.Seen"));
  EXPECT_EQ(s.getString("Twinspot.Skin.Seen"), "x");
  // Without an old key the call returns false and does not create an empty new one.
  EXPECT_FALSE(SkinUserDataMigrationSystem::CombineCSVsMigration("Game.Skin.Unlockable", "Twinspot.Skin.Unlockable"));
  EXPECT_FALSE(s.hasKey("Twinspot.Skin.Unlockable"));
}

TEST(SkinMigrationTest, ProgressTakesTheLargerValue) {
  SkinWorld world;
  auto& s = world.Store();
  s.setInt("Game.Skin.Progress", 40);
  s.setInt("Twinspot.Skin.Progress", 70);
  SkinUserDataMigrationSystem::MigrateSkinProgress("Game.Skin.Progress", "Twinspot.Skin.Progress");
  EXPECT_EQ(s.getInt("Twinspot.Skin.Progress"), 70);
  EXPECT_FALSE(s.hasKey("Game.Skin.Progress"));
  // The first call removed the old key, so it is set again. With the new key gone, the old 40 is
  // taken.
  s.setInt("Game.Skin.Progress", 40);
  s.deleteKey("Twinspot.Skin.Progress");
  SkinUserDataMigrationSystem::MigrateSkinProgress("Game.Skin.Progress", "Twinspot.Skin.Progress");
  EXPECT_EQ(s.getInt("Twinspot.Skin.Progress"), 40);
}

TEST(SkinMigrationTest, TheWholeMigrationAtStart) {
  // Each round has a fresh world, and the old unlockable set is the only difference between the
  // two, so whatever differs at the end depends on that set.
  for (const bool oldUnlockable : {true, false}) {
    SkinWorld world;
    auto& s = world.Store();
    if (oldUnlockable) s.setString("Game.Skin.Unlockable", "d");
    s.setString("Game.Skin.Unlocked", "a");
    s.setString("Game.Skin.Progress.CurrentSkin", "a");  // already unlocked: dropped
    s.setString("Game.Skin.Progress.PreviousSkin", "d");
    s.setString("Game.Skin.Selected.Block", "a");
    s.setString("Game.Skin.PreviousSelected.Block", "b");
    s.setString("Twinspot.Skin.PreviousSelected.Block", "classic");  // present: not replaced
    world.Catalogue(Basic());
    // The whole migration happens inside the start, ahead of the loading, which is why the flags
    // and the selection can be checked without a frame.
    world.Start();
    EXPECT_FALSE(s.hasKey("Game.Skin.Unlocked"));
    EXPECT_TRUE(world.Skin("a")->isSkinUnlocked());
    EXPECT_EQ(world.Selected(), "a") << "the old selection is copied before it loads";
    EXPECT_TRUE(s.hasKey("Game.Skin.Selected.Block")) << "old selection keys stay";
    EXPECT_EQ(s.getString("Twinspot.Skin.PreviousSelected.Block"), "classic");
    // Holds in both rounds for different reasons: with the unlockable set the id is dropped
    // because "a" is unlocked, and without it progress skins are not moved.
    EXPECT_FALSE(s.hasKey("Twinspot.Skin.Progress.CurrentSkin"));
    EXPECT_EQ(s.hasKey("Twinspot.Skin.Progress.PreviousSkin"), oldUnlockable)
        << "progress skins move only with an old unlockable set";
    // The old key goes only when its value was moved; otherwise it stays in the store untouched.
    EXPECT_EQ(s.hasKey("Game.Skin.Progress.PreviousSkin"), !oldUnlockable);
    EXPECT_EQ(world.Skin("d")->isSkinUnlockable(), oldUnlockable);
  }
}

}  // namespace
}  // namespace skins_test
