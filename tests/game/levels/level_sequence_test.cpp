// The level sequence: the progress index to configured level mapping over repeat cycles,
// the start operations and their requests, the two start systems.
#include "tests/game/levels/level_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

using levels_test::LevelWorld;
using levels_test::WorldOptions;

// Maps the progress indices from `from` to `to`, both included, in order. The world and the
// converter are new on each call, so nothing a converter may remember passes from one call to the
// next; the repeatability checks below depend on that.
std::vector<int> Map(int levelCount, double removed, int groups, int from, int to) {
  LevelWorld world(WorldOptions{levelCount, removed, groups});
  world.game().ReplaceLevelCount(levelCount);
  LevelIndexConverter converter;
  std::vector<int> out;
  for (int p = from; p <= to; ++p) out.push_back(converter.ConvertLevelIndex(p));
  return out;
}

// Both ends are included, so Range(3, 9) holds seven levels; a first above last gives an empty
// set.
std::set<int> Range(int first, int last) {
  std::set<int> s;
  for (int i = first; i <= last; ++i) s.insert(i);
  return s;
}

// Progress 0 to 9 is still inside the ten configured levels, so neither the removed share nor the
// shuffle shows yet.
TEST(LevelSequence, ConfiguredLevelsMapToThemselves) {
  EXPECT_EQ(Map(10, 0.3, 1, 0, 9), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// Cycle 1 is seeded with 1. The generator's first draws for seed 1 are 0.2487, 0.1107, 0.4670,
// 0.7716, 0.6575, 0.4328; the shuffle from the end over 3..9 draws j = 1, 0, 2, 3, 1, 0 and
// swaps j with n - 1 each time: 3 9 5 6 7 8 4 / 8 9 5 6 7 3 4 / 8 9 7 6 5 3 4 / (3, 3) /
// 8 7 9 6 5 3 4 / 7 8 9 6 5 3 4.
TEST(LevelSequence, TheFirstCycleIsTheHandWorkedShuffle) {
  EXPECT_EQ(Map(10, 0.3, 1, 10, 16), (std::vector<int>{7, 8, 9, 6, 5, 3, 4}));
}

TEST(LevelSequence, EachCycleIsAnotherPermutationOfTheRepeatingRange) {
  // With 0.3 of ten levels removed, levels 0 to 2 stay out of the repeats and seven remain. Cycle
  // 1 is therefore progress 10 to 16, cycle 2 is 17 to 23 and cycle 3 starts at 24.
  const auto cycle1 = Map(10, 0.3, 1, 10, 16);
  const auto cycle2 = Map(10, 0.3, 1, 17, 23);
  EXPECT_EQ(std::set<int>(cycle1.begin(), cycle1.end()), Range(3, 9));
  EXPECT_EQ(std::set<int>(cycle2.begin(), cycle2.end()), Range(3, 9));
  EXPECT_NE(cycle1, cycle2);
  // Progress 25 (cycle 3) maps to the same level in a new converter, as after a restart.
  EXPECT_EQ(Map(10, 0.3, 1, 25, 25), Map(10, 0.3, 1, 25, 25));
  // Index 1 of the run from 24 is progress 25 again, this time converted after 24 by the same
  // converter: the result must not depend on what was asked before.
  EXPECT_EQ(std::vector<int>{Map(10, 0.3, 1, 24, 30)[1]}, Map(10, 0.3, 1, 25, 25));
}

// Zero and a negative group count both leave the range unshuffled; progress 10 to 23 covers two
// whole cycles of seven.
TEST(LevelSequence, NoGroupsReplayInAscendingOrder) {
  for (int groups : {0, -2})
    EXPECT_EQ(Map(10, 0.3, groups, 10, 23), (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 3, 4, 5, 6, 7, 8, 9})) << groups;
}

TEST(LevelSequence, ChunksKeepTheirPlaceAndTheRemainderIsLast) {
  // r = 10, groups 3: chunks of 3, 3, 3 and 1; the last level stays last in every cycle.
  for (int cycle = 0; cycle < 3; ++cycle) {
    // Nothing is removed here, so the repeating range starts at level 0 and a level divided by 3
    // gives its chunk. Levels may swap inside a chunk, but position 4, for example, must hold one
    // of levels 3 to 5.
    const auto order = Map(10, 0.0, 3, 10 + 10 * cycle, 19 + 10 * cycle);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(order[i] / 3, i / 3) << cycle << " " << i;
    EXPECT_EQ(order[9], 9) << cycle;
  }
  // More groups than levels: chunks of one.
  EXPECT_EQ(Map(10, 0.5, 9, 10, 14), (std::vector<int>{5, 6, 7, 8, 9}));
}

// --- the start operations -----------------------------------------------------------------

struct Request {
  const char* kind;  // "StartLevel" or "StartNextLevel"
  int value;
};

// Lists the pending requests as text, the StartLevel ones first whatever order they were made in.
// Comparing the whole list with a single entry also proves that no second request was left.
std::vector<std::string> Requests(GameContext& game) {
  std::vector<std::string> out;
  for (GameEntity* e : game.GetGroup(GameMatcher::StartLevel()).GetEntities())
    out.push_back("StartLevel " + std::to_string(e->startLevel().Value));
  for (GameEntity* e : game.GetGroup(GameMatcher::StartNextLevel()).GetEntities())
    out.push_back("StartNextLevel " + std::to_string(e->startNextLevel().Value));
  return out;
}

struct OperationCase {
  // Becomes part of the generated test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  int completed, highest;
  // A plain function pointer, so a lambda in the table can't capture anything.
  void (*operation)();
  const char* request;
  int completedAfter, highestAfter;
};

class LevelOperations : public ::testing::TestWithParam<OperationCase> {};

TEST_P(LevelOperations, MoveTheCountersAndRequest) {
  const OperationCase& c = GetParam();
  LevelWorld world;
  world.game().ReplaceLevelCount(10);
  world.game().ReplaceCompletedLevels(c.completed);
  world.game().ReplaceHighestLevel(c.highest);
  // The operation takes no context, yet its effect is read from this world, so the world and its
  // counters must be set up before the call.
  c.operation();
  EXPECT_EQ(Requests(world.game()), std::vector<std::string>{c.request});
  EXPECT_EQ(world.game().completedLevels().Value, c.completedAfter);
  EXPECT_EQ(world.game().highestLevel().Value, c.highestAfter);
}

// A next start from progress 0 asks for StartLevel, from 1 on for StartNextLevel. A direct jump is
// raised to 0 but not cut at the level count: 25 stays the progress while the highest level stops
// at 10. Jumping to -3 also takes the highest level from 5 to 0, whereas going back one level
// leaves it at 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelOperations,
    ::testing::Values(
        OperationCase{"NextFromTheFirstIsAFreshBoard", 0, 0, LevelService::StartNextLevel, "StartLevel 1", 1, 0},
        OperationCase{"NextFromTheSecondCarriesTheBoard", 1, 1, LevelService::StartNextLevel, "StartNextLevel 2", 2, 1},
        OperationCase{"NextAtTheCap", 14, 9, LevelService::StartNextLevel, "StartNextLevel 15", 15, 9},
        OperationCase{"CurrentAtTheCap", 14, 9, LevelService::StartCurrentLevel, "StartLevel 14", 14, 9},
        OperationCase{"CurrentBelowTheCap", 4, 4, LevelService::StartCurrentLevel, "StartLevel 4", 4, 4},
        OperationCase{"JumpBelowZero", 5, 5, [] { LevelService::StartLevel(-3); }, "StartLevel 0", 0, 0},
        OperationCase{"JumpPastTheLevels", 0, 0, [] { LevelService::StartLevel(25); }, "StartLevel 25", 25, 10},
        OperationCase{"PreviousBelowTheHighest", 5, 5, LevelService::StartPreviousLevel, "StartLevel 4", 4, 5},
        OperationCase{"PreviousAtZero", 0, 0, LevelService::StartPreviousLevel, "StartLevel 0", 0, 0}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// --- the start systems --------------------------------------------------------------------

// The facade reports levels counted from 1.
TEST(StartSystems, AFreshStartCleansBuildsTracksAndCounts) {
  LevelWorld world;
  world.Start();  // the first request: the current level (0)
  world.Frame();
  EXPECT_EQ(world.provider->calls, (std::vector<std::string>{"Initialize", "CleanUp", "Create 0", "Start 0"}));
  EXPECT_EQ(world.game().currentLevel().Value, 0);
  EXPECT_EQ(world.game().levelType().Value, "Normal");
  EXPECT_EQ(world.game().totalLevels().Value, 1);
  EXPECT_EQ(world.Tracked("TrackLevelStart"), std::vector<std::string>{"TrackLevelStart(1, 1, false)"});
  // The request is used up by the frame that ran it.
  EXPECT_EQ(world.game().GetGroup(GameMatcher::StartLevel()).count(), 0u);
}

TEST(StartSystems, AContinuedStartKeepsTheBoardAndOnlyTheLastRequestOfAFrameRuns) {
  LevelWorld world;
  world.Start();
  world.Frame();
  world.provider->calls.clear();
  world.game().isLevelComplete(true);
  world.Frame();
  // Cleared again after the completed frame, so the list compared below holds just the calls of
  // the frame with the two requests.
  world.provider->calls.clear();
  world.game().CreateEntity()->AddStartNextLevel(3);
  world.game().CreateEntity()->AddStartNextLevel(12);  // cycle 1, position 2: level 9
  world.Frame();
  // Progress 12 is two past the ten levels, and position 2 of the hand-worked cycle 7 8 9 6 5 3 4
  // is level 9. No CleanUp or Create appears, which is what keeps the board.
  EXPECT_EQ(world.provider->calls, (std::vector<std::string>{"Next 9", "Start 9"}));
  EXPECT_FALSE(world.game().isLevelComplete());
  EXPECT_TRUE(world.game().isLevelReused());
  // One for the fresh start and one for this frame: the request for 3 that did not run is not
  // counted.
  EXPECT_EQ(world.game().totalLevels().Value, 2);
  EXPECT_EQ(world.Tracked("TrackLevelStart").back(), "TrackLevelStart(10, 1, true)");
  // The passed-over request is removed too, so it can't start level 3 a frame later.
  EXPECT_EQ(world.game().GetGroup(GameMatcher::StartNextLevel()).count(), 0u);
}

TEST(StartSystems, RequestsWithoutAProviderAreDropped) {
  // Start() is not called on this world, and the system is built and executed by hand.
  LevelWorld world;
  world.game().CreateEntity()->AddStartLevel(2);
  StartLevelSystem system(*world.contexts);
  // One request is made before the system exists and one after, so both ways of meeting a request
  // are covered; neither may set a current level or reach the provider.
  world.game().CreateEntity()->AddStartLevel(3);
  system.Execute();
  EXPECT_FALSE(world.game().hasCurrentLevel());
  EXPECT_TRUE(world.provider->calls.empty());
}

}  // namespace
