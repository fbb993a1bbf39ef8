// The progress skin: the choice of the skin, the committed gain, the bar, the full state with
// Get and Lose, the safety net of Get, and Setup's early return.
#include "meta/skins/skin_progress.h"

#include "frame/util/random_service.h"
#include "skin_world.h"

#include <gtest/gtest.h>

namespace skins_test {
namespace {

using Ids = std::vector<std::string>;

// Records what the controller asks of its look; the bar completes when the test says.
struct RecordingLook {
  // The order matters here: tests read the last entries to see which step came after which.
  // Progress numbers and the button state go to the fields below instead.
  std::vector<std::string> calls;
  std::vector<int> shown;
  // Empty until animateBar has run, and calling an empty std::function throws, so a test calls it
  // only after Show has started the bar.
  std::function<void()> finishBar;
  bool visible = true;
  bool interactable = false;
  std::string choiceLabel;

  // The lambdas hold this object's address, so it must outlive the controller that receives the
  // look.
  SkinProgressController::Look Make() {
    SkinProgressController::Look look;
    look.setVisible = [this](bool v) {
      visible = v;
      calls.push_back(v ? "visible" : "hidden");
    };
    look.showProgress = [this](int p) { shown.push_back(p); };
    look.animateBar = [this](int from, int to, float delay, std::function<void(float)> update,
                             std::function<void()> done) {
      // The delay is logged in whole tenths of a second, so 0.2 reads as "after 2" and no float
      // has to be compared as text.
      calls.push_back("bar " + std::to_string(from) + "->" + std::to_string(to) + " after " +
                      std::to_string(static_cast<int>(delay * 10)));
      // Copies the callbacks, since the parameters end with this call. The last update carries the
      // target value and comes before done, like a bar that has run its course.
      finishBar = [update, done, to] {
        update(static_cast<float>(to));
        done();
      };
    };
    look.playFull = [this] { calls.push_back("full"); };
    look.setButtonsInteractable = [this](bool v) { interactable = v; };
    look.showChoice = [this](const std::string& label) {
      choiceLabel = label;
      calls.push_back("choice");
    };
    look.hideChoice = [this](std::function<void()> hidden) {
      calls.push_back("hide choice");
      // Runs the callback at once, so a test can check the outcome without waiting for an
      // animation.
      if (hidden) hidden();
    };
    look.showUnlocked = [this](const std::string&) { calls.push_back("unlocked"); };
    look.showLost = [this](const std::string&) { calls.push_back("lost"); };
    return look;
  }
};

// A rewarded advert whose answer the test gives.
struct Advert {
  std::vector<std::string> triggers;
  std::function<void(bool)> answer;
  std::function<void()> fail;
  // Only stores the callbacks: the advert stays open until the test calls answer or fail, which
  // lets it check the state in between.
  SkinProgressController::RewardedVideo Make() {
    return [this](const std::string& trigger, std::function<void(bool)> onResult, std::function<void()> onFailed) {
      triggers.push_back(trigger);
      answer = std::move(onResult);
      fail = std::move(onFailed);
    };
  }
};

// One default skin and three progress skins with rising order, so a choice by order can be told
// from a random one. The controllers live in the tests and go before the world, look and advert
// they refer to.
class SkinProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixed seed makes the gains repeat from run to run; TearDown clears the shared service
    // again so that no test inherits it.
    RandomService::Game = std::make_shared<RandomService>(7);
    world.Catalogue({{"classic", SkinUnlockType::Money, 0, true},
                     {"p1", SkinUnlockType::Progress, 1},
                     {"p2", SkinUnlockType::Progress, 2},
                     {"p3", SkinUnlockType::Progress, 3}});
  }
  void TearDown() override { RandomService::Game.reset(); }

  void Start() {
    world.Start();
    world.Frame();
  }
  GameContext& Game() { return world.contexts->game(); }
  std::unique_ptr<SkinProgressController> Controller() {
    // The pick takes the last candidate, which differs from the lowest order whenever there are
    // several, and notes how many were offered.
    return std::make_unique<SkinProgressController>(*world.contexts, look.Make(), advert.Make(), [this](int count) {
      picks.push_back(count);
      return count - 1;
    });
  }

  SkinWorld world;
  RecordingLook look;
  Advert advert;
  std::vector<int> picks;
};

struct ChoiceCase {
  const char* name;
  Ids unlockable;
  const char* previous;  // null: none stored
  Ids unlocked;
  const char* expected;  // "" : no candidate
  int randomPick;        // the candidate count offered to the random pick, 0: none
};

