// The currency systems: stored balance and spent total, collects summed into one balance
// change with flights of at most the particle count, spending counted on net decreases, and
// the configuration's remote refresh.
#include "currency_world.h"
#include "frame/view/assets.h"
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>

namespace currency_test {
namespace {

// Drives CurrencyFeature through a CurrencyWorld and checks what ends up in the Game context, the
// settings store and the recorded user properties. Saved values go into the store before Start,
// because Start initialises the feature and that is when they are read. A test then requests
// collects or replaces the balance and runs passes: Execute alone where one-frame entities must
// still be inspected, Frame where the cleanup may take them away. The configuration tests need no
// world, and the last test runs the puzzle's own feature with a hand-written frame loop.
struct Flight {
  math::Vec2 start;
  int amount;
};

// Copies position and amount out of the entities, so the result stays readable after the cleanup
// has removed the requests. The order is the group's, so tests look at an entry's details only
// after asserting that there is exactly one.
std::vector<Flight> Flights(GameContext& game) {
  std::vector<Flight> out;
  for (GameEntity* e : game.GetGroup(GameMatcher::StartFlyingParticles()))
    out.push_back({e->startFlyingParticles().ScreenPosition, e->startFlyingParticles().Amount});
  return out;
}

// Start is left to the tests: they must fill the store first, and one of them depends on it never
// being called.
class CurrencyFeatureTest : public ::testing::Test {
 protected:
  CurrencyWorld world;
};

TEST_F(CurrencyFeatureTest, TheBalanceAndTheSpentTotalLoadFromTheirKeys) {
  world.store.setInt("Game.Currency", 420);
  world.store.setInt("Game.CurrencySpent", 75);
  world.Start();
  EXPECT_EQ(world.Balance(), 420);
  EXPECT_EQ(world.game().totalCurrencySpent().Value, 75);
  // Stops the test here when nothing was reported, since back() on an empty vector is undefined.
  ASSERT_FALSE(world.properties.empty());
  // No spend has happened yet, so this report comes from loading alone, with the number sent as
  // text.
  EXPECT_EQ(world.properties.back(), std::make_pair(std::string("total_coins_spent"), std::string("75")));
}

TEST_F(CurrencyFeatureTest, AFreshPlayerStartsAtZeroAndRequestsTheFlyingCoinsView) {
  world.Start();
  EXPECT_EQ(world.Balance(), 0);
  EXPECT_EQ(world.game().totalCurrencySpent().Value, 0);
  int requests = 0;
  // Requests are counted rather than just looked for, so that a second view request would fail the
  // test too.
  for (GameEntity* e : world.game().GetGroup(GameMatcher::Asset()))
    if (e->asset().Value == "FlyingCurrency") ++requests;
  EXPECT_EQ(requests, 1);
}

// One collect on top of a balance of 100. The expected coins are the smaller of the amount and 10,
// the particle count that CurrencyWorld sets through SetFlight.
struct CollectCase {
  const char* name;
  int amount;
  bool withSource;
  int flownCoins;  // -1: no flight
};

class CollectTest : public CurrencyFeatureTest, public ::testing::WithParamInterface<CollectCase> {};

TEST_P(CollectTest, AddsTheAmountAndFliesAtMostTheParticleCount) {
  const CollectCase& c = GetParam();
  world.store.setInt("Game.Currency", 100);
  world.Start();
  if (c.withSource)
    GameContextCurrencyExtensions::CollectCurrencyAt(world.game(), math::Vec2(30.f, 40.f), c.amount);
  else
    GameContextCurrencyExtensions::CollectCurrency(world.game(), c.amount);
  // Execute without the cleanup, because a full Frame would remove the flight request before it
  // could be read.
  world.feature->Execute();
  EXPECT_EQ(world.Balance(), 100 + c.amount);
  auto flights = Flights(world.game());
  if (c.flownCoins < 0) {
    EXPECT_TRUE(flights.empty());
  } else {
    ASSERT_EQ(flights.size(), 1u);
    EXPECT_EQ(flights[0].amount, c.flownCoins);
    EXPECT_EQ(flights[0].start, math::Vec2(30.f, 40.f));
  }
  // The second half of a frame, in the order Frame uses: the feature's own cleanup, then the
  // generated one.
  world.feature->Cleanup();
  world.cleanup->Cleanup();
  EXPECT_TRUE(Flights(world.game()).empty()) << "a flight request lives one frame";
  EXPECT_EQ(world.game().GetGroup(GameMatcher::CurrencyAmount()).count(), 0) << "the collect is consumed";
  world.Frame();  // the store runs before the collects, so it writes the new balance a pass later
  EXPECT_EQ(world.store.getInt("Game.Currency"), 100 + c.amount);
}

// The amounts lie below, above and exactly at the limit of 10 coins. The whole amount reaches the
// balance in each case: 107, 350, 110 and 125. The lambda turns the names into test name suffixes,
// so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Collects, CollectTest,
                         ::testing::Values(CollectCase{"SevenFliesSeven", 7, true, 7},
                                           CollectCase{"TwoHundredFiftyFliesTen", 250, true, 10},
                                           CollectCase{"TenFliesTen", 10, true, 10},
                                           CollectCase{"WithoutSourceFliesNothing", 25, false, -1}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(CurrencyFeatureTest, CollectsOfOneFrameRaiseTheBalanceOnceAndFlySeparately) {
  world.Start();
  int changes = 0;
  struct Counter : IAnyCurrencyListener {
    int* changes;
    void OnAnyCurrency(GameEntity*, std::int32_t) override { ++*changes; }
  } counter;
  counter.changes = &changes;
  world.game().CreateEntity()->AddAnyCurrencyListener(static_cast<IAnyCurrencyListener*>(&counter));
  // Created after Start, so the balance set while loading is not among the collected changes.
  auto collector = world.game().CreateCollector(GameMatcher::Currency().Added());
  GameContextCurrencyExtensions::CollectCurrencyAt(world.game(), math::Vec2(1.f, 1.f), 5);
  GameContextCurrencyExtensions::CollectCurrencyAt(world.game(), math::Vec2(2.f, 2.f), 10);
  world.feature->Execute();
  EXPECT_EQ(world.Balance(), 15);
  EXPECT_EQ(collector->count(), 1) << "one replacement for both collects";
  // Summing applies to the balance alone: 0 + 5 + 10 gives 15 in one change, while both sources
  // keep a flight of their own.
  EXPECT_EQ(Flights(world.game()).size(), 2u);
}

TEST_F(CurrencyFeatureTest, AWorldSourceIsProjectedThroughTheCamera) {
  // Stands in for the camera: x and y are scaled by ten and z is dropped, so (1, 2, 3) lands on
  // (10, 20).
  CollectCurrencySystem::WorldToScreen = [](math::Vec3 p) {
    return std::optional<math::Vec2>({p.x * 10.f, p.y * 10.f});
  };
  world.Start();
  GameContextCurrencyExtensions::CollectCurrencyAt(world.game(), math::Vec3(1.f, 2.f, 3.f), 3);
  world.feature->Execute();
  // The hook is static and would carry over into later tests. It is cleared before the assertions
  // because a failing ASSERT leaves the test at once.
  CollectCurrencySystem::WorldToScreen = nullptr;
  auto flights = Flights(world.game());
  ASSERT_EQ(flights.size(), 1u);
  EXPECT_EQ(flights[0].start, math::Vec2(10.f, 20.f));
  EXPECT_EQ(flights[0].amount, 3);
}

TEST_F(CurrencyFeatureTest, ACollectWithoutABalanceIsLoggedAndSkipped) {
  std::vector<std::string> errors;
  // The appender holds a reference to the local list, so it has to be reset before the test
  // returns, and ahead of the ASSERT that could return early.
  ecs::SetLogAppender([&](const ecs::Logger&, ecs::LogLevel level, const std::string& message) {
    if (level >= ecs::LogLevel::Error) errors.push_back(message);
  });
  // The system runs by itself and Start is not called, since starting the feature would create the
  // balance whose absence is tested.
  CollectCurrencySystem system(*world.contexts);
  GameContextCurrencyExtensions::CollectCurrencyAt(world.game(), math::Vec2(1.f, 1.f), 5);
  system.Execute();
  ecs::ResetLogAppender();
  // The collect must not create a balance of 5 by itself.
  EXPECT_FALSE(world.game().hasCurrency());
  EXPECT_TRUE(Flights(world.game()).empty());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("no balance"), std::string::npos);
}

TEST_F(CurrencyFeatureTest, ASpendRaisesTheStoredTotalAndTheUserProperty) {
  world.store.setInt("Game.Currency", 1000);
  world.Start();
  // 1000 down to 700 is a decrease of 300, which becomes the spent total.
  world.game().ReplaceCurrency(700);
  world.Frame();
  world.Frame();  // the total's own store runs in the pass after the spend is counted
  EXPECT_EQ(world.game().totalCurrencySpent().Value, 300);
  EXPECT_EQ(world.store.getInt("Game.CurrencySpent"), 300);
  EXPECT_EQ(world.properties.back(), std::make_pair(std::string("total_coins_spent"), std::string("300")));
  // 700 up to 900 must neither add to the total nor take the earlier 300 back.
  world.game().ReplaceCurrency(900);
  world.Frame();
  world.Frame();
  EXPECT_EQ(world.game().totalCurrencySpent().Value, 300) << "a gain spends nothing";
}

TEST_F(CurrencyFeatureTest, OnlyTheNetChangeOfAFrameCountsAsSpending) {
  world.store.setInt("Game.Currency", 500);
  world.Start();
  // Between two passes the balance goes 500, 400, 650. The dip of 100 is not counted, because the
  // comparison sees just the net gain of 150.
  world.game().ReplaceCurrency(400);
  world.game().ReplaceCurrency(650);
  world.Frame();
  world.Frame();
  EXPECT_EQ(world.game().totalCurrencySpent().Value, 0);
  // The comparison now starts from 650, the balance at the last pass, so 600 and then 550 make one
  // decrease of 100.
  world.game().ReplaceCurrency(600);
  world.game().ReplaceCurrency(550);
  world.Frame();
  world.Frame();
  EXPECT_EQ(world.game().totalCurrencySpent().Value, 100);
}

TEST(CurrencyConfigTest, TheAssetReadsEveryFieldAndRefusesAWrongType) {
  // The nine values all differ, so a field read from the wrong key would show up.
  auto config = nlohmann::json::parse(R"({"flyingMoneyDuration": 1.5, "flyingMoneyDelay": 0.25,
      "flyingMoneyParticles": 12, "flyingMoneyCurveDistance": 0.4, "currencyFromLevelCompleteMin": 5,
      "currencyFromLevelCompleteMax": 9, "currencyMultiplier": 3, "currencyMultiplierLevelStart": 2,
      "currencyMultiplierLevelInterval": 4})")
                    .get<CurrencyConfigTemplate>();
  EXPECT_FLOAT_EQ(config.FlyingMoneyDuration(), 1.5f);
  EXPECT_FLOAT_EQ(config.FlyingMoneyDelay(), 0.25f);
  EXPECT_EQ(config.FlyingMoneyParticles(), 12);
  EXPECT_FLOAT_EQ(config.FlyingMoneyCurveDistance(), 0.4f);
  EXPECT_EQ(config.CurrencyFromLevelCompleteMin(), 5);
  EXPECT_EQ(config.CurrencyFromLevelCompleteMax(), 9);
  EXPECT_EQ(config.CurrencyMultiplier(), 3);
  EXPECT_EQ(config.CurrencyMultiplierLevelStart(), 2);
  EXPECT_EQ(config.CurrencyMultiplierLevelInterval(), 4);
  // A wrong type fails the whole read instead of leaving the field at a default.
  EXPECT_THROW(nlohmann::json::parse(R"({"flyingMoneyParticles": "ten"})").get<CurrencyConfigTemplate>(),
               std::exception);
}

TEST(CurrencyConfigTest, EachRemoteKeyIsReadOnItsOwn) {
  std::vector<std::string> errors;
  ecs::SetLogAppender([&](const ecs::Logger&, ecs::LogLevel level, const std::string& message) {
    if (level >= ecs::LogLevel::Error) errors.push_back(message);
  });
  CurrencyConfigTemplate config = nlohmann::json::parse(R"({"currencyMultiplier": 2, "currencyMultiplierLevelStart": 3,
          "currencyMultiplierLevelInterval": 4})")
                                      .get<CurrencyConfigTemplate>();
  // One good number, one number written as text and one that is too large: 4294967297 is 2^32 + 1,
  // whose low 32 bits are 1.
  const auto remote = nlohmann::json::parse(R"({"Currency.CurrencyMultiplier": 5,
      "Currency.CurrencyMultiplierLevelStart": "7", "Currency.CurrencyMultiplierLevelInterval": 4294967297})");
  config.UpdateFrom(&remote);
  ecs::ResetLogAppender();
  EXPECT_EQ(config.CurrencyMultiplier(), 5);
  EXPECT_EQ(config.CurrencyMultiplierLevelStart(), 3) << "a text keeps the asset value";
  EXPECT_EQ(config.CurrencyMultiplierLevelInterval(), 1) << "narrowed to 32 bits";
  // The text is the one reported key. Narrowing is silent, and so is the absence of values such as
  // the flight duration.
  ASSERT_EQ(errors.size(), 1u);
  // The message names the asset's field, not the remote key with its prefix.
  EXPECT_EQ(errors[0],
            "currencyMultiplierLevelStart could not be loaded from Firebase. Did you update RemoteConfig in the "
            "Firebase dashboard?");
}

