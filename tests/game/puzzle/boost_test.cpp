// The boosts' systems on a manual clock: stored stock and unlock flags, the unlock by progress,
// the cooldown, the common activation with its refusals and its report, the Match boost's
// timed turns (real time) with the slot claim, the Same boost's run and regroup, and a level
// rebuilt while a boost runs. Trays are written as letters for block types, "_" for empty.
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/config/user_settings.h"
#include "frame/core/time_service.h"
#include "frame/facades/recording_tracker.h"
#include "frame/facades/tracking_service.h"
#include "game/puzzle/config/puzzle_config.h"
#include "game/puzzle/init_systems.h"
#include "game/puzzle/systems/boost_systems.h"
#include "game/puzzle/systems/input_systems.h"
#include "game/puzzle/systems/match_systems.h"
#include "game/puzzle/systems/tray.h"
#include "platform/engine/device.h"
#include "platform/engine/settings_store.h"
#include "platform/tween/tween.h"
#include "support/manual_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Twinspot::Tray;

using test_support::ManualTime;

// The sprite name is built from the type's name, and unlockLevel is the number of completed levels
// at which the boost opens: with 4, it is locked at 3 and unlocked at 4.
std::shared_ptr<BoostData> Boost(BoostType type, int unlockLevel) {
  auto data = std::make_shared<BoostData>();
  data->Type = type;
  data->Sprite = "Boost " + BoostTypeName(type);
  data->UnlockLevel = unlockLevel;
  return data;
}

// Fixture that runs the systems without views or a scene, so tests play the views' part by setting
// flags themselves. Settings, time and tracking are process-wide and are pointed at this object's
// members for its lifetime. A test changes config_ or store_ first, then calls Start, and only
// then uses BoostOf, Fill or Use. Game time moves only through Frame, real time only through Real
// and At.
class BoostTest : public ::testing::Test {
 public:
  // More slots than the Match boost uses: with five of the ten taken it already hovers instead of
  // filling the tray.
  static constexpr int kSlots = 10;

  BoostTest() {
    // The tween manager is shared by the whole process, so a delayed call left by an earlier test
    // would otherwise fire in this one.
    tween::resetDefaultManager();
    UserSettings::Use(&store_);
    config_ = std::make_shared<TwinspotConfigAsset>();
    config_->_tileCount = 8;
    config_->_boostCooldownInSeconds = 3.f;
    // The three thresholds differ so that one progress value can separate the boosts: 5 completed
    // levels unlock Match alone, 6 add Shuffle, 9 add Same.
    config_->_boosts = {Boost(BoostType::Match, 4), Boost(BoostType::Shuffle, 6), Boost(BoostType::Same, 9)};
    time_ = std::make_shared<ManualTime>();
    TimeService::Instance = std::make_shared<TimeService>(time_);
    // The tracker writes each report as a line into journal_, which is how tests see what was
    // reported and that a refused use reports nothing.
    TrackingService::Instance = std::make_shared<TrackingService>(
        contexts_,
        std::vector<std::shared_ptr<ITracker>>{std::make_shared<facade_test::RecordingTracker>("T", journal_)},
        device_);
    TrackingService::Instance->SetGdprConsent(true);
  }
  ~BoostTest() override {
    // The systems go first, while the contexts and services they were built with still exist. The
    // settings pointer and pending tween calls are cleared here too, because the members they may
    // reach are destroyed right after this body.
    systems_.reset();
    TrackingService::Instance.reset();
    TimeService::Instance.reset();
    UserSettings::Use(nullptr);
    tween::resetDefaultManager();
  }

