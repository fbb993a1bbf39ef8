// The tutorial's systems: the target choice with a scripted random source, the finger's
// request, hiding on a tap, completion with its report and stored key, and removal.
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/config/user_settings.h"
#include "frame/facades/recording_tracker.h"
#include "frame/facades/tracking_service.h"
#include "game/puzzle/config/puzzle_config.h"
#include "game/puzzle/systems/tray.h"
#include "game/puzzle/systems/tutorial_systems.h"
#include "platform/engine/device.h"
#include "platform/engine/settings_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The fixture prepares settings, tracking and ten tray slots, but no systems: a test first
// arranges what it needs and then calls Start. Positions double as names, since Target reports the
// chosen block by its x.
class TutorialTest : public ::testing::Test {
 protected:
  TutorialTest() {
    // The settings are global and point at a member of this fixture, so the destructor has to
    // detach them before the store is gone.
    UserSettings::Use(&store_);
    auto config = std::make_shared<TwinspotConfigAsset>();
    config->_tileCount = 8;
    config->_tutorialLevels = 3;
    contexts_.config().ReplaceTwinspotConfig(config);
    TrackingService::Instance = std::make_shared<TrackingService>(
        contexts_,
        std::vector<std::shared_ptr<ITracker>>{std::make_shared<facade_test::RecordingTracker>("T", journal_)},
        device_);
    TrackingService::Instance->SetGdprConsent(true);
    for (int i = 0; i < 10; ++i) game().CreateEntity()->isTile(true);
  }
  ~TutorialTest() override {
    // The systems go first, while the tracking service and the settings store are still in place.
    systems_.reset();
    TrackingService::Instance.reset();
    UserSettings::Use(nullptr);
  }

  void Start() {
    systems_ = std::make_unique<Feature>("TutorialFeature");
    systems_->Add(std::make_shared<Twinspot::TutorialCompleteSystem>(contexts_));
    systems_->Add(std::make_shared<Twinspot::TutorialUserDataSystem>(contexts_));
    systems_->Add(std::make_shared<Twinspot::TutorialRemoveSystem>(contexts_));
    systems_->Add(std::make_shared<Twinspot::TutorialAddSystem>(contexts_));
    tutorial_ = std::make_shared<Twinspot::TutorialSystem>(contexts_, [this](int count) {
      draws_.push_back(count);
      return next_;
    });
    systems_->Add(tutorial_);
    systems_->Add(std::make_shared<Twinspot::TutorialStepSystem>(contexts_));
    systems_->Initialize();
  }
  GameContext& game() { return contexts_.game(); }
  GameEntity* Block(int type, float x) {
    GameEntity* b = game().CreateEntity();
    b->AddBlockTypeId(type);
    b->AddBlockPosition({x, 0.f, 0.f});
    return b;
  }
  // Slots are filled from the left and the others are left alone, so an empty list changes
  // nothing. These blocks get no board position, which keeps them out of the finger's choice.
  void Tray(const std::vector<int>& types) {
    auto slots = Twinspot::Tray::Slots(game().GetGroup(GameMatcher::Tile()));
    for (std::size_t i = 0; i < types.size(); ++i) {
      GameEntity* b = game().CreateEntity();
      b->AddBlockTypeId(types[i]);
      slots[i]->ReplaceTileOccupier(b);
    }
  }
  // A block settled: the target choice runs.
  void Settle() {
    // A throwaway entity supplies the change, so no real block has to move. Clearing between the
    // two flag changes drops everything the set-up caused, leaving the end of the motion as the
    // trigger.
    GameEntity* e = game().CreateEntity();
    e->isMoving(true);
    systems_->ClearReactiveSystems();
    e->isMoving(false);
    systems_->Execute();
  }
  // -1 stands for no target, which cannot be confused with a block because the tests place blocks
  // at x = 0 or more.
  float Target() { return game().hasTutorialTap() ? game().tutorialTap().Value.x : -1.f; }
  int FingerRequests() {
    int n = 0;
    for (GameEntity* e : game().GetEntities())
      if (e->hasAsset() && e->asset().Value == "TutorialView") ++n;
    return n;
  }

  engine::MemorySettingsStore store_;
  Contexts contexts_;
  engine::Device device_;
  std::vector<std::string> journal_;
  std::unique_ptr<Feature> systems_;
  std::shared_ptr<Twinspot::TutorialSystem> tutorial_;
  int next_ = 0;
  std::vector<int> draws_;
};

