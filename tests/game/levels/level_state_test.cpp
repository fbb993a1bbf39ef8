// The stored level state: keys, the restart round trip, the migration of the old keys, the
// statistics record's JSON and text, the highest-level clamp, the hint marker, the counters
// and the tear-down after a won level.
#include "tests/game/levels/level_world.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using levels_test::LevelWorld;
using levels_test::WorldOptions;

// The start itself builds level 0, so an empty store ends up with a zeroed statistics record, and
// the counters listed below are written even where they are zero.
TEST(LevelState, AFirstRunStartsAtZeroAndStoresTheNewRecord) {
  LevelWorld world;
  world.Start();
  world.Frames(2);  // the record made by the start is stored in the next frame
  EXPECT_EQ(world.game().completedLevels().Value, 0);
  EXPECT_EQ(world.game().highestLevel().Value, 0);
  // The whole string is compared, so the order of the fields counts, and a duration of zero must
  // be written as 0 and not as 0.0.
  EXPECT_EQ(world.Store().getString("Twinspot.Level.Normal.MetaData"),
            R"({"Level":0,"Type":"Normal","Data":{"Fails":0,"Duration":0,"Retries":0,"Skipped":false,"Hint":false}})");
  for (const char* key :
       {"Twinspot.CompletedLevels", "Twinspot.HighestLevel", "Twinspot.TotalLevelStart",
        "Twinspot.TotalLevelStartsFirstSession", "Twinspot.TotalLevelCompletes",
        "Twinspot.TotalLevelCompletesFirstSession", "Twinspot.TotalLevelRetries", "Twinspot.Level.TotalLevels"})
    EXPECT_TRUE(world.Store().hasKey(key)) << key;
  EXPECT_EQ(world.Store().getInt("Twinspot.Level.TotalLevels"), 1);
  EXPECT_EQ(world.Store().getInt("Twinspot.TotalLevelStart"), 1);
  EXPECT_FALSE(world.Store().hasKey(LevelUserData::kHintKey));
}

TEST(LevelState, ASecondContextSetOverTheSameStoreResumesWithTheStatistics) {
  // Declared outside the block so that it outlives both worlds. The first world must be gone
  // before the second is made: its destructor clears the shared contexts, the time, the tracking
  // service and the settings store, and would otherwise clear those of the second.
  engine::MemorySettingsStore store;
  {
    LevelWorld first(WorldOptions{}, &store);
    first.Start();
    first.Frame();
    LevelService::StartLevel(6);
    first.Frame();
    first.game().isLevelFailed(true);
    first.Frames(2);
  }
  LevelWorld second(WorldOptions{}, &store);
  second.Start();
  EXPECT_EQ(second.game().completedLevels().Value, 6);
  EXPECT_EQ(second.game().highestLevel().Value, 6);
  second.Frame();
  // The provider is new with the second world, so these are its calls from the beginning: the
  // stored progress sends the start straight to level 6, which is built once.
  EXPECT_EQ(second.provider->calls, (std::vector<std::string>{"Initialize", "CleanUp", "Create 6", "Start 6"}));
  ASSERT_TRUE(second.game().hasCurrentLevelMetaData());
  EXPECT_EQ(second.game().currentLevelMetaData().Level, 6);
  EXPECT_EQ(second.Meta().Fails, 1);
  // Level 0 and level 6 in the first world, then level 6 again in the second, make three.
  EXPECT_EQ(second.game().totalLevels().Value, 3);
  // A restart after a loss counts as a retry.
  EXPECT_EQ(second.state().totalLevelRetries().Value, 1);
}

struct MigrationCase {
  std::optional<int> oldValue, newValue;
  std::optional<int> expected;
};