  // The boost row as the game orders it, after the tray rows it works with.
  void Start() {
    // The config must be in the context before Initialize, which creates the boost entities from
    // it; after Start, BoostOf finds them without a Frame.
    contexts_.config().ReplaceTwinspotConfig(config_);
    for (int i = 0; i < kSlots; ++i) {
      GameEntity* slot = game().CreateEntity();
      slot->isTile(true);
      // The slots form one row with x from -4 to 5; y and z are the same for all, and z = 1.25 is
      // what tells a slot target from a hover target in the Match tests.
      slot->AddPosition3({static_cast<float>(i - 4), -7.5f, 1.25f});
    }
    // High enough that no test wins by accident; tests about winning replace it with 3 or 2.
    game().ReplaceRequiredMatch(100);
    game().ReplaceMatchCount(0);
    // The current level is part of the use report: it is the 7 in "TrackBoosterUse(Same, 1, 7)".
    game().ReplaceCurrentLevel(7);
    systems_ = std::make_unique<Feature>("test");
    systems_->Add(std::make_shared<Twinspot::BlockMoveSystem>(contexts_));
    systems_->Add(std::make_shared<Twinspot::MatchSystem>(contexts_));
    systems_->Add(std::make_shared<Twinspot::MatchCompletedSystem>(contexts_));
    systems_->Add(std::make_shared<Twinspot::MoveTileOccupierSystem>(contexts_));
    systems_->Add(std::make_shared<Twinspot::InitializeBoostsSystem>(contexts_));
    // Added before BoostUnlockSystem, so a flag changed in one frame reaches the store in the
    // next. Tests that read the stored flag therefore run two frames.
    systems_->Add(std::make_shared<Twinspot::BoostUnlockedUserDataSystem>(contexts_));
    systems_->Add(std::make_shared<Twinspot::BoostUnlockSystem>(contexts_));
    systems_->Add(std::make_shared<Twinspot::BoostCooldownSystem>(contexts_));
    // Sits before the activation systems for the same effect: stock spent by a use is stored one
    // frame later.
    systems_->Add(std::make_shared<Twinspot::BoostAvailableUserDataSystem>(contexts_));
    systems_->Add(std::make_shared<Twinspot::ActivateMatchBoostSystem>(contexts_));
    systems_->Add(std::make_shared<Twinspot::ActivateShuffleBoostSystem>(contexts_));
    systems_->Add(std::make_shared<Twinspot::ActivateSameBoostSystem>(contexts_));
    systems_->Add(std::make_shared<Twinspot::SameBoostActivatedSystem>(contexts_));
    // Runs before SameBoostDeactivatedSystem, so the frame in which the time runs out also
    // regroups the blocks.
    systems_->Add(std::make_shared<Twinspot::SameBoostTimeSystem>(contexts_));
    systems_->Add(std::make_shared<Twinspot::SameBoostDeactivatedSystem>(contexts_));
    systems_->Initialize();
  }

  GameContext& game() { return contexts_.game(); }
  GameEntity* BoostOf(BoostType type) { return ContextsExtensions::GetEntityWithBoostType(game(), type); }
  std::vector<GameEntity*> Slots() { return Tray::Slots(game().GetGroup(GameMatcher::Tile())); }

