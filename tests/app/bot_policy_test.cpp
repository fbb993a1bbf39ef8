// The bot's choice of the next tap: a table of tray states and tappable blocks with the action
// and the block type it must pick (or that it waits).
#include "app/bot_policy.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using bot_policy::Action;

struct PolicyCase {
  const char* name;
  std::string tray;      // letters: the types of the tray's blocks
  int occupied;          // occupied slots (merging blocks included); -1: the tray's length
  int usable;            // usable slot count
  std::string tappable;  // letters: the types a tap would take, in order
  bool settled;
  bool bonusOffered;
  Action action;
  char type;  // the type of the tapped block ('-' when nothing is tapped)
};

void PrintTo(const PolicyCase& c, std::ostream* os) { *os << c.name; }

bot_policy::Situation SituationOf(const PolicyCase& c) {
  bot_policy::Situation s;
  for (char t : c.tray) s.tray.push_back(t - 'A');
  s.occupied = c.occupied < 0 ? static_cast<int>(c.tray.size()) : c.occupied;
  s.usable = c.usable;
  for (char t : c.tappable) s.tappable.push_back({t - 'A', 10.f});
  s.settled = c.settled;
  s.bonusSlotOffered = c.bonusOffered;
  return s;
}

class BotPolicy : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(BotPolicy, ChoosesTheExpectedTap) {
  const PolicyCase& c = GetParam();
  const bot_policy::Situation s = SituationOf(c);
  const bot_policy::Choice choice = bot_policy::Choose(s);
  ASSERT_EQ(choice.action, c.action);
  if (c.action == Action::Tap) {
    ASSERT_GE(choice.candidate, 0);
    ASSERT_LT(choice.candidate, static_cast<int>(s.tappable.size()));
    EXPECT_EQ(static_cast<char>('A' + s.tappable[choice.candidate].type), c.type);
  } else {
    EXPECT_EQ(choice.candidate, -1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BotPolicy,
    ::testing::Values(
        PolicyCase{"CompletesAPairFirst", "AABC", -1, 7, "CCCA", true, false, Action::Tap, 'A'},
        PolicyCase{"CompletesAPairInAnAlmostFullTray", "AABBCD", -1, 7, "EEEB", true, false, Action::Tap, 'B'},
        PolicyCase{"ExtendsASingleThatCanBeFinished", "AB", -1, 7, "CCCBB", true, false, Action::Tap, 'B'},
        PolicyCase{"StartsAWholeTappableTriple", "AB", -1, 7, "CCCD", true, false, Action::Tap, 'C'},
        PolicyCase{"NoWholeTripleWithoutThreeFree", "ABCDE", -1, 7, "FFF", false, false, Action::Wait, '-'},
        PolicyCase{"ExtendsASingleWithRoomToSpare", "AB", -1, 7, "DDB", true, false, Action::Tap, 'B'},
        PolicyCase{"MoreTappableOfTheTypeFirst", "", -1, 7, "ABB", true, false, Action::Tap, 'B'},
        PolicyCase{"NewSingleOnlyInANearlyEmptyTray", "AB", -1, 7, "C", true, false, Action::Tap, 'C'},
        // Merging blocks still hold their slots until the merge ends.
        PolicyCase{"MergingBlocksTakeRoom", "AB", 5, 7, "CD", false, false, Action::Wait, '-'},
        PolicyCase{"WaitsWhileBlocksMove", "ABCD", -1, 7, "EF", false, true, Action::Wait, '-'},
        PolicyCase{"TheBonusSlotWhenTheTrayIsTooFull", "ABCDEF", -1, 7, "G", true, true, Action::OpenBonusSlot, '-'},
        PolicyCase{"AnyBlockOnceNothingElseMoves", "ABCDE", -1, 7, "F", true, false, Action::Tap, 'F'},
        PolicyCase{"TheOpenBonusSlotGivesRoom", "ABCDEF", -1, 8, "GG", true, false, Action::Tap, 'G'},
        PolicyCase{"AFullTrayTakesNothing", "ABCDEFG", -1, 7, "H", true, false, Action::Wait, '-'},
        PolicyCase{"NothingTappable", "AB", -1, 7, "", true, true, Action::Wait, '-'}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Among blocks of the chosen type the one nearest the camera goes first: taking it uncovers
// the most of the pile.
TEST(BotPolicyTies, TheNearestBlockOfTheTypeIsTapped) {
  bot_policy::Situation s;
  s.tray = {0, 0};
  s.occupied = 2;
  s.tappable = {{0, 12.f}, {1, 3.f}, {0, 7.5f}, {0, 9.f}};
  const bot_policy::Choice choice = bot_policy::Choose(s);
  ASSERT_EQ(choice.action, Action::Tap);
  EXPECT_EQ(choice.candidate, 2);
}

}  // namespace