// The rightmost tray type decides: for {1, 5} that is 5, and the first 5 on the board is at x = 0.
// With an empty tray, or with type 7 that the board lacks, the random answer is an index into the
// board blocks, so 3 picks x = 3.
TEST_F(TutorialTest, TheTargetFollowsTheTypeAtTheRightEndOfTheFilledTray) {
  struct Case {
    const char* name;
    std::vector<int> tray;
    int random;      // what the random source answers
    float expected;  // the chosen block's x
    bool draws;      // the random source was asked
  };
  // Board blocks at x = 0 .. 4 with types 5, 1, 2, 1, 5.
  const std::vector<Case> cases = {
      {"empty tray: random", {}, 3, 3.f, true},
      {"one 1 in the tray: the first box 1", {1}, 4, 1.f, false},
      {"1 then 5: the first box 5", {1, 5}, 0, 0.f, false},
      {"a type the box lacks: random, not kept", {7}, 2, 2.f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    contexts_.Reset();
    // The reset removed the slots made in the constructor, so they are created again for each
    // case.
    for (int i = 0; i < 10; ++i) game().CreateEntity()->isTile(true);
    draws_.clear();
    next_ = c.random;
    Start();
    int x = 0;
    for (int type : {5, 1, 2, 1, 5}) Block(type, static_cast<float>(x++));
    Tray(c.tray);
    Settle();
    EXPECT_EQ(Target(), c.expected);
    EXPECT_EQ(!draws_.empty(), c.draws);
    if (c.draws) {
      // In the case with 7 in the tray six blocks have a type, yet only the five on the board are
      // counted.
      EXPECT_EQ(draws_.back(), 5) << "drawn over the pickable blocks";
    }
    EXPECT_EQ(FingerRequests(), 0) << "the request follows in the next frame";
    systems_->Execute();
    EXPECT_EQ(FingerRequests(), 1);
    EXPECT_TRUE(game().isTutorial());
    // The systems must be gone before the next case resets the contexts they work on.
    systems_.reset();
  }
}

TEST_F(TutorialTest, AFittingTargetIsKeptAndADestroyedOneIsForgotten) {
  Start();
  GameEntity* a = Block(1, 0.f);
  Block(1, 1.f);
  GameEntity* c = Block(1, 2.f);
  Tray({});
  next_ = 2;
  // The random answer 2 picks the third block, c, which the system then remembers.
  Settle();
  EXPECT_EQ(Target(), 2.f);
  EXPECT_EQ(tutorial_->currentPointingEntity(), c);
  // Type 1 now ends the filled tray: the remembered block of that type stays the target,
  // though it is not the first one.
  Tray({1});
  Settle();
  EXPECT_EQ(Target(), 2.f);
  // Once it is gone (merged, rebuilt), the first of its type is chosen.
  c->isDestroyed(true);
  // The entity is really destroyed here and not just flagged, so the remembered pointer has to be
  // given up.
  c->Destroy();
  EXPECT_EQ(tutorial_->currentPointingEntity(), nullptr);
  // The tray still ends in type 1, so with c gone the choice falls on the first such block, a at x
  // = 0.
  Settle();
  EXPECT_EQ(Target(), 0.f);
  EXPECT_EQ(tutorial_->currentPointingEntity(), a);
  // A tap hides the finger; with no pickable block left it stays hidden.
  a->isPicked(true);
  systems_->Execute();
  EXPECT_FALSE(game().hasTutorialTap());
  // Picked blocks are no candidates, so marking every board block leaves the next choice with
  // nothing.
  for (GameEntity* e : game().GetGroup(GameMatcher::BlockPosition()).GetEntities()) e->isPicked(true);
  Settle();
  EXPECT_FALSE(game().hasTutorialTap());
}

TEST_F(TutorialTest, ALevelAtTheTutorialLimitCompletesItOnceStoresItAndRemovesTheFinger) {
  Start();
  Block(1, 0.f);
  Settle();
  // The target is chosen in one frame and the finger requested in the next, so its entity exists
  // only after this one.
  systems_->Execute();
  GameEntity* finger = game().tutorialEntity();
  ASSERT_NE(finger, nullptr);
  // The limit is 3, so levels 1 and 2 must leave the tutorial running.
  for (int level : {1, 2}) {
    game().ReplaceCurrentLevel(level);
    systems_->Execute();
    EXPECT_FALSE(game().isTutorialComplete());
  }
  game().ReplaceCurrentLevel(3);
  systems_->Execute();
  EXPECT_TRUE(game().isTutorialComplete());
  // The facade reports the level as the player sees it.
  EXPECT_EQ(journal_, std::vector<std::string>{"T:TrackTutorialComplete(4)"});
  systems_->Execute();
  // The default -1 tells a missing key from a stored 0.
  EXPECT_EQ(store_.getInt("Tutorial.Complete", -1), 1);
  EXPECT_TRUE(finger->isDestroyed());
  EXPECT_FALSE(game().hasTutorialTap());
  // A later level reports nothing more, and the finger is not chosen again.
  game().ReplaceCurrentLevel(5);
  systems_->Execute();
  Settle();
  EXPECT_EQ(journal_.size(), 1u);
  EXPECT_FALSE(game().hasTutorialTap());
}

// Only a stored 1 counts as complete. A missing key, 0 and 2 all leave the tutorial running, and
// the finger then picks the single block on the board.
TEST_F(TutorialTest, AStoredCompletionLoadsAndShowsNoFinger) {
  struct Case {
    int stored;  // -1: absent
    bool complete;
  };
  for (const Case& c : {Case{-1, false}, Case{0, false}, Case{1, true}, Case{2, false}}) {
    SCOPED_TRACE(c.stored);
    contexts_.Reset();
    // Without this the value of the previous case would still be there when the next one starts.
    store_.deleteAll();
    if (c.stored >= 0) store_.setInt("Tutorial.Complete", c.stored);
    // The key is written before the systems are built and initialized, as it would be found on a
    // later launch.
    Start();
    Block(1, 0.f);
    Settle();
    EXPECT_EQ(game().isTutorialComplete(), c.complete);
    EXPECT_EQ(game().hasTutorialTap(), !c.complete);
    systems_.reset();
  }
}

}  // namespace
