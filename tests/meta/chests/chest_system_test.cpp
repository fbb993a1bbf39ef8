// Chest readiness after a won level: the due rule over the completed levels and what the
// catalogue's Chest skins and ChestWithoutSkinsEnabled decide on a due level.
#include "meta/chests/chest_system.h"

#include "../skins/skin_world.h"
#include "entity/game/contexts_extensions.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace skins_test {
namespace {

// One rule for IsDue with the won levels it should pick; the list must be in rising order, as the
// test collects them that way.
struct DueCase {
  int start;
  int interval;
  std::vector<int> dueWonLevels;  // counted from 1, among 1..14
};

class ChestDueTest : public ::testing::TestWithParam<DueCase> {};

TEST_P(ChestDueTest, DueAfterTheWonLevelsOfTheSequence) {
  const DueCase& c = GetParam();
  std::vector<int> due;
  // IsDue takes the number of levels completed before the win, hence won - 1: winning level 5 is
  // asked about as 4.
  for (int won = 1; won <= 14; ++won)
    if (ChestSystem::IsDue(won - 1, c.start, c.interval)) due.push_back(won);
  EXPECT_EQ(due, c.dueWonLevels);
}

// A positive interval repeats from the start level, so 5 and 3 give 5, 8, 11 and 14. An interval
// of 0 makes only the start level due, and -1 makes each level from it on due. A start of 20 lies
// beyond the 14 levels tried, so nothing is due.
INSTANTIATE_TEST_SUITE_P(Sequences, ChestDueTest,
                         ::testing::Values(DueCase{5, 3, {5, 8, 11, 14}}, DueCase{5, 0, {5}},
                                           DueCase{5, -1, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
                                           DueCase{1, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
                                           DueCase{20, 2, {}}));

struct ReadyCase {
  const char* name;
  std::vector<SkinSpec> catalogue;
  bool withoutSkinsEnabled;
  bool ready;
};

class ChestReadyTest : public ::testing::TestWithParam<ReadyCase> {};

TEST_P(ChestReadyTest, OnADueLevelTheChestSkinsDecide) {
  const ReadyCase& c = GetParam();
  SkinWorld world;
  // The configuration is read from JSON, so the parsing of these keys is exercised too. Start 2
  // with interval 2 makes level 2 due and level 3 not.
  auto config = std::make_shared<SkinConfigTemplate>(
      nlohmann::json::parse(
          std::string(R"({"chestLevelStart": 2, "chestLevelInterval": 2, "chestWithoutSkinsEnabled": )") +
          (c.withoutSkinsEnabled ? "true" : "false") + "}")
          .get<SkinConfigTemplate>());
  world.contexts->config().ReplaceSkinConfig(config);
  world.Catalogue(c.catalogue);
  world.Start();
  world.Frame();
  ChestsFeature chests(*world.contexts);
  chests.Initialize();
  GameContext& game = world.contexts->game();

  game.ReplaceCompletedLevels(1);  // winning level 2: due
  game.isLevelComplete(true);
  chests.Execute();
  EXPECT_EQ(game.isChestReady(), c.ready);

  // The flag is lowered and raised again so that the second win is a change of its own, with the
  // new completed count already in place.
  game.isLevelComplete(false);
  game.ReplaceCompletedLevels(2);  // winning level 3: not due
  game.isLevelComplete(true);
  chests.Execute();
  EXPECT_FALSE(game.isChestReady()) << "cleared after a level that is not due";
}

// A locked Chest skin makes the chest ready even with the switch off. Once all of them are
// unlocked the switch decides, and a catalogue with no Chest skin gives no chest even with the
// switch on. The names become part of the test names, so they must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Catalogues, ChestReadyTest,
    ::testing::Values(ReadyCase{"LockedChestSkinIgnoresTheSwitch",
                                {{"c", SkinUnlockType::Money, 0, true}, {"x", SkinUnlockType::Chest, 1}},
                                false,
                                true},
                      ReadyCase{"AllUnlockedSwitchOn", {{"x", SkinUnlockType::Chest, 1, true}}, true, true},
                      ReadyCase{"AllUnlockedSwitchOff", {{"x", SkinUnlockType::Chest, 1, true}}, false, false},
                      ReadyCase{"NoChestSkinsNeverReady", {{"c", SkinUnlockType::Money, 0, true}}, true, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace skins_test