// WithParamInterface rather than TestWithParam, because the fixture already derives from
// ::testing::Test and a second such base would be ambiguous.
class ProgressChoiceTest : public SkinProgressTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ProgressChoiceTest, ChoosesTheNextProgressSkin) {
  const auto& p = GetParam();
  Start();
  for (const auto& id : p.unlockable) world.Skin(id)->isSkinUnlockable(true);
  for (const auto& id : p.unlocked) world.Skin(id)->isSkinUnlocked(true);
  // A null leaves the component absent, which is a different state from an empty id.
  if (p.previous) Game().ReplaceSkinProgressPreviousSkin(p.previous);
  const auto pick = [this](int count) {
    picks.push_back(count);
    return count - 1;
  };
  EXPECT_EQ(SkinProgressController::ChooseSkin(*world.contexts, pick), p.expected);
  // An empty list proves that the pick was not called at all when the order alone decides.
  EXPECT_EQ(picks, p.randomPick ? std::vector<int>{p.randomPick} : std::vector<int>{});
}

// In AllUnlockableRandom the pick is offered 3, returns index 2 and so yields p3; had the order
// decided, it would be p1. With p3 as the previous skin and the others unlocked, the rule against
// repeats gives way, since p3 is the last one left.
INSTANTIATE_TEST_SUITE_P(Cases, ProgressChoiceTest,
                         ::testing::Values(ChoiceCase{"LowestOrderFirst", {}, nullptr, {}, "p1", 0},
                                           ChoiceCase{"NotUnlockableFirst", {"p1"}, nullptr, {}, "p2", 0},
                                           ChoiceCase{"NeverThePreviousWhileOthersExist", {}, "p1", {}, "p2", 0},
                                           ChoiceCase{"AllUnlockableRandom", {"p1", "p2", "p3"}, nullptr, {}, "p3", 3},
                                           ChoiceCase{"OnlyThePreviousIsLeft", {}, "p3", {"p1", "p2"}, "p3", 0},
                                           ChoiceCase{"NoCandidate", {}, nullptr, {"p1", "p2", "p3"}, "", 0}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(SkinProgressTest, BelowOneHundredTheBarRunsAndCompletesAtOnce) {
  Start();
  Game().ReplaceSkinProgress(40);
  auto controller = Controller();
  controller->Setup();
  // Setup has already committed the gain: 40 plus 10 to 19 gives 50 to 59. Show only animates from
  // the old value to this one.
  const int gained = Game().skinProgress().Value;
  EXPECT_GE(gained, 50);
  EXPECT_LT(gained, 60) << "the gain lies in [MinProgress, MaxProgress)";
  EXPECT_EQ(Game().skinProgressCurrentSkin().Value, "p1");
  int completions = 0;
  controller->Show(0.2f, [&] { ++completions; });
  EXPECT_EQ(look.calls.back(), "bar 40->" + std::to_string(gained) + " after 2");
  EXPECT_EQ(look.shown, std::vector<int>{40});
  EXPECT_EQ(completions, 0);
  look.finishBar();
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(look.shown.back(), gained);
  EXPECT_EQ(Game().skinProgressCurrentSkin().Value, "p1") << "still filling";
}

TEST_F(SkinProgressTest, At95TheNextWinFillsTheBarAndOffersTheChoice) {
  Start();
  // Even the smallest gain, 10, leads to 105, so the cap applies whatever the random service
  // returns.
  Game().ReplaceSkinProgress(95);
  auto controller = Controller();
  controller->Setup();
  EXPECT_EQ(Game().skinProgress().Value, 100) << "95 plus a gain in [10, 20) is capped at 100";
  world.Frame();
  EXPECT_EQ(world.Store().getInt("Twinspot.Skin.Progress"), 100) << "the gain is stored before anything shows";
  int completions = 0;
  controller->Show(0.2f, [&] { ++completions; });
  look.finishBar();
  EXPECT_EQ(completions, 0) << "the host waits for the player's choice";
  EXPECT_EQ(look.calls.back(), "choice");
  EXPECT_EQ(look.calls[look.calls.size() - 2], "full");
  EXPECT_TRUE(look.interactable);
  // The filled skin moves from current to previous, so the next choice can avoid it.
  EXPECT_FALSE(Game().hasSkinProgressCurrentSkin());
  EXPECT_EQ(Game().skinProgressPreviousSkin().Value, "p1");
}

TEST_F(SkinProgressTest, GetSkinUnlocksAndSelectsTheSkinWithoutMarkingItSeen) {
  Start();
  Game().ReplaceSkinProgress(95);
  auto controller = Controller();
  controller->Setup();
  int completions = 0;
  controller->Show(0.f, [&] { ++completions; });
  look.finishBar();
  controller->GetSkin();
  EXPECT_EQ(advert.triggers, Ids{"get_extra_skin"});
  EXPECT_FALSE(look.interactable);
  // The fill is spent before the advert has answered, so leaving during the advert does not offer
  // the same fill twice.
  EXPECT_EQ(Game().skinProgressCurrentSkin().Value, "");
  EXPECT_EQ(Game().skinProgress().Value, 0);
  advert.answer(true);
  EXPECT_TRUE(world.Skin("p1")->isSkinUnlocked());
  EXPECT_FALSE(world.Skin("p1")->isSkinUnlockable()) << "the safety net is cleared once the skin is earned";
  EXPECT_FALSE(world.Skin("p1")->isSkinSeen());
  EXPECT_EQ(world.Selected(), "p1");
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(look.calls.back(), "unlocked");
}

TEST(SkinProgressSafetyNetTest, AFailedOrInterruptedAdvertNeverLosesTheEarnedSkin) {
  RandomService::Game = std::make_shared<RandomService>(3);
  // Lives outside the block below, because both worlds read it: the second one stands for the next
  // start of the app.
  engine::MemorySettingsStore store;
  {
    SkinWorld first(&store);
    first.Catalogue({{"classic", SkinUnlockType::Money, 0, true}, {"p1", SkinUnlockType::Progress, 1}});
    first.Start();
    first.Frame();
    first.contexts->game().ReplaceSkinProgress(100);
    RecordingLook recording;
    Advert ad;
    SkinProgressController controller(*first.contexts, recording.Make(), ad.Make());
    controller.Setup();
    controller.Show(0.f, [] {});
    recording.finishBar();
    controller.GetSkin();
    ad.fail();
    EXPECT_TRUE(recording.interactable) << "the player may choose again";
    EXPECT_TRUE(first.Skin("p1")->isSkinUnlockable());
    // Lets the changes reach the store before the first world goes.
    first.Frame();
    // The app is left here, with the choice still open.
  }
  SkinWorld second(&store);
  second.Catalogue({{"classic", SkinUnlockType::Money, 0, true}, {"p1", SkinUnlockType::Progress, 1}});
  second.Start();
  EXPECT_TRUE(second.Skin("p1")->isSkinUnlockable()) << "its tile still offers it";
  EXPECT_FALSE(second.Skin("p1")->isSkinUnlocked());
  EXPECT_EQ(second.contexts->game().skinProgress().Value, 0);
  RandomService::Game.reset();
}

TEST_F(SkinProgressTest, LoseSkinMakesItUnlockableAndTheNextFillPicksAnother) {
  Start();
  Game().ReplaceSkinProgress(100);
  auto controller = Controller();
  controller->Setup();
  int completions = 0;
  controller->Show(0.f, [&] { ++completions; });
  look.finishBar();
  controller->LoseSkin();
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(world.Skin("p1")->isSkinUnlockable());
  EXPECT_FALSE(world.Skin("p1")->isSkinUnlocked());
  EXPECT_EQ(Game().skinProgressCurrentSkin().Value, "");
  EXPECT_EQ(Game().skinProgress().Value, 0);
  EXPECT_EQ(advert.triggers, Ids{});
  // The new controller starts from the game context alone. p1 is passed over both as unlockable
  // and as the previous skin.
  auto next = Controller();
  next->Setup();
  EXPECT_EQ(Game().skinProgressCurrentSkin().Value, "p2");
}

TEST_F(SkinProgressTest, WithoutACandidateTheViewHidesAndTheHostGoesOn) {
  Start();
  for (const char* id : {"p1", "p2", "p3"}) world.Skin(id)->isSkinUnlocked(true);
  Game().ReplaceSkinProgress(30);
  auto controller = Controller();
  controller->Setup();
  EXPECT_FALSE(look.visible);
  EXPECT_EQ(Game().skinProgress().Value, 30) << "the stored progress is left as it was";
  int completions = 0;
  // Show must still call back, and at once: no bar runs, so nothing else would let the host go on.
  controller->Show(0.2f, [&] { ++completions; });
  EXPECT_EQ(completions, 1);
}

TEST_F(SkinProgressTest, ACurrentSkinThatNamesNoSkinHidesTheViewAndCompletes) {
  Start();
  // An id is stored but no skin carries it, which differs from the case above where no id can be
  // chosen.
  Game().ReplaceSkinProgressCurrentSkin("gone");
  Game().ReplaceSkinProgress(30);
  auto controller = Controller();
  controller->Setup();
  EXPECT_FALSE(look.visible) << "a pooled view must not show its previous numbers";
  int completions = 0;
  controller->Show(0.2f, [&] { ++completions; });
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(Game().skinProgress().Value, 30);
}

}  // namespace
}  // namespace skins_test