// Where both keys hold a value the larger one stays, 7 over 5 and 9 over 3, so the migration takes
// no progress away. With neither key present, none is made.
TEST(LevelState, TheOldKeysMoveToTheGamesKeys) {
  for (const MigrationCase& c : {MigrationCase{7, 5, 7}, MigrationCase{7, std::nullopt, 7}, MigrationCase{3, 9, 9},
                                 MigrationCase{std::nullopt, 4, 4}, MigrationCase{std::nullopt, std::nullopt, {}}}) {
    engine::MemorySettingsStore store;
    if (c.oldValue) store.setInt("Game.CompletedLevels", *c.oldValue);
    if (c.newValue) store.setInt("Twinspot.CompletedLevels", *c.newValue);
    // The new highest-level key is not written beforehand, so the old value moves as it is: with 3
    // and 9 the completed levels become 9 but the highest level 3.
    if (c.oldValue) store.setInt("Game.HighestLevel", *c.oldValue);
    LevelWorld world(WorldOptions{}, &store);
    LevelUserDataMigrationSystem(*world.contexts).Initialize();
    EXPECT_FALSE(store.hasKey("Game.CompletedLevels"));
    EXPECT_FALSE(store.hasKey("Game.HighestLevel"));
    EXPECT_EQ(store.hasKey("Twinspot.CompletedLevels"), c.expected.has_value());
    if (c.expected) {
      EXPECT_EQ(store.getInt("Twinspot.CompletedLevels"), *c.expected);
    }
    if (c.oldValue) {
      EXPECT_EQ(store.getInt("Twinspot.HighestLevel"), *c.oldValue);
    }
  }
}

TEST(LevelMetaDataText, JsonAndTextForms) {
  LevelMetaData data;
  data.Fails = 2;
  data.Duration = 1095.5f;
  data.Retries = 1;
  data.Hint = true;
  EXPECT_EQ(
      LevelUserData::WriteMetaData(12, "Normal", data),
      R"({"Level":12,"Type":"Normal","Data":{"Fails":2,"Duration":1095.5,"Retries":1,"Skipped":false,"Hint":true}})");
  EXPECT_EQ(data.ToString(), "Fails: 2, Retries: 1, Time: 1,095.50s, Skipped: False, Hint: True");
  data.Duration = 0.1f;  // single precision, written short and read back equal
  const auto back = LevelUserData::ReadMetaData(LevelUserData::WriteMetaData(3, "Normal", data));
  ASSERT_TRUE(back);
  // Exact equality with no tolerance: the digits written must parse to the very same float.
  EXPECT_EQ(back->Data->Duration, 0.1f);
  EXPECT_EQ(back->Level, 3);
}

TEST(LevelMetaDataText, TheReaderTakesAnyNumberForTheTime) {
  const auto parsed = LevelUserData::ReadMetaData(
      R"({"Level":4,"Type":"Daily","Data":{"Fails":1,"Duration":7,"Retries":0,"Skipped":true,"Hint":false}})");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->Data->Duration, 7.f);
  EXPECT_TRUE(parsed->Data->Skipped);
  EXPECT_EQ(parsed->Type, "Daily");
}

// Unreadable records leave the component as it was; never a record without statistics.
TEST(LevelMetaDataText, UnreadableRecordsLeaveTheComponent) {
  // Three kinds of refusal: text that is no JSON object; statistics that are missing, null or a
  // plain number; and a field of the wrong type or beyond its range, such as level 99999999999
  // where a 32-bit int ends at 2147483647.
  for (const char* text :
       {"", "not json", "[]", R"({"Level":1,"Type":"Normal"})", R"({"Level":1,"Type":"Normal","Data":null})",
        R"({"Level":1,"Type":"Normal","Data":5})", R"({"Level":"x","Data":{}})", R"({"Level":99999999999,"Data":{}})",
        R"({"Level":1,"Data":{"Fails":"many"}})", R"({"Level":1,"Data":{"Skipped":1}})"}) {
    engine::MemorySettingsStore store;
    store.setString("Twinspot.Level.Normal.MetaData", text);
    LevelWorld world(WorldOptions{}, &store);
    auto kept = std::make_shared<LevelMetaData>();
    kept->Fails = 3;
    world.game().ReplaceCurrentLevelMetaData(8, "Normal", kept);
    CurrentLevelMetaDataUserDataSystem system(*world.contexts);
    CurrentLevelMetaDataUserDataSystem::LoadMetaData();
    // This compares two shared pointers, not two records, so even a new record with equal contents
    // would fail.
    EXPECT_EQ(world.game().currentLevelMetaData().Data, kept) << text;
    EXPECT_EQ(world.game().currentLevelMetaData().Level, 8) << text;
  }
}

TEST(LevelMetaDataText, AStoredTypeReadsAsNormal) {
  engine::MemorySettingsStore store;
  // One statistic is given and the record is still read: a field left out is accepted, unlike one
  // of the wrong type.
  store.setString("Twinspot.Level.Normal.MetaData", R"({"Level":2,"Type":"Bonus","Data":{"Fails":4}})");
  LevelWorld world(WorldOptions{}, &store);
  CurrentLevelMetaDataUserDataSystem system(*world.contexts);
  CurrentLevelMetaDataUserDataSystem::LoadMetaData();
  EXPECT_EQ(world.game().currentLevelMetaData().Type, "Normal");
  EXPECT_EQ(world.Meta().Fails, 4);
}

