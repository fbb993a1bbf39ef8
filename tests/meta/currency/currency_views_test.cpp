// The counter and the flying coins on their UI trees, with the tweens driven by hand.
#include "meta/currency/currency_views.h"

#include "currency_world.h"
#include "frame/util/random_service.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"

#include <gtest/gtest.h>

namespace currency_test {
namespace {

// Puts the counter and the flying coins on a bare canvas and steps time by hand. SetUp starts the
// world with a balance of 40 before a view exists, so a counter built later finds it already
// there. A test then changes the balance, with or without a flight request beside it, or calls the
// flying view's listener method directly, and Advance moves the tweens on. They run in one shared
// manager, which TearDown therefore has to finish. The curve test at the end needs none of this.
class CurrencyViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixed seed makes random draws repeat from run to run.
    RandomService::View = std::make_shared<RandomService>(5);
    world.store.setInt("Game.Currency", 40);
    world.Start();
    auto& canvas = ui::createUiObject(engine.scene(), "Canvas", nullptr);
    canvas.sceneObject().addComponent<ui::Canvas>();
    root = &canvas.sceneObject();
  }
  void TearDown() override {
    // A step of 100 seconds is far beyond the one-second flights used here, so leftover tweens end
    // while the world and the engine still exist. Members are destroyed only after TearDown.
    tween::defaultManager().update(100.f, 100.f);
    RandomService::View.reset();
  }
  // The small tolerance keeps float rounding from adding a step: 0.3 seconds are six steps of
  // 0.05. A length that is no multiple of the step is rounded up.
  void Advance(float seconds, float step = 0.05f) {
    for (float t = 0.f; t < seconds - 1e-4f; t += step) tween::defaultManager().update(step, step);
  }
  // Creates the request alone. The balance has to be replaced separately, as a collect would do in
  // the same frame.
  GameEntity* Flight(int amount) {
    GameEntity* e = world.game().CreateEntity();
    e->AddStartFlyingParticles(FlyingParticleType::Currency, math::Vec2(100.f, 100.f), amount);
    return e;
  }

  CurrencyWorld world;  // outlives the engine's objects, whose views hold its entities
  engine::Engine engine;
  engine::SceneObject* root = nullptr;
};

TEST_F(CurrencyViewsTest, ACounterShowsTheBalanceAtOnceWithoutAFlight) {
  auto& counter = CurrencyUiView::Build(*root);
  EXPECT_EQ(counter._moneyText->text(), "40");
  EXPECT_FLOAT_EQ(counter._canvasGroup->alpha(), 0.f) << "the counter starts hidden";
  // No flight request exists, so the text must jump from 40 to 55 within one Frame, without any
  // tween time.
  world.game().ReplaceCurrency(55);
  world.Frame();
  EXPECT_EQ(counter._moneyText->text(), "55");
  EXPECT_EQ(counter.CurrentValue(), 55);
  EXPECT_FALSE(counter.Visible());
}

TEST_F(CurrencyViewsTest, AGainWithAFlightCountsUpOverTheFlightAndPopsTheIcon) {
  auto& counter = CurrencyUiView::Build(*root);
  // The request must exist when Frame runs the listeners, because its presence decides between
  // counting up and jumping.
  Flight(10);
  world.game().ReplaceCurrency(50);
  world.Frame();
  EXPECT_EQ(counter._moneyText->text(), "40") << "counts from the old value";
  EXPECT_TRUE(counter.Visible());
  Advance(0.5f);
  // Half of the one-second count has passed. The value is only bounded on both sides, so the test
  // does not depend on the easing.
  const int midway = *counter.CurrentValue();
  EXPECT_GT(midway, 40);
  EXPECT_LT(midway, 50);
  // Brings the total to 1.05 seconds, just past the end of the count.
  Advance(0.55f);
  EXPECT_EQ(counter._moneyText->text(), "50");
  EXPECT_TRUE(counter.Visible()) << "stays visible after a gain by default";
}