// The puzzle's currency list on its own (the running puzzle does not add it): its loader puts
// the shipped "Twinspot CurrencyConfig" into the Config context, and the shared list then
// collects into the balance.
TEST(TwinspotCurrencyFeatureTest, LoadsTheShippedConfigurationAndCollectsIntoTheBalance) {
  CurrencyWorld world;
  // Without the variable the assets are looked up below the working directory. The root must be
  // set before Initialize, which loads the configuration.
  const char* source = std::getenv("TWINSPOT_SOURCE_DIR");
  engine::Engine engine;
  engine.resources().setAssetsRoot(std::filesystem::path(source ? source : ".") / "assets");
  world.store.setInt("Game.Currency", 30);

  // Built here instead of through world.Start(), so that a single set of currency systems works on
  // the contexts. Events and cleanup are local as well, and the loop below repeats the order of
  // Frame.
  Twinspot::CurrencyFeature feature(*world.contexts);
  GameEventSystems events(world.game());
  GameCleanupSystems cleanup(world.game());
  feature.Initialize();

  ASSERT_TRUE(world.contexts->config().hasCurrencyConfig());
  const auto& loaded = *world.contexts->config().currencyConfig().value;
  // Compares addresses: the component must hold another object than the one CurrencyWorld put
  // there.
  EXPECT_NE(&loaded, world.config.get()) << "the world's own configuration was replaced";
  EXPECT_FLOAT_EQ(loaded.FlyingMoneyDuration(), 1.2f);
  EXPECT_EQ(loaded.CurrencyFromLevelCompleteMin(), 20);
  EXPECT_EQ(loaded.CurrencyFromLevelCompleteMax(), 40);
  EXPECT_EQ(world.Balance(), 30);

  // 30 from the store plus 25 gives 55, with no source and therefore no flight.
  GameContextCurrencyExtensions::CollectCurrency(world.game(), 25);
  for (int frame = 0; frame < 2; ++frame) {  // the balance is stored a pass after it changes
    feature.Execute();
    events.Execute();
    feature.Cleanup();
    cleanup.Cleanup();
  }
  EXPECT_EQ(world.Balance(), 55);
  EXPECT_EQ(world.store.getInt("Game.Currency", 0), 55);
  // The caches are shared between tests, so they are emptied while the engine that served the
  // assets still exists.
  Assets::ClearCaches();
}

}  // namespace
}  // namespace currency_test