// --- highest level ------------------------------------------------------------------------

struct ClampCase {
  int current, highest, completed, count, expected;
};

TEST(HighestLevel, ClampsTheLevelBetweenTheLowerBoundAndTheLastLevel) {
  // The current level is held between the highest level so far and the last level, which is count
  // - 1. With 10 levels, a current level 19 gives 9; a highest level 12, already past the end,
  // stays 12; and replaying level 3 does not lower a highest level of 9.
  for (const ClampCase& c : {ClampCase{5, 4, 5, 20, 5}, ClampCase{3, 9, 14, 10, 9}, ClampCase{4, 12, 12, 10, 12},
                             ClampCase{19, 5, 5, 10, 9}, ClampCase{0, 0, 0, 10, 0}}) {
    LevelWorld world;
    world.game().ReplaceLevelCount(c.count);
    world.game().ReplaceHighestLevel(c.highest);
    world.game().ReplaceCompletedLevels(c.completed);
    HighestLevelSystem system(*world.contexts);
    world.game().ReplaceCurrentLevel(c.current);
    system.Execute();
    EXPECT_EQ(world.game().highestLevel().Value, c.expected) << c.current << " " << c.highest << " " << c.completed;
    // The property counts from one: a highest level of 9 is reported as 10. back() needs an entry,
    // so the property must be sent even where the highest level stays 0.
    EXPECT_EQ(world.userProperties.back(), "highest_level=" + std::to_string(c.expected + 1));
  }
  // std::clamp is undefined when the lower bound lies above the upper one, as 10 and 9 do here.
  // Since 5 is below 10, the result is 10 and not 9.
  EXPECT_EQ(LevelUserData::ClampLowFirst(5, 10, 9), 10);  // lower bound first
}

TEST(HighestLevel, OtherLevelTypesAreLeftAlone) {
  LevelWorld world;
  world.game().ReplaceLevelCount(10);
  world.game().ReplaceHighestLevel(2);
  world.game().ReplaceLevelType("Daily");
  HighestLevelSystem system(*world.contexts);
  world.game().ReplaceCurrentLevel(7);
  system.Execute();
  EXPECT_EQ(world.game().highestLevel().Value, 2);
  EXPECT_TRUE(world.userProperties.empty());
}

// --- hint ---------------------------------------------------------------------------------

TEST(LevelHint, StaysForItsLevelOverRestartsAndGoesWithTheNextLevel) {
  engine::MemorySettingsStore store;
  store.setInt("Twinspot.CompletedLevels", 6);
  store.setInt("Twinspot.HighestLevel", 6);
  // The value is the level the hint belongs to. It equals the stored progress, so the marker fits
  // the level that the start builds.
  store.setInt(LevelUserData::kHintKey, 6);
  LevelWorld world(WorldOptions{20}, &store);
  world.Start();
  world.Frame();
  LevelService::StartCurrentLevel();
  world.Frame();
  ASSERT_TRUE(world.game().hasLevelHint());
  EXPECT_EQ(store.getInt(LevelUserData::kHintKey), 6);
  world.game().isLevelComplete(true);
  world.Frame();
  LevelService::StartNextLevel();
  world.Frames(2);  // removed in the first frame, its key deleted in the next
  EXPECT_FALSE(world.game().hasLevelHint());
  EXPECT_FALSE(store.hasKey(LevelUserData::kHintKey));
}

// --- counters -----------------------------------------------------------------------------

