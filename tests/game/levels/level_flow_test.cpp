// The level flow systems: the timer's save points, the lost and won level, all levels
// completed at the cycle ends, the coins of a win, the progress, the "level" deep link.
#include "game/levels/level_link_processor.h"
#include "meta/currency/currency_config.h"
#include "tests/game/levels/level_world.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

namespace {

using levels_test::LevelWorld;
using levels_test::WorldOptions;

// The stored record's play time.
float StoredDuration(LevelWorld& world) {
  // A record that cannot be read gives -1, which no step below expects, so it fails the comparison
  // instead of passing for a time of zero.
  auto parsed = LevelUserData::ReadMetaData(world.Store().getString("Twinspot.Level.Normal.MetaData"));
  return parsed ? parsed->Data->Duration : -1.f;
}

TEST(LevelTimer, StoresEachTimeTheWholeSecondsPassAMultipleOfThree) {
  LevelWorld world;
  world.Start();
  world.Frame();
  struct Step {
    float to;
    float stored;  // the stored time after the step
  };
  world.Meta().Duration = 2.9f;
  for (const Step& step : {Step{3.05f, 3.05f}, Step{5.9f, 3.05f}, Step{6.0f, 6.0f}, Step{8.5f, 6.0f}}) {
    // The step is measured from the current duration, so rounding left by earlier steps does not
    // add up.
    world.time->delta = step.to - world.Meta().Duration;
    world.Frame();
    EXPECT_NEAR(world.Meta().Duration, step.to, 1e-4f);
    // With no time passing, the extra frame can write the record without moving the clock past the
    // value being checked.
    world.time->delta = 0.f;
    world.Frame();  // a replaced record is stored in the next frame
    EXPECT_NEAR(StoredDuration(world), step.stored, 1e-4f) << step.to;
  }
}

// Each frame runs under just one of the three flags with a full second on offer, so a flag the
// timer ignored would leave at least 1 in the duration.
TEST(LevelTimer, StandsStillWhilePausedWonOrLost) {
  LevelWorld world;
  world.Start();
  world.Frame();
  world.time->delta = 1.f;
  world.state().isPause(true);
  world.Frame();
  world.state().isPause(false);
  world.game().isLevelComplete(true);
  world.Frame();
  world.game().isLevelComplete(false);
  world.game().isLevelFailed(true);
  world.Frame();
  EXPECT_EQ(world.Meta().Duration, 0.f);
  // With all the flags down the same delta counts again, which proves that the zero above came
  // from the flags and not from a dead clock.
  world.game().isLevelFailed(false);
  world.Frame();
  EXPECT_EQ(world.Meta().Duration, 1.f);
}

TEST(LevelEnd, ALossCountsTracksAndGoesToTheProviderAndARevivesDoesNothing) {
  LevelWorld world;
  world.Start();
  world.Frame();
  // Starting the level has already made calls to the provider; dropping them lets the list be
  // compared whole with the loss's single call.
  world.provider->calls.clear();
  world.game().isLevelFailed(true);
  world.Frame();
  EXPECT_EQ(world.Meta().Fails, 1);
  EXPECT_EQ(world.game().levelEndResult().Value, "fail");
  EXPECT_EQ(world.Tracked("TrackLevelFail"), std::vector<std::string>{"TrackLevelFail(1, 1, false, data)"});
  EXPECT_EQ(world.provider->calls, std::vector<std::string>{"Failed 0"});
  // Lowering the flag must not count as another loss: after one more frame the fails, the tracking
  // and the provider calls all still stand at one.
  world.game().isLevelFailed(false);  // a revive
  world.Frame();
  EXPECT_EQ(world.Meta().Fails, 1);
  EXPECT_EQ(world.Tracked("TrackLevelFail").size(), 1u);
  EXPECT_EQ(world.provider->calls.size(), 1u);
}

TEST(LevelEnd, AWinIsCompleteOrSkipAndGoesToTheProvider) {
  for (bool skipped : {false, true}) {
    LevelWorld world;
    world.Start();
    world.Frame();
    // The popup delay is there once the level has started, before any win.
    EXPECT_EQ(world.game().levelCompletePopupDelay().Value, 1.5f);
    world.provider->calls.clear();
    // The mark has to be set before the frame that handles the win, because that frame chooses
    // between "skip" and "complete". Tracking and the provider call are the same for both.
    world.Meta().Skipped = skipped;
    world.game().isLevelComplete(true);
    world.Frame();
    EXPECT_EQ(world.game().levelEndResult().Value, skipped ? "skip" : "complete");
    EXPECT_EQ(world.Tracked("TrackLevelComplete"), std::vector<std::string>{"TrackLevelComplete(1, 1, false, data)"});
    EXPECT_EQ(world.provider->calls, std::vector<std::string>{"Complete 0"});
  }
}

// One configuration and whether a win under it earns coins. Without `configured` the range is
// never put into the world.
struct CoinsCase {
  bool configured;
  int min, max;
  bool earns;
};

// The coins of a win come from the currency configuration's range, the same for the same
// progress index; none without a configuration or with an empty range; gone with the flag.
TEST(LevelEnd, AWinEarnsCoinsFromTheConfiguredRange) {
  // Both bounds are inclusive, so 7..7 still earns and can only give 7, while 40..20 holds no
  // value and earns nothing.
  for (const CoinsCase& c : {CoinsCase{false, 20, 40, false}, CoinsCase{true, 20, 40, true},
                             CoinsCase{true, 7, 7, true}, CoinsCase{true, 40, 20, false}}) {
    std::vector<int> amounts;
    // Two separate worlds win at the same progress index, so equal amounts cannot come from state
    // kept by one world.
    for (int run = 0; run < 2; ++run) {
      LevelWorld world;
      if (c.configured) {
        const nlohmann::json json{{"currencyFromLevelCompleteMin", c.min}, {"currencyFromLevelCompleteMax", c.max}};
        world.contexts->config().ReplaceCurrencyConfig(
            std::make_shared<CurrencyConfigTemplate>(json.get<CurrencyConfigTemplate>()));
      }
      world.Start();
      world.Frame();
      world.game().isLevelComplete(true);
      world.Frame();
      ASSERT_EQ(world.game().hasLevelEndCurrency(), c.earns) << c.min << ".." << c.max;
      // A case that earns nothing has no amount to read or compare, so its second run is left out
      // and `amounts` stays empty.
      if (!c.earns) break;
      const int coins = world.game().levelEndCurrency().Value;
      EXPECT_GE(coins, c.min);
      EXPECT_LE(coins, c.max);
      amounts.push_back(coins);
      world.game().isLevelComplete(false);
      world.Frame();
      EXPECT_FALSE(world.game().hasLevelEndCurrency());
    }
    if (c.earns) {
      EXPECT_EQ(amounts[0], amounts[1]);
    }
  }
}

// Progress counts from zero, so the tenth level is index 9. After it the 7 repeating levels make a
// cycle, which ends at 16, 23 and 30.
TEST(LevelEnd, AllLevelsCompletedAtTheLastLevelAndEachCycleEnd) {
  LevelWorld world;  // 10 levels, 7 repeat
  world.Start();
  world.Frame();
  std::vector<int> fired;
  for (int progress = 0; progress <= 31; ++progress) {
    ASSERT_EQ(world.game().completedLevels().Value, progress);
    // The tracked calls pile up over the whole loop, so only a growth in their number ties a call
    // to this progress index.
    const auto before = world.Tracked("TrackCompleteAllLevels").size();
    world.game().isLevelComplete(true);
    world.Frame();
    if (world.Tracked("TrackCompleteAllLevels").size() > before) fired.push_back(progress);
    // This moves the progress on by one, which the assertion at the top of the next round relies
    // on.
    LevelService::StartNextLevel();
    world.Frame();
  }
  EXPECT_EQ(fired, (std::vector<int>{9, 16, 23, 30}));
  // The last argument is false the first time all levels are completed and true at the last cycle
  // end reached here.
  EXPECT_EQ(world.Tracked("TrackCompleteAllLevels").front(), "TrackCompleteAllLevels(11, false)");
  EXPECT_EQ(world.Tracked("TrackCompleteAllLevels").back(), "TrackCompleteAllLevels(11, true)");
}

// A required count of zero or less gives full progress, so there is no division by zero and no
// negative share.
TEST(LevelProgress, IsTheShareOfTriplesAndOneWhenNothingIsRequired) {
  EXPECT_FLOAT_EQ(LevelProgressSystem::Progress(1, 4), 0.25f);
  EXPECT_FLOAT_EQ(LevelProgressSystem::Progress(4, 4), 1.f);
  EXPECT_FLOAT_EQ(LevelProgressSystem::Progress(0, 0), 1.f);
  EXPECT_FLOAT_EQ(LevelProgressSystem::Progress(2, -1), 1.f);
  LevelWorld world;
  world.Start();
  world.game().ReplaceMatchCount(2);
  world.game().ReplaceRequiredMatch(8);
  world.game().CreateEntity()->AddMatchBlock(0);
  world.Frame();
  // The system's value in the world agrees with the plain function: 2 of 8 is 0.25.
  EXPECT_FLOAT_EQ(world.game().levelProgress().Value, 0.25f);
}

// --- deep link ----------------------------------------------------------------------------

struct LinkCase {
  // An expected level of -1 means that the text is refused.
  const char* text;
  int level;
};

// The cap itself is accepted and one more is refused. 2147483647 fits an int but lies above the
// cap, the twenty-digit number fits no 64-bit integer, and "5x" is refused whole instead of being
// read as 5.
TEST(LevelDeepLink, AcceptsOnlyALevelFromZeroToTheCap) {
  for (const LinkCase& c :
       {LinkCase{"abc", -1}, LinkCase{"0", 0}, LinkCase{"-5", -1}, LinkCase{"2147483647", -1},
        LinkCase{"99999999999999999999", -1}, LinkCase{"1000000", LevelDynamicLinkProcessor::MaxLevel},
        LinkCase{"1000001", -1}, LinkCase{"", -1}, LinkCase{"5x", -1}, LinkCase{"17", 17}})
    EXPECT_EQ(LevelDynamicLinkProcessor::ParseLevel(c.text), c.level) << c.text;
}

TEST(LevelDeepLink, ALinkStartsItsLevelOnAFreshBoardAndABadOneChangesNothing) {
  LevelWorld world;
  world.Start();
  world.Frame();
  // The test runs this system by hand; the world's frame afterwards carries out the start that a
  // good link asks for.
  DynamicLinkProcessorSystem<LevelDynamicLinkProcessor> links(*world.contexts);
  world.contexts->app().ReplaceDynamicLink("https://twinspot.example/open?level=abc");
  links.Execute();
  world.contexts->app().ReplaceDynamicLink("https://twinspot.example/open?id=7&level=2147483647");
  links.Execute();
  world.Frame();
  // Both bad links have been handled by now, and the progress is still where the world started.
  EXPECT_EQ(world.game().completedLevels().Value, 0);
  world.contexts->app().ReplaceDynamicLink("https://twinspot.example/open?id=7&level=5");
  links.Execute();
  world.Frame();
  // The number in the link is used as the zero-based progress index without shifting: level=5
  // gives index 5 for the progress, the current level and the provider's start.
  EXPECT_EQ(world.game().completedLevels().Value, 5);
  EXPECT_EQ(world.game().currentLevel().Value, 5);
  EXPECT_EQ(world.provider->calls.back(), "Start 5");
}

}  // namespace