TEST_F(CurrencyViewsTest, ARiseOfOneCountsOverTheDurationLessTwoDelays) {
  // 1 - 2 * 0.2 = 0.6 for a rise of one, while a rise of two takes the full second.
  EXPECT_FLOAT_EQ(CurrencyUiView::CountDuration(*world.config, 1), 0.6f);
  EXPECT_FLOAT_EQ(CurrencyUiView::CountDuration(*world.config, 2), 1.f);
  // 0.3 - 2 * 0.5 would be -0.7, which is held at 0.
  world.config->SetFlight(0.3f, 0.5f, 10);
  EXPECT_FLOAT_EQ(CurrencyUiView::CountDuration(*world.config, 1), 0.f) << "never negative";
}

TEST_F(CurrencyViewsTest, CoinsFlyFromTheStartToTheCounterAndReturnToThePool) {
  auto& counter = CurrencyUiView::Build(*root);
  // The counter's icon is the target of the flight, so the counter must be built before the coins
  // start.
  counter._icon->setScreenPosition({500.f, 900.f});
  auto& flyingRoot = ui::createUiObject(engine.scene(), "FlyingCurrency", root);
  auto& view = flyingRoot.sceneObject().addComponent<FlyingCurrencyView>();
  GameEntity* viewEntity = world.game().CreateEntity();
  view.Link(*world.contexts, viewEntity);

  // Called directly, so neither a request entity nor a frame is involved. The four coins form one
  // flight.
  view.OnAnyStartFlyingParticles(nullptr, FlyingParticleType::Currency, {100.f, 100.f}, 4);
  ASSERT_EQ(view.FlyingCoins().size(), 4u);
  EXPECT_EQ(view.RunningFlights(), 1u);
  for (ui::Image* coin : view.FlyingCoins()) EXPECT_FALSE(coin->sceneObject().activeSelf()) << "none shows at t = 0";
  Advance(0.3f);
  // Kept as a pointer because the list is empty after landing. The coin itself lives on in the
  // pool and can still be checked.
  ui::Image* first = view.FlyingCoins().front();
  EXPECT_TRUE(first->sceneObject().activeSelf()) << "the first coin starts at once";
  // 1.1 seconds in total, past the one-second flight.
  Advance(0.8f);
  EXPECT_EQ(view.RunningFlights(), 0u);
  EXPECT_TRUE(view.FlyingCoins().empty());
  EXPECT_EQ(view.PooledCoins(), 4);
  EXPECT_FALSE(first->sceneObject().activeSelf()) << "hidden on arrival";

  view.OnAnyStartFlyingParticles(nullptr, FlyingParticleType::Currency, {100.f, 100.f}, 2);
  // Two of the four pooled coins are taken out again, which leaves two.
  EXPECT_EQ(view.PooledCoins(), 2) << "a new flight reuses the pooled coins";
  // Time has not moved since the second flight began, so it is still running when the view is
  // destroyed.
  viewEntity->isDestroyed(true);
  view.OnDestroyed(viewEntity);
  EXPECT_EQ(view.RunningFlights(), 0u) << "destroying the view kills its flights";
}

// No counter is built, so the view finds no target and must create neither a flight nor coins.
TEST_F(CurrencyViewsTest, WithoutATargetNothingFlies) {
  auto& flyingRoot = ui::createUiObject(engine.scene(), "FlyingCurrency", root);
  auto& view = flyingRoot.sceneObject().addComponent<FlyingCurrencyView>();
  view.Link(*world.contexts, world.game().CreateEntity());
  view.OnAnyStartFlyingParticles(nullptr, FlyingParticleType::Currency, {100.f, 100.f}, 4);
  EXPECT_EQ(view.RunningFlights(), 0u);
  EXPECT_TRUE(view.FlyingCoins().empty());
}

TEST(CubicBezierTest, EndsAtItsEndPointsAndClampsT) {
  const math::Vec2 a(0.f, 0.f), c(5.f, 10.f), b(10.f, 0.f);
  EXPECT_EQ(CubicBezierPoint(a, c, c, b, 0.f), a);
  EXPECT_EQ(CubicBezierPoint(a, c, c, b, 1.f), b);
  EXPECT_EQ(CubicBezierPoint(a, c, c, b, -2.f), a);
  EXPECT_EQ(CubicBezierPoint(a, c, c, b, 3.f), b);
  // With both inner points at height 10 and the ends at 0, the middle is 3/8 * 10 + 3/8 * 10 =
  // 7.5.
  EXPECT_FLOAT_EQ(CubicBezierPoint(a, c, c, b, 0.5f).y, 7.5f);
}

}  // namespace
}  // namespace currency_test