TEST(LevelCounters, FreshStartsWinsAndRetriesCountOncePerFrame) {
  LevelWorld world;
  // Set before Start, because that start is counted too and has to fall into the first session.
  world.contexts->app().isFirstSession(true);
  world.Start();
  world.Frame();
  LevelService::StartCurrentLevel();
  LevelService::StartCurrentLevel();  // two starts in one frame count once
  world.Frame();
  EXPECT_EQ(world.state().totalLevelStarts().Value, 2);
  EXPECT_EQ(world.state().totalLevelStartsFirstSession().Value, 2);
  EXPECT_EQ(world.state().totalLevelRetries().Value, 0);
  world.game().isLevelComplete(true);
  world.Frame();
  EXPECT_EQ(world.state().totalLevelCompletes().Value, 1);
  LevelService::StartNextLevel();  // to the second level: a fresh board
  world.Frame();
  // The first session ends between the third start and the fourth, so the two counters part here:
  // 3 starts in the first session, 4 in all.
  world.contexts->app().isFirstSession(false);
  world.game().isLevelFailed(true);
  world.Frame();
  LevelService::StartCurrentLevel();
  world.Frame();
  EXPECT_EQ(world.state().totalLevelStarts().Value, 4);
  EXPECT_EQ(world.state().totalLevelStartsFirstSession().Value, 3);
  EXPECT_EQ(world.state().totalLevelRetries().Value, 1);
  EXPECT_EQ(world.Store().getInt("Twinspot.TotalLevelStart"), 4);
  EXPECT_EQ(world.Store().getInt("Twinspot.TotalLevelRetries"), 1);
  EXPECT_EQ(world.game().totalLevels().Value, 4);
  EXPECT_EQ(world.userProperties.back(), "total_levels=4");
}

// --- tear-down ----------------------------------------------------------------------------

struct TearDownCase {
  int completed, highest, count;
  bool won;
  int storedCompleted, storedHighest;
};

TEST(LevelTearDown, AWonLevelStoresWhereTheNextLevelWouldStart) {
  // A win at 4 stores 5 for both. With 10 levels, a win at 14 still moves the completed count on
  // to 15, while the highest level stays at 9, the last one. Without a win both stay at 4.
  for (const TearDownCase& c : {TearDownCase{4, 4, 20, true, 5, 5}, TearDownCase{14, 9, 10, true, 15, 9},
                                TearDownCase{4, 4, 20, false, 4, 4}}) {
    engine::MemorySettingsStore store;
    store.setInt("Twinspot.CompletedLevels", c.completed);
    store.setInt("Twinspot.HighestLevel", c.highest);
    {
      LevelWorld world(WorldOptions{c.count}, &store);
      world.Start();
      world.Frame();
      if (c.won) world.game().isLevelComplete(true);
      world.Frame();
      // Stored at once, not only at the tear-down: a run killed on the complete popup goes on.
      EXPECT_EQ(store.getInt("Twinspot.CompletedLevels"), c.storedCompleted) << c.completed << ", before the tear-down";
      EXPECT_EQ(store.getInt("Twinspot.HighestLevel"), c.storedHighest) << c.completed << ", before the tear-down";
    }
    // The world is gone now, and its tear-down must not have counted the win a second time.
    EXPECT_EQ(store.getInt("Twinspot.CompletedLevels"), c.storedCompleted) << c.completed;
    EXPECT_EQ(store.getInt("Twinspot.HighestLevel"), c.storedHighest) << c.completed;
  }
}

// Going on from the complete popup raises the progress before the win is cleared: the stored
// progress must then be the new level's, not one more again, through two wins in a row and at
// a tear-down in between.
TEST(LevelTearDown, GoingOnAfterAWinStoresTheNextLevelOnce) {
  engine::MemorySettingsStore store;
  store.setInt("Twinspot.CompletedLevels", 4);
  store.setInt("Twinspot.HighestLevel", 4);
  {
    LevelWorld world(WorldOptions{20}, &store);
    world.Start();
    world.Frame();
    // The stored progress goes from 4 to 5 to 6: a win adds one, and starting the next level adds
    // none.
    for (int won = 1; won <= 2; ++won) {
      world.game().isLevelComplete(true);
      world.Frame();
      EXPECT_EQ(store.getInt("Twinspot.CompletedLevels"), 4 + won) << "win " << won;
      LevelService::StartNextLevel();
      // Several frames, because a win flag not yet cleared, or a write that comes a frame late,
      // could still add one more.
      for (int i = 0; i < 3; ++i) {
        world.Frame();
        EXPECT_EQ(store.getInt("Twinspot.CompletedLevels"), 4 + won) << "win " << won << ", frame " << i << " after it";
      }
      EXPECT_FALSE(world.game().isLevelComplete());
      EXPECT_EQ(world.game().completedLevels().Value, 4 + won);
    }
    EXPECT_EQ(store.getInt("Twinspot.HighestLevel"), 6);
  }
  // Leaving the block tears the world down with level 6 running and no win set, so nothing is
  // added.
  EXPECT_EQ(store.getInt("Twinspot.CompletedLevels"), 6) << "the tear-down of a level being played";
  EXPECT_EQ(store.getInt("Twinspot.HighestLevel"), 6);
}

}  // namespace