  // A frame: the systems, then the end-of-frame removal of use requests.
  void Frame(float dt = 0.f) {
    // With the default of 0 a frame runs the systems but moves no game time, so cooldowns and the
    // Same boost's timer stand still unless a test passes a delta.
    time_->delta = dt;
    systems_->Execute();
    systems_->Cleanup();
    // The request lives for exactly one Execute, whether it was accepted or refused; if it stayed,
    // the next frame would see the same use again.
    for (GameEntity* e : game().GetGroup(GameMatcher::BoostActivate()).GetEntities()) e->isBoostActivate(false);
  }
  // Real time passes: the delayed calls of the Match boost run.
  void Real(float seconds) {
    // Adding 0.5 rounds to the nearest hundredth. A span such as 1.3 - 1.2 can come out just below
    // 10 steps in floats, and plain truncation would lose one.
    const int steps = static_cast<int>(seconds * 100.f + 0.5f);
    // The first argument is game time, the second real time. Small steps let a delayed call that
    // schedules another one do so close to its proper moment, which one big step would blur.
    for (int i = 0; i < steps; ++i) tween::defaultManager().update(0.f, 0.01f);
    // Adds the steps actually run, not the seconds asked for, so At does not gather rounding
    // error. Times given to At have to rise between two uses, as a negative span runs no steps.
    realNow_ += static_cast<float>(steps) * 0.01f;
  }
  // Real time runs on to `seconds` after the last use.
  void At(float seconds) { Real(seconds - realNow_); }
  GameEntity* Block(char type, math::Vec3 at = {0, 0, 0}) {
    GameEntity* b = game().CreateEntity();
    // Letters become ids from 0: 'A' is 0, 'C' is 2, 'X' is 23. Layout turns them back.
    b->AddBlockTypeId(type - 'A');
    b->AddBlockPosition(at);
    return b;
  }
  // The blocks are unpicked and all at the origin, as these tests look at types and targets, not
  // at where a block started.
  void Board(const std::string& types) {
    for (char c : types) Block(c);
  }
  // Needs Start to have made the slots, and a layout of at most kSlots characters, since slots[i]
  // is not range-checked. "A_B" fills the first and third slots and leaves the second empty.
  void Fill(const std::string& layout) {
    auto slots = Slots();
    for (std::size_t i = 0; i < layout.size(); ++i)
      if (layout[i] != '_') {
        GameEntity* b = Block(layout[i]);
        // Marks the block as already taken from the board, so a boost does not choose it as a
        // candidate.
        b->isPicked(true);
        slots[i]->ReplaceTileOccupier(b);
      }
    // Drops the changes gathered while filling, so the next frame does not treat these blocks as
    // newly placed.
    systems_->ClearReactiveSystems();
  }
  // Empty slots at the end are cut but gaps inside are kept: A, empty, B gives "A_B", and an empty
  // tray gives "" whatever the number of slots.
  std::string Layout() {
    std::string out;
    for (GameEntity* slot : Slots()) {
      GameEntity* b = Tray::Occupant(slot);
      out += b ? static_cast<char>('A' + b->blockTypeId().Value) : '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out;
  }
  // Every flying block lands (as its view reports).
  void Land() {
    // Clearing the flag stands for the landing; the frame after it lets the match systems see the
    // blocks and raise the match count at once.
    for (GameEntity* e : game().GetGroup(GameMatcher::Moving()).GetEntities()) e->isMoving(false);
    Frame();
  }
  // Runs one frame with no game time and then sets the clock for At back to zero, so times in the
  // tests count from this use. Delayed calls of an earlier use are not cancelled.
  void Use(BoostType type) {
    BoostOf(type)->isBoostActivate(true);
    Frame();
    realNow_ = 0.f;
  }

  engine::MemorySettingsStore store_;
  Contexts contexts_;
  engine::Device device_;
  std::shared_ptr<TwinspotConfigAsset> config_;
  std::shared_ptr<ManualTime> time_;
  std::vector<std::string> journal_;
  std::unique_ptr<Feature> systems_;
  // Real seconds since the last Use; only Real, At and Use change it.
  float realNow_ = 0.f;
};

// --- Stored state ---------------------------------------------------------------------------

TEST_F(BoostTest, StoredStockAndUnlockFlagsLoadWithTheirDefaults) {
  struct Case {
    const char* name;
    int storedAvailable;  // -1: absent
    int storedUnlocked;   // -1: absent
    int stock;
    bool unlocked;
  };
  // An absent stock loads as 1, while a stored 0 stays 0, so a player who spent the last one gets
  // none back on the next start. For the unlock flag only the exact value 1 counts; 2 reads as
  // locked.
  const std::vector<Case> cases = {
      {"first run", -1, -1, 1, false},    {"stock kept", 4, -1, 4, false}, {"empty stock", 0, 1, 0, true},
      {"only 1 unlocks", 2, 2, 2, false}, {"unlocked", 1, 1, 1, true},
  };
  // Each case has a boost type of its own in one store.
  config_->_boosts.clear();
  const BoostType types[] = {BoostType::Match, BoostType::Shuffle, BoostType::Same, BoostType::Time};
  for (std::size_t i = 0; i < cases.size() && i < 4; ++i) {
    // No progress here reaches 100, so an unlocked boost can only come from the stored flag.
    config_->_boosts.push_back(Boost(types[i], 100));
    // A value of -1 leaves the key unwritten, which exercises the default. The store has to be
    // filled before Start, as the boosts are loaded from it.
    if (cases[i].storedAvailable >= 0) store_.setInt(Twinspot::BoostAvailableKey(types[i]), cases[i].storedAvailable);
    if (cases[i].storedUnlocked >= 0) store_.setInt(Twinspot::BoostUnlockedKey(types[i]), cases[i].storedUnlocked);
  }
  Start();
  Frame();
  for (std::size_t i = 0; i < cases.size() && i < 4; ++i) {
    SCOPED_TRACE(cases[i].name);
    GameEntity* boost = BoostOf(types[i]);
    ASSERT_NE(boost, nullptr);
    EXPECT_EQ(boost->boostAvailable().Value, cases[i].stock);
    EXPECT_EQ(boost->isBoostUnlocked(), cases[i].unlocked);
    // The first frame writes the loaded stock back.
    EXPECT_EQ(store_.getInt(Twinspot::BoostAvailableKey(types[i]), -1), cases[i].stock);
  }
  // The key texts are pinned because players' saved values lie under them; a changed name would
  // make an existing stock read as absent.
  EXPECT_EQ(Twinspot::BoostAvailableKey(BoostType::Same), "Game.Boost.Same.Available");
  EXPECT_EQ(Twinspot::BoostUnlockedKey(BoostType::Match), "Game.Boost.Match.Unlocked");
}

TEST_F(BoostTest, ProgressUnlocksAndLocksBothWaysAndEveryFlagIsStored) {
  Start();
  Frame();
  struct Case {
    int completed;
    bool match, shuffle, same;
  };
  // Progress climbs and then falls, since a boost must lock again as well. The thresholds are
  // inclusive, and the drop from 9 to 5 locks Shuffle and Same together.
  for (const Case& c : {Case{4, true, false, false}, Case{6, true, true, false}, Case{9, true, true, true},
                        Case{5, true, false, false}, Case{3, false, false, false}, Case{0, false, false, false}}) {
    SCOPED_TRACE(c.completed);
    game().ReplaceCompletedLevels(c.completed);
    Frame();
    EXPECT_EQ(BoostOf(BoostType::Match)->isBoostUnlocked(), c.match);
    Frame();  // the flags are stored in the frame after they changed
    EXPECT_EQ(BoostOf(BoostType::Shuffle)->isBoostUnlocked(), c.shuffle);
    EXPECT_EQ(BoostOf(BoostType::Same)->isBoostUnlocked(), c.same);
    // The default of -1 tells a stored 0 from a missing key. With 4 completed levels Shuffle and
    // Same were never unlocked, yet a 0 must be stored for them.
    EXPECT_EQ(store_.getInt("Game.Boost.Match.Unlocked", -1), c.match ? 1 : 0);
    EXPECT_EQ(store_.getInt("Game.Boost.Shuffle.Unlocked", -1), c.shuffle ? 1 : 0);
    EXPECT_EQ(store_.getInt("Game.Boost.Same.Unlocked", -1), c.same ? 1 : 0);
  }
}

TEST_F(BoostTest, CooldownCountsDownByTheFrameDeltaAndEndsAtZero) {
  Start();
  GameEntity* boost = BoostOf(BoostType::Match);
  boost->ReplaceBoostCooldown(3.f);
  struct Step {
    float dt;
    float left;  // < 0: no cooldown any more
  };
  // Traced from 3: minus 1 is 2, minus 0.5 is 1.5, minus 1.4 is 0.1, and minus 0.2 would pass
  // zero, so the component is removed instead of being left negative.
  for (const Step& s : {Step{1.f, 2.f}, Step{0.5f, 1.5f}, Step{1.4f, 0.1f}, Step{0.2f, -1.f}}) {
    SCOPED_TRACE(s.dt);
    Frame(s.dt);
    if (s.left < 0.f) {
      EXPECT_FALSE(boost->hasBoostCooldown());
    } else {
      ASSERT_TRUE(boost->hasBoostCooldown());
      EXPECT_NEAR(boost->boostCooldown().Value, s.left, 1e-5f);
    }
  }
}

// --- Activation -----------------------------------------------------------------------------

TEST_F(BoostTest, RefusedUsesCostNothingAndAreNotReported) {
  struct Case {
    const char* name;
    std::function<void(BoostTest&)> arrange;
  };
  const std::vector<Case> cases = {
      {"level won", [](BoostTest& t) { t.game().isLevelComplete(true); }},
      {"level lost", [](BoostTest& t) { t.game().isLevelFailed(true); }},
      {"empty stock", [](BoostTest& t) { t.BoostOf(BoostType::Same)->ReplaceBoostAvailable(0); }},
      {"shuffle running", [](BoostTest& t) { t.game().CreateEntity()->isBlockShuffle(true); }},
      {"no unpicked block",
       [](BoostTest& t) {
         // Only the picked flag changes, so the blocks keep their types but none is left on the
         // board for the boost to work on.
         for (GameEntity* e : t.game().GetGroup(GameMatcher::BlockTypeId()).GetEntities()) e->isPicked(true);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    contexts_.Reset();
    journal_.clear();
    Start();
    Board("AAABBB");
    Frame();
    c.arrange(*this);
    // Read after the arrangement, because the empty-stock case changes it; the use must leave this
    // value as it is.
    const int stock = BoostOf(BoostType::Same)->boostAvailable().Value;
    Use(BoostType::Same);
    EXPECT_EQ(BoostOf(BoostType::Same)->boostAvailable().Value, stock);
    EXPECT_FALSE(BoostOf(BoostType::Same)->hasBoostCooldown());
    EXPECT_FALSE(game().isStartSameBoost());
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // journal.
    EXPECT_TRUE(journal_.empty()) << journal_.front();
    // The systems of this case are dropped before the next round resets the contexts they work on.
    systems_.reset();
  }
}

TEST_F(BoostTest, AnAcceptedUseTakesOneStartsTheCooldownAndIsReportedWithTheBalanceLeft) {
  Start();
  Board("AAABBB");
  // Starting from 2 separates the balance left, 1, from the stock before the use, so the report
  // below shows which of them is sent.
  BoostOf(BoostType::Same)->ReplaceBoostAvailable(2);
  Frame();
  Use(BoostType::Same);
  EXPECT_EQ(BoostOf(BoostType::Same)->boostAvailable().Value, 1);
  ASSERT_TRUE(BoostOf(BoostType::Same)->hasBoostCooldown());
  // Still the full configured 3 seconds, as the frame inside Use passes no game time.
  EXPECT_FLOAT_EQ(BoostOf(BoostType::Same)->boostCooldown().Value, 3.f);
  EXPECT_TRUE(game().isStartSameBoost());
  EXPECT_EQ(journal_, std::vector<std::string>{"T:TrackBoosterUse(Same, 1, 7)"});
  Frame();  // stored in the frame after the change
  EXPECT_EQ(store_.getInt("Game.Boost.Same.Available", -1), 1);
  // Other boosts keep their own stock and have no cooldown.
  EXPECT_EQ(BoostOf(BoostType::Match)->boostAvailable().Value, 1);
  EXPECT_FALSE(BoostOf(BoostType::Match)->hasBoostCooldown());
  EXPECT_FALSE(BoostOf(BoostType::Same)->isBoostActivate()) << "the request goes at the end of its frame";
}

// --- Match ----------------------------------------------------------------------------------

TEST(MatchBoostTriple, TheFirstBlockWithTwoPartnersAndThoseInCandidateOrder) {
  Contexts contexts;
  std::vector<GameEntity*> blocks;
  for (int type : {1, 2, 1, 2, 3, 2, 1}) {
    blocks.push_back(contexts.game().CreateEntity());
    blocks.back()->AddBlockTypeId(type);
  }
  // The second type completes its three earlier, at index 5, but the choice goes by the first
  // block that has two partners: block 0, with 2 and 6.
  EXPECT_EQ(Twinspot::ActivateMatchBoostSystem::FindTriple(blocks),
            (std::vector<GameEntity*>{blocks[0], blocks[2], blocks[6]}));
  // Only pairs: no triple.
  EXPECT_TRUE(Twinspot::ActivateMatchBoostSystem::FindTriple({blocks[0], blocks[1], blocks[2], blocks[3]}).empty());
  EXPECT_TRUE(Twinspot::ActivateMatchBoostSystem::FindTriple({}).empty());
}

TEST_F(BoostTest, MatchWithAnEmptyTrayFliesThreeTriplesInto1_25SecondTurnsInRealTime) {
  Start();
  Board("AAABBBCCCD");
  // Three turns of one match each then reach the required count exactly; the single D belongs to
  // no triple.
  game().ReplaceRequiredMatch(3);
  Frame();
  Use(BoostType::Match);
  EXPECT_TRUE(game().isBoostActive());
  // The turn claims its three slots at once; the picks follow 0.1 s apart.
  EXPECT_EQ(Layout(), "AAA");
  // Even the first pick waits for real time to move: none right after the use, one by 0.05 s, all
  // three by 0.25 s.
  EXPECT_EQ(game().GetGroup(GameMatcher::Picked()).count(), 0);
  At(0.05f);
  EXPECT_EQ(game().GetGroup(GameMatcher::Picked()).count(), 1);
  At(0.25f);
  EXPECT_EQ(game().GetGroup(GameMatcher::Picked()).count(), 3);
  for (GameEntity* slot : Slots())
    if (GameEntity* b = Tray::Occupant(slot)) {
      EXPECT_TRUE(b->isBoostMatch());
      ASSERT_TRUE(b->hasMoveBlock());
      EXPECT_EQ(b->moveBlock().Value, slot->position3().Value);
    }
  // Game time does not move the turns; real time does.
  for (int i = 0; i < 200; ++i) tween::defaultManager().update(0.1f, 0.f);
  EXPECT_EQ(game().GetGroup(GameMatcher::Picked()).count(), 3);
  Land();  // the triple lands and is matched; the tray empties
  EXPECT_EQ(game().matchCount().Value, 1);
  EXPECT_FALSE(game().isLevelComplete()) << "no win while the boost runs";
  const auto merged = [this] {
    // Without views nobody finishes the merge, so the test marks the matched blocks as destroyed
    // itself.
    for (GameEntity* e : game().GetGroup(GameMatcher::MatchBlock()).GetEntities()) e->isDestroyed(true);
  };
  merged();
  At(1.2f);
  EXPECT_EQ(Layout(), "") << "the second turn waits 1.25 s";
  // Turns begin at 0, 1.25 and 2.5 s and the boost ends at 3.75 s. Each boundary is checked
  // shortly before and shortly after: 1.2 and 1.3, 2.45 and 2.55, 3.7 and 3.8.
  At(1.3f);
  EXPECT_EQ(Layout(), "BBB");
  // The second turn's last pick falls about 0.2 s after its start, near 1.45 s, so by now all
  // three B are flying and can land together.
  At(1.6f);
  Land();
  merged();
  At(2.45f);
  EXPECT_EQ(Layout(), "");
  At(2.55f);
  EXPECT_EQ(Layout(), "CCC");
  At(2.85f);
  Land();
  At(3.7f);
  EXPECT_TRUE(game().isBoostActive());
  At(3.8f);
  EXPECT_FALSE(game().isBoostActive());
  EXPECT_EQ(game().matchCount().Value, 3);
  EXPECT_TRUE(game().isLevelComplete()) << "the required count was reached during the boost";
}

TEST_F(BoostTest, MatchHoversWhenThreeConsecutiveSlotsAreNotFreeAndNeverDropsATrayBlock) {
  struct Case {
    const char* name;
    const char* tray;
    bool hovers;
  };
  // The boost needs three free slots next to each other. "XYZ" leaves room for the triple; with
  // "XYZXY" only two usable slots remain, so the blocks hover and the tray stays as it was.
  const std::vector<Case> cases = {
      {"empty", "", false},         {"four free", "XYZ", false}, {"two free of the usable", "XYZXY", true},
      {"one free", "XYZXYZ", true}, {"full", "XYZXYZX", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    contexts_.Reset();
    Start();
    Board("AAAB");
    Frame();
    Fill(c.tray);
    Use(BoostType::Match);
    Real(0.3f);
    const std::string layout = Layout();
    EXPECT_EQ(layout.substr(0, std::string(c.tray).size()), c.tray) << "the tray's own blocks stay";
    int inTray = 0;
    for (GameEntity* b : game().GetGroup(GameMatcher::BlockTypeId()).GetEntities())
      if (b->blockTypeId().Value == 0) {
        ASSERT_TRUE(b->hasMoveBlock());
        EXPECT_TRUE(b->isPicked());
        // The target's z tells the two cases apart: -0.1 for a hovering block, 1.25 for one flying
        // to a slot. Hovering blocks are left out of the count.
        if (b->moveBlock().Value.z == -0.1f) continue;
        ++inTray;
      }
    EXPECT_EQ(inTray, c.hovers ? 0 : 3);
    if (c.hovers) {
      EXPECT_EQ(layout, c.tray);
      // 1 s into the turn the hovering triple merges: directions -1, 0, +1.
      At(0.95f);
      EXPECT_EQ(game().GetGroup(GameMatcher::MatchBlock()).count(), 0);
      At(1.05f);
      std::vector<float> directions;
      for (GameEntity* b : game().GetGroup(GameMatcher::MatchBlock()).GetEntities())
        directions.push_back(b->matchBlock().Value);
      // Sorted so that the check does not depend on the order in which the group returns the
      // blocks.
      std::sort(directions.begin(), directions.end());
      EXPECT_EQ(directions, (std::vector<float>{-1.f, 0.f, 1.f}));
    }
    systems_.reset();
  }
}

// The run's length does not depend on finding a triple: three turns of 1.25 s still end at 3.75 s,
// with no block picked.
TEST_F(BoostTest, ABoardWithOnlyPairsStillRunsThreeEmptyTurns) {
  Start();
  Board("AABBCC");
  Frame();
  Use(BoostType::Match);
  EXPECT_TRUE(game().isBoostActive());
  At(3.7f);
  EXPECT_TRUE(game().isBoostActive());
  At(3.8f);
  EXPECT_FALSE(game().isBoostActive());
  EXPECT_EQ(game().GetGroup(GameMatcher::Picked()).count(), 0);
}

TEST_F(BoostTest, ALevelRebuiltDuringABoostCancelsItsTurnsAndUnlocksInput) {
  Start();
  Board("AAABBBCCC");
  Frame();
  Use(BoostType::Match);
  // At this point one pick is done, two are pending and two more turns are to come, so the cancel
  // has calls of each kind to stop.
  Real(0.05f);
  ASSERT_TRUE(game().isBoostActive());
  // The level is rebuilt (restart, hint or retry): the old board goes, a new one comes.
  Twinspot::CancelBoosts(game());
  // Slots let go of their blocks before the blocks are destroyed, so that none points at a dead
  // entity.
  for (GameEntity* slot : Slots())
    if (slot->hasTileOccupier()) slot->RemoveTileOccupier();
  for (GameEntity* e : game().GetGroup(GameMatcher::BlockTypeId()).GetEntities()) e->Destroy();
  EXPECT_FALSE(game().isBoostActive());
  Board("DDDEEE");
  Frame();
  // Longer than a whole run of 3.75 s, so a call that survived the cancel would have shown itself
  // by now.
  Real(5.f);
  EXPECT_FALSE(game().isBoostActive());
  EXPECT_EQ(game().GetGroup(GameMatcher::Picked()).count(), 0) << "no pending pick reaches the new board";
  EXPECT_EQ(Layout(), "");
  // The next use is a full run of three turns again.
  BoostOf(BoostType::Match)->ReplaceBoostAvailable(1);
  // The frames in this test pass no game time, so the first use's cooldown is still there and has
  // to be taken off by hand.
  BoostOf(BoostType::Match)->RemoveBoostCooldown();
  Use(BoostType::Match);
  EXPECT_EQ(Layout(), "DDD");
}

TEST_F(BoostTest, ShuffleSetsTheRunningFlagAndRequestsItsBodyTiedToTheLevel) {
  Start();
  Board("AAA");
  Frame();
  Use(BoostType::Shuffle);
  EXPECT_TRUE(game().isBoostActive());
  auto shuffles = game().GetGroup(GameMatcher::BlockShuffle()).GetEntities();
  // No view plays the shuffle here, so this entity stays and keeps the boost running for the
  // refusal checked below.
  ASSERT_EQ(shuffles.size(), 1u);
  EXPECT_TRUE(shuffles[0]->isCleanUpWithLevel());
  EXPECT_EQ(shuffles[0]->asset().Value, "ShuffleView");
  // While it stirs no boost can be used.
  Use(BoostType::Same);
  EXPECT_FALSE(game().isStartSameBoost());
}

// --- Same -----------------------------------------------------------------------------------

TEST(SameBoostRegroup, WholeTriplesOfEqualIdsAndTheRestUntouched) {
  struct Case {
    std::vector<int> in, out;
  };
  // The ids are sorted and rewritten in threes. A pair decides its three, so {1, 2, 2} becomes 2s;
  // three different ids take the lowest, so {3, 1, 2} becomes 1s. A rest of fewer than three keeps
  // its ids, as the 9 does, and the number of ids stays the same.
  for (const Case& c : {Case{{1, 1, 2, 2, 2, 3}, {1, 1, 1, 2, 2, 2}}, Case{{3, 1, 2}, {1, 1, 1}},
                        Case{{2, 2, 2, 1, 1, 1}, {1, 1, 1, 2, 2, 2}}, Case{{1, 2, 2}, {2, 2, 2}},
                        Case{{5, 4, 4, 9}, {4, 4, 4, 9}}, Case{{7, 8}, {7, 8}}, Case{{}, {}}}) {
    // RegroupTriples changes the vector in place, so it works on a copy of the constant case.
    std::vector<int> ids = c.in;
    Twinspot::RegroupTriples(ids);
    EXPECT_EQ(ids, c.out);
  }
}

TEST_F(BoostTest, SameRunsSevenSecondsOfUnpausedPlayThenRegroupsAndSortsTheTray) {
  Start();
  Board("BBAAC");
  Frame();
  Fill("B");                      // one more B waits in the tray: [1, 1, 0, 0, 2, 1] in play
  game().isBlockSameBoost(true);  // the count-in said "Go!"
  game().isStartSameBoost(true);
  Frame();
  ASSERT_TRUE(game().hasBlockSameBoostTimeRemaining());
  EXPECT_FLOAT_EQ(game().blockSameBoostTimeRemaining().Value, 7.f);
  EXPECT_FALSE(game().isStartSameBoost());
  ASSERT_TRUE(game().hasCurrentBlocks());
  // Five blocks from the board and one from the tray: the boost also takes in blocks that are
  // already picked.
  EXPECT_EQ(game().currentBlocks().Value->size(), 6u);

  // Paused time does not count.
  contexts_.gameState().isPause(true);
  Frame(5.f);
  EXPECT_FLOAT_EQ(game().blockSameBoostTimeRemaining().Value, 7.f);
  contexts_.gameState().isPause(false);
  Frame(6.f);
  EXPECT_TRUE(game().isBlockSameBoost());
  // 7 - 6 - 1 is exactly 0, and reaching zero already ends the boost; the regroup happens within
  // this same frame.
  Frame(1.f);
  EXPECT_FALSE(game().isBlockSameBoost());
  EXPECT_FALSE(game().hasBlockSameBoostTimeRemaining());
  EXPECT_FALSE(game().hasCurrentBlocks());
  // [0, 0, 1, 1, 1, 2] regroups to [0, 0, 0, 1, 1, 1]: no C is left.
  std::vector<int> types;
  for (GameEntity* e : game().GetGroup(GameMatcher::BlockTypeId())) types.push_back(e->blockTypeId().Value);
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (std::vector<int>{0, 0, 0, 1, 1, 1}));
}

TEST_F(BoostTest, SameEndSortsTheTrayAndRunsTheWinTest) {
  Start();
  Board("");
  Frame();
  Fill("CAB");
  // The count already meets the requirement, but no match happens in this test, so the win can
  // only come from the check made when the boost ends.
  game().ReplaceMatchCount(2);
  game().ReplaceRequiredMatch(2);
  // The ids are set by hand because the boost's start is skipped here; they are those of the
  // tray's C, A and B.
  game().ReplaceCurrentBlocks(std::make_shared<std::vector<std::int32_t>>(std::vector<std::int32_t>{2, 0, 1}));
  game().isBlockSameBoost(true);
  // Forgets that the flag was switched on, so the next frame reacts to the end of the boost and
  // not to a start.
  systems_->ClearReactiveSystems();
  game().isBlockSameBoost(false);
  Frame();
  // [2, 0, 1] regroups to [0, 0, 0]; the tray holds three A.
  EXPECT_EQ(Layout(), "AAA");
  EXPECT_TRUE(game().isLevelComplete());
}

}  // namespace
