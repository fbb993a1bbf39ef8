// The tray rules through one fixture: placement (target slot, shift, refusal), the match scan,
// compaction, the loss test, the bonus slot's timer and revive. Trays are written as letters
// for block types, "_" for an empty slot and "*" after a letter for a block still moving.
#include "game/puzzle/systems/tray.h"

#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/core/time_service.h"
#include "game/puzzle/config/puzzle_config.h"
#include "game/puzzle/systems/input_systems.h"
#include "game/puzzle/systems/match_systems.h"
#include "platform/tween/tween.h"
#include "support/manual_time.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Twinspot::Tray;

using test_support::ManualTime;

// Each test drives the same eight systems. Fill writes a state straight into the slots and
// discards the changes it caused, Tap and Land change block flags and run one frame, and Layout
// reads the result back in the letters Fill takes.
class TrayTest : public ::testing::Test {
 protected:
  static constexpr int kSlots = 10;  // TileCount 8 + the two overflow slots

  void SetUp() override {
    auto config = std::make_shared<TwinspotConfigAsset>();
    config->_tileCount = 8;
    config->_bonusTileDuration = 150.f;
    contexts_.config().ReplaceTwinspotConfig(config);
    for (int i = 0; i < kSlots; ++i) {
      GameEntity* slot = game().CreateEntity();
      slot->isTile(true);
      // Slot 7 is the last of the 8 counted tiles, so seven ordinary slots lie before it. That is
      // why the loss and refusal cases below use seven letters.
      if (i == 7) slot->isBonusTile(true);
      // x runs from -4 to 5 with i, so creation order and left-to-right order agree.
      slot->AddPosition3({static_cast<float>(i - 4), -7.5f, 1.25f});
    }
    time_ = std::make_shared<ManualTime>();
    // The test keeps its own pointer to the clock, so setting time_->delta later reaches the
    // systems through the global service.
    TimeService::Instance = std::make_shared<TimeService>(time_);
    // The game's order of these rows: block, match, tile, revive.
    systems_.Add(std::make_shared<Twinspot::BlockMoveSystem>(contexts_));
    systems_.Add(std::make_shared<Twinspot::MatchSystem>(contexts_));
    systems_.Add(std::make_shared<Twinspot::MatchCompletedSystem>(contexts_));
    systems_.Add(std::make_shared<Twinspot::MoveTileOccupierSystem>(contexts_));
    systems_.Add(std::make_shared<Twinspot::AllTilesFullSystem>(contexts_));
    systems_.Add(std::make_shared<Twinspot::BonusTileAvailableTimeSystem>(contexts_));
    systems_.Add(std::make_shared<Twinspot::BonusTileTimerSystem>(contexts_));
    systems_.Add(std::make_shared<Twinspot::ReviveSystem>(contexts_));
    // A limit no test reaches by accident: matching a triple does not win the level unless the
    // test lowers it.
    game().ReplaceRequiredMatch(100);
    game().ReplaceMatchCount(0);
  }
  void TearDown() override {
    // The service instance and the tween manager are global and outlive the fixture, so both are
    // emptied before the next test.
    TimeService::Instance.reset();
    tween::defaultManager().clear();
  }

  GameContext& game() { return contexts_.game(); }
  std::vector<GameEntity*> Slots() { return Tray::Slots(game().GetGroup(GameMatcher::Tile())); }

  // The letter is the type id counted from 'A', so 'A' is 0 and 'C' is 2. Layout adds 'A' again to
  // get the letter back.
  GameEntity* Block(char type) {
    GameEntity* b = game().CreateEntity();
    b->AddBlockTypeId(type - 'A');
    return b;
  }
  // Puts the tray in the state `layout` describes, without running any system.
  void Fill(const std::string& layout) {
    auto slots = Slots();
    int i = 0;
    for (std::size_t k = 0; k < layout.size(); ++k) {
      const char c = layout[k];
      if (c == ' ') continue;
      if (c == '*') {
        // i has already moved past the letter, so the star marks slot i - 1: in "AAA*" it is read
        // with i = 3 and marks slot 2. A star must therefore follow a letter.
        Tray::Occupant(slots[i - 1])->isMoving(true);
        continue;
      }
      // An underscore only skips the slot and does not empty it, so Fill expects a tray with no
      // blocks left over.
      if (c != '_') slots[i]->ReplaceTileOccupier(Block(c));
      ++i;
    }
    systems_.ClearReactiveSystems();  // the set-up itself is not a change to react to
  }
  // The tray as letters, trailing empty slots dropped.
  std::string Layout() {
    // Leading and inner gaps stay visible: a lone B in slot 2 reads "__B", which lets the
    // compaction be followed slot by slot.
    std::string out;
    for (GameEntity* slot : Slots()) {
      GameEntity* b = Tray::Occupant(slot);
      out += b ? static_cast<char>('A' + b->blockTypeId().Value) : '_';
      if (b && b->isMoving()) out += '*';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out;
  }
  void Frame() { systems_.Execute(); }
  // Taps a block of `type` into the tray and runs a frame; the block is returned.
  GameEntity* Tap(char type) {
    GameEntity* b = Block(type);
    // The type is set before the flag, so the placement finds a complete block. A refused block
    // loses the flag again in the same frame, which callers check on the returned entity.
    b->isPicked(true);
    Frame();
    return b;
  }
  // Every moving block lands (its view's motion ends), then a frame runs.
  void Land() {
    for (GameEntity* e : game().GetGroup(GameMatcher::Moving()).GetEntities()) e->isMoving(false);
    Frame();
  }

  // Members are destroyed in reverse order, so the systems go before the contexts they were built
  // on.
  Contexts contexts_;
  Feature systems_;
  std::shared_ptr<ManualTime> time_;
};

// --- Placement ---------------------------------------------------------------------------------

struct PlaceCase {
  // It becomes part of the generated test name, so it must be unique and use only letters, digits
  // and underscores.
  const char* name;
  const char* before;
  char tap;
  bool same;          // the Same boost runs
  const char* after;  // the tray after the placement, the new block marked moving
  // An accepted block keeps its picked flag and gains MoveBlock; a refused one has neither after
  // the frame.
  bool taken;
};

class Placement : public TrayTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(Placement, PutsTheBlockNextToItsTypeOrRefusesIt) {
  const PlaceCase& c = GetParam();
  Fill(c.before);
  if (c.same) game().isBlockSameBoost(true);
  // Fill cleared the systems before the boost flag was set. Clearing again keeps the flag from
  // counting as a change in the tap's frame.
  systems_.ClearReactiveSystems();
  GameEntity* block = Tap(c.tap);
  EXPECT_EQ(Layout(), c.after);
  EXPECT_EQ(block->isPicked(), c.taken);
  EXPECT_EQ(block->hasMoveBlock(), c.taken);
}

// A known type goes just behind its leftmost run: in "AABC" the B run ends at slot 2, so the new B
// takes slot 3 and C shifts to 4. Seven blocks refuse a tap unless a triple is waiting to merge.
// Even then a free slot must exist: in "BBB*CDEAAAA" the A run ends at slot 9, and in
// "BBB*CAADEFG" all ten slots are taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, Placement,
    ::testing::Values(PlaceCase{"AfterItsType", "AB", 'A', false, "AA*B", true},
                      PlaceCase{"ShiftsTheRest", "AABC", 'B', false, "AABB*C", true},
                      PlaceCase{"CompletesAPair", "AA", 'A', false, "AAA*", true},
                      PlaceCase{"BehindAFlyingTriple", "AAA*", 'A', false, "AAA*A*", true},
                      PlaceCase{"RunAfterAnotherType", "BAAA", 'A', false, "BAAAA*", true},
                      PlaceCase{"OnlyTheLeftmostRunCounts", "ABA", 'A', false, "AA*BA", true},
                      PlaceCase{"NewTypeToTheFirstEmpty", "AB", 'C', false, "ABC*", true},
                      PlaceCase{"FullKnownTypeRefused", "ABCDEFG", 'A', false, "ABCDEFG", false},
                      PlaceCase{"FullNewTypeRefused", "ABCDEFG", 'H', false, "ABCDEFG", false},
                      PlaceCase{"FullButATripleWaits", "AAA*BCDE", 'B', false, "AAA*BB*CDE", true},
                      PlaceCase{"SameBoostTakesTheFirstEmpty", "AB", 'A', true, "ABA*", true},
                      // The tray never loses or overwrites a block:
                      PlaceCase{"OverFullWithoutTripleRefused", "ABCDEFGH", 'A', false, "ABCDEFGH", false},
                      PlaceCase{"RunReachesTheLastSlot", "BBB*CDEAAAA", 'A', false, "BBB*CDEAAAA", false},
                      PlaceCase{"NoEmptySlotToShiftInto", "BBB*CAADEFG", 'A', false, "BBB*CAADEFG", false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The result is the slot behind the run: the As fill 1 to 3, so type 0 gets 4, and B in slot 0
// gives 1. -1 means there is no run to join, and the block then goes to the first empty slot. The
// Same boost gives -1 even for a type that is present.
TEST_F(TrayTest, TargetIndexFollowsTheRunOfTheType) {
  Fill("BAAA");
  EXPECT_EQ(Twinspot::BlockMoveSystem::GetTargetIndex(game(), Slots(), 0), 4);
  EXPECT_EQ(Twinspot::BlockMoveSystem::GetTargetIndex(game(), Slots(), 1), 1);
  EXPECT_EQ(Twinspot::BlockMoveSystem::GetTargetIndex(game(), Slots(), 2), -1);
  game().isBlockSameBoost(true);
  EXPECT_EQ(Twinspot::BlockMoveSystem::GetTargetIndex(game(), Slots(), 0), -1);
}

// A fresh level flags the old board Destroyed before input runs; a tap in that frame may still
// hit an old block, which must stay out of the new tray.
TEST_F(TrayTest, ABlockOfTheReplacedBoardIsNotPlaced) {
  Fill("AB");
  GameEntity* old = Block('A');
  // The old block has a type the tray already holds, so only the Destroyed flag keeps it from
  // landing behind the A.
  old->isDestroyed(true);
  old->isPicked(true);
  Frame();
  EXPECT_EQ(Layout(), "AB");
  EXPECT_FALSE(old->hasMoveBlock());
  Tap('A');
  EXPECT_EQ(Layout(), "AA*B") << "the next live block is placed as usual";
}

// --- Matching and compaction --------------------------------------------------------------------

TEST_F(TrayTest, ATripleIsMarkedCountedOnceAndTheGapClosesOneSlotPerFrame) {
  Fill("AAB");
  GameEntity* last = Tap('A');
  ASSERT_EQ(Layout(), "AAA*B");
  // The blocks are fetched before the landing because the match empties their slots.
  const auto a = Slots();
  GameEntity* first = Tray::Occupant(a[0]);
  GameEntity* second = Tray::Occupant(a[1]);
  Land();  // the match runs, then the compaction of the same frame
  // The values -1, 0 and 1 give each block's place relative to the middle of its triple, from left
  // to right.
  EXPECT_EQ(first->matchBlock().Value, -1.f);
  EXPECT_EQ(second->matchBlock().Value, 0.f);
  EXPECT_EQ(last->matchBlock().Value, 1.f);
  EXPECT_EQ(game().matchCount().Value, 1);
  // The match leaves B in slot 3 with three empty slots before it, and the compaction of that
  // frame already moves it to slot 2. Two more frames bring it to slot 0.
  EXPECT_EQ(Layout(), "__B");
  Frame();
  EXPECT_EQ(Layout(), "_B");
  Frame();
  EXPECT_EQ(Layout(), "B");
  Frame();
  EXPECT_EQ(game().matchCount().Value, 1);
}

TEST_F(TrayTest, TheSecondTripleIsFoundOnceTheSlidesEnd) {
  Fill("AAA*BBB");
  // BBB is settled too, but one scan marks a single triple, so the count is 1 and not 2.
  Land();
  EXPECT_EQ(game().matchCount().Value, 1);
  Frame();
  Frame();
  EXPECT_EQ(Layout(), "BBB");
  EXPECT_EQ(game().matchCount().Value, 1);  // nothing settles while the blocks slide
  // No views exist here to animate the slide, so the moving flag is set by hand. Taking it away in
  // Land is what starts the next scan.
  for (GameEntity* slot : Slots())
    if (GameEntity* b = Tray::Occupant(slot)) b->isMoving(true);
  Frame();
  Land();  // the slides end
  EXPECT_EQ(game().matchCount().Value, 2);
  EXPECT_EQ(Layout(), "");
}

struct ScanCase {
  const char* name;
  const char* tray;
  bool same;
  bool matched;
};

class MatchScan : public TrayTest, public ::testing::WithParamInterface<ScanCase> {};

// Three blocks of one type must stand side by side: "AABA" holds three As but no triple. While the
// Same boost runs, any three neighbours count, as in "ABC".
TEST_P(MatchScan, MarksOnlyASettledTriple) {
  const ScanCase& c = GetParam();
  Fill(std::string(c.tray) + "*");  // the last block is landing
  if (c.same) game().isBlockSameBoost(true);
  Land();
  EXPECT_EQ(game().matchCount().Value, c.matched ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, MatchScan,
                         ::testing::Values(ScanCase{"SplitPair", "AABA", false, false},
                                           ScanCase{"Triple", "AAA", false, true},
                                           ScanCase{"MixedWithoutSame", "ABC", false, false},
                                           ScanCase{"MixedWhileSameRuns", "ABC", true, true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(TrayTest, NothingIsMarkedWhileTheThirdBlockFlies) {
  Fill("AAA*");
  game().isBlockSameBoost(true);  // starts a scan while the third block still flies
  Frame();
  EXPECT_EQ(game().matchCount().Value, 0);
  EXPECT_EQ(Layout(), "AAA*");
}

TEST_F(TrayTest, SameBoostTripleTakesThreeOfTheLastTypeOffTheList) {
  Fill("ABC*");
  game().ReplaceCurrentBlocks(std::make_shared<std::vector<std::int32_t>>(std::vector<std::int32_t>{2, 0, 2, 1, 2, 2}));
  game().isBlockSameBoost(true);
  Land();
  // The last type is C, id 2, which is listed four times. The first three entries go and the final
  // one stays, so the order of the rest is kept.
  EXPECT_EQ(*game().currentBlocks().Value, (std::vector<std::int32_t>{0, 1, 2}));
}

TEST_F(TrayTest, TheRequiredTripleWinsUnlessABoostIsActive) {
  for (bool boost : {false, true}) {
    // The first pass ends in a win, so the flag and both counts are set back before the pass with
    // the boost.
    game().isLevelComplete(false);
    game().ReplaceMatchCount(3);
    game().ReplaceRequiredMatch(5);
    game().isBoostActive(boost);
    Fill("AAA*");
    Land();
    EXPECT_EQ(game().matchCount().Value, 4);
    EXPECT_FALSE(game().isLevelComplete());
    Frame();
    Frame();
    // The second triple raises the count from 4 to the required 5. With a boost active the count
    // still rises, but the level is not completed.
    Fill("BBB*");
    Land();
    EXPECT_EQ(game().matchCount().Value, 5);
    EXPECT_EQ(game().isLevelComplete(), !boost) << "boost " << boost;
    Frame();
    Frame();
  }
}

// --- Loss -------------------------------------------------------------------------------------------

TEST_F(TrayTest, SevenSettledBlocksWithoutATripleLoseAndFlashFromTheLeft) {
  Fill("ABCDEFG*");
  Frame();
  EXPECT_FALSE(game().isLevelFailed());  // the last block still flies
  Land();
  ASSERT_TRUE(game().isLevelFailed());
  const auto slots = Slots();
  for (int i = 0; i < 7; ++i) {
    GameEntity* b = Tray::Occupant(slots[i]);
    ASSERT_TRUE(b->hasFailBlock()) << i;
    // Each block starts 0.1 after its left neighbour: slot 0 at 0, slot 3 at 0.3 and slot 6 at
    // 0.6.
    EXPECT_FLOAT_EQ(b->failBlock().Value, 0.1f * i);
    EXPECT_TRUE(b->failBlock().isTileFull);
  }
}

// Seven slots are filled here as well, but the match rows run before the loss test, which then
// finds the triple gone.
TEST_F(TrayTest, ALandingThatCompletesATripleIsNoLoss) {
  Fill("BCDEAAA*");
  Land();
  EXPECT_FALSE(game().isLevelFailed());
  EXPECT_EQ(game().matchCount().Value, 1);
}

// Eight blocks reach into slot 7, so the loss test must accept more than seven and not only
// exactly seven.
TEST_F(TrayTest, AnOverFullSettledTrayIsLost) {
  Fill("ABCDEFGH*");
  Land();
  EXPECT_TRUE(game().isLevelFailed());
}

TEST_F(TrayTest, TheOpenBonusSlotHoldsOffTheLossUntilItCloses) {
  game().isBonusTileAvailable(true);
  Frame();
  EXPECT_FLOAT_EQ(game().bonusTileRemainingTime().Value, 150.f);
  Fill("ABCDEFG*");
  Land();
  EXPECT_FALSE(game().isLevelFailed());
  // 150 - 100 leaves 50 and the slot stays open; the next step of 50 reaches zero and closes it.
  time_->delta = 100.f;
  Frame();
  EXPECT_FLOAT_EQ(game().bonusTileRemainingTime().Value, 50.f);
  EXPECT_TRUE(game().isBonusTileAvailable());
  time_->delta = 50.f;
  Frame();  // the slot closes
  EXPECT_FALSE(game().isBonusTileAvailable());
  // The timer rows come after the loss test in the frame order, so the closing is noticed one
  // frame later.
  Frame();  // the loss test hears the slot close
  EXPECT_TRUE(game().isLevelFailed());
}

TEST_F(TrayTest, ReviveSendsEveryTrayBlockBackAndEmptiesTheTray) {
  Fill("ABCDEF");
  // The blocks are collected first, since after the revive the slots no longer lead to them.
  std::vector<GameEntity*> blocks;
  for (GameEntity* slot : Slots())
    if (GameEntity* b = Tray::Occupant(slot)) blocks.push_back(b);
  game().isReviveActivate(true);
  Frame();
  EXPECT_EQ(Layout(), "");
  for (GameEntity* b : blocks) EXPECT_TRUE(b->isBlockUndo());
  // The request is used up by the frame that serves it.
  EXPECT_FALSE(game().isReviveActivate());
}

// --- The unused win rule ----------------------------------------------------------------------------

TEST_F(TrayTest, AllBlocksCompleteWinsOnlyWhenEveryLiveBlockIsMatched) {
  // The fixture does not add this rule to its own systems, so it runs in a separate feature.
  Feature rule;
  rule.Add(std::make_shared<Twinspot::AllBlocksCompleteSystem>(contexts_));
  Fill("AAA");
  GameEntity* spare = Block('B');
  auto slots = Slots();
  for (int i = 0; i < 3; ++i) Tray::Occupant(slots[i])->ReplaceMatchBlock(static_cast<float>(i - 1));
  rule.Execute();
  EXPECT_FALSE(game().isLevelComplete());
  spare->isDestroyed(true);
  // The value stays -1; replacing it gives the rule a new change to react to, now that the
  // unmatched spare is flagged Destroyed and no longer counts as live.
  Tray::Occupant(slots[0])->ReplaceMatchBlock(-1.f);
  rule.Execute();
  EXPECT_TRUE(game().isLevelComplete());
}

}  // namespace
