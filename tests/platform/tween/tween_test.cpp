/*
 * Drives tweens over plain variables by advancing time by hand, then compares the values, the
 * handle state and the callbacks that ran. The fixture's tweenOf defaults to linear ease, so most
 * expected values are simply start plus the share of the duration times the distance. step passes
 * the same delta to both clocks; tests that need the clocks to differ call update directly with
 * two values. Callbacks made by record add their name to a shared list which take empties, so each
 * comparison covers only what ran since the previous take. Tests that build their own Manager do
 * so to keep table rows, defaults or lifetimes apart.
 */
#include "platform/tween/tween.h"

#include "support.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using tween::Clock;
using tween::Ease;
using tween::LoopType;
using tween_test::Events;

class TweenTest : public tween_test::Fixture {};

TEST_F(TweenTest, FollowsItsEaseAndTheConfiguredDefault) {
  struct Case {
    std::optional<Ease> ease;  // none: the manager's default
    Ease managerDefault;
    float at;
    float expected;
  };
  // All rows run from 0 to 10 in 2 s, so 1 s is half-way: InQuad gives 0.25 and 2.5, InCubic gives
  // 0.125 and 1.25. OutBack overshoots on its way, so its row checks that the end is still exactly
  // 10.
  const Case cases[] = {
      {Ease::Linear, Ease::OutQuad, 0.5f, 2.5f}, {Ease::InQuad, Ease::OutQuad, 1.f, 2.5f},
      {std::nullopt, Ease::OutQuad, 1.f, 7.5f},  // OutQuad(0.5) = 0.75
      {std::nullopt, Ease::InCubic, 1.f, 1.25f}, {Ease::OutBack, Ease::OutQuad, 2.f, 10.f},
  };
  for (const auto& c : cases) {
    tween::Manager m;
    m.setDefaultEase(c.managerDefault);
    float v = 0.f;
    auto t = m.to<float>([&] { return v; }, [&](const float& n) { v = n; }, 10.f, 2.f);
    if (c.ease) t.setEase(*c.ease);
    m.update(c.at, c.at);
    EXPECT_NEAR(v, c.expected, 1e-5f) << "at " << c.at;
    EXPECT_EQ(t.isActive(), c.at < 2.f);
  }
}

TEST_F(TweenTest, StartValueIsReadWhenTheTweenStartsNotWhenCreated) {
  x = 0.f;
  // The returned handle is dropped at once; the manager keeps the tween running without it.
  tweenOf(x, 10.f, 1.f).setDelay(0.5f);
  x = 4.f;  // changed after creation, before the start
  step(0.5f);
  EXPECT_FLOAT_EQ(x, 4.f);
  // The start was read as 4, so half-way to 10 is 7. A start read at creation would give 5.
  step(0.5f);
  EXPECT_FLOAT_EQ(x, 7.f);
}

TEST_F(TweenTest, DelayHoldsTheStartAndCarriesTheRemainder) {
  tweenOf(x, 10.f, 1.f).setDelay(1.f).onStart(record("start"));
  step(0.75f);
  EXPECT_FLOAT_EQ(x, 0.f);
  EXPECT_TRUE(take().empty());
  // Total time is 1.25 s, so the 0.25 s left over after the delay already moves the value to 2.5
  // in this same step.
  step(0.5f);  // 0.25 s past the delay
  EXPECT_FLOAT_EQ(x, 2.5f);
  EXPECT_EQ(take(), (Events{"start"}));
  step(0.25f);
  EXPECT_TRUE(take().empty()) << "onStart runs once";
}

TEST_F(TweenTest, EveryValueTypeInterpolates) {
  math::Vec2 v2{0.f, 0.f};
  math::Vec3 v3{1.f, 2.f, 3.f};
  math::Vec4 v4{0.f, 0.f, 0.f, 0.f};
  math::Color c = math::Color::black();
  // The identity rotation, with w first.
  math::Quat q{1.f, 0.f, 0.f, 0.f};
  mgr.to<math::Vec2>([&] { return v2; }, [&](const math::Vec2& n) { v2 = n; }, {2.f, -4.f}, 1.f).setEase(Ease::Linear);
  mgr.to<math::Vec3>([&] { return v3; }, [&](const math::Vec3& n) { v3 = n; }, {3.f, 2.f, 1.f}, 1.f)
      .setEase(Ease::Linear);
  mgr.to<math::Vec4>([&] { return v4; }, [&](const math::Vec4& n) { v4 = n; }, {4.f, 4.f, 4.f, 4.f}, 1.f)
      .setEase(Ease::Linear);
  mgr.to<math::Color>([&] { return c; }, [&](const math::Color& n) { c = n; }, {1.f, 0.5f, 0.f, 0.f}, 1.f)
      .setEase(Ease::Linear);
  const math::Quat quarterTurn = glm::angleAxis(glm::radians(90.f), math::Vec3{0.f, 0.f, 1.f});
  mgr.to<math::Quat>([&] { return q; }, [&](const math::Quat& n) { q = n; }, quarterTurn, 1.f).setEase(Ease::Linear);

  step(0.25f);
  EXPECT_NEAR(v2.x, 0.5f, 1e-6f);
  EXPECT_NEAR(v2.y, -1.f, 1e-6f);
  EXPECT_NEAR(v3.x, 1.5f, 1e-6f);
  EXPECT_NEAR(v3.z, 2.5f, 1e-6f);
  EXPECT_NEAR(v4.w, 1.f, 1e-6f);
  EXPECT_NEAR(c.r, 0.25f, 1e-6f);
  EXPECT_NEAR(c.g, 0.125f, 1e-6f);
  // Black starts opaque, so alpha runs from 1 to 0 and a quarter of the way leaves 0.75.
  EXPECT_NEAR(c.a, 0.75f, 1e-6f);
  // Spherical: a quarter of the way is exactly 22.5 degrees, unit length.
  EXPECT_NEAR(glm::degrees(glm::angle(q)), 22.5f, 1e-3f);
  EXPECT_NEAR(glm::length(q), 1.f, 1e-5f);
  step(0.75f);
  EXPECT_NEAR(glm::degrees(glm::angle(q)), 90.f, 1e-3f);
  // An exact comparison: the finished tween must hold the end value itself, not one a rounding
  // error away.
  EXPECT_EQ(c, (math::Color{1.f, 0.5f, 0.f, 0.f}));
}

TEST_F(TweenTest, RelativeAndFromTweens) {
  x = 3.f;
  // Relative means the end is the start plus the given value: 3 + 2 = 5.
  tweenOf(x, 2.f, 1.f).setRelative();
  step(1.f);
  EXPECT_FLOAT_EQ(x, 5.f);

  y = 3.f;
  // from() swaps the direction: the value jumps to 10 and travels back to the 3 it held, passing
  // 6.5 half-way.
  auto back = tweenOf(y, 10.f, 1.f).from();
  EXPECT_FLOAT_EQ(y, 10.f) << "from() jumps to the given value at once";
  step(0.5f);
  EXPECT_FLOAT_EQ(y, 6.5f);
  step(0.5f);
  EXPECT_FLOAT_EQ(y, 3.f);
  EXPECT_FALSE(back.isActive());

  z = 1.f;
  // Combined, the given 4 is first added to the current 1, so the value jumps to 5 and then
  // returns to 1.
  tweenOf(z, 4.f, 1.f).setRelative().from();
  EXPECT_FLOAT_EQ(z, 5.f);
  step(1.f);
  EXPECT_FLOAT_EQ(z, 1.f);
}

// Loop boundaries, reached in one step and in many small ones.
TEST_F(TweenTest, LoopBoundaries) {
  // Every case animates 0 to 1 with loops of 1 s. time is the total time played, and stepCompletes
  // counts each loop end passed, including the last one.
  struct Case {
    LoopType type;
    int loops;
    Ease ease;
    float time;
    float expected;
    int stepCompletes;
    bool active;
  };
  // Yoyo plays every second loop backwards, so 7.25 s falls in the eighth loop, a backward one, at
  // 1 - 0.25 = 0.75. Incremental starts each loop where the last ended, so 1.5 s gives 1 + 0.5. A
  // loop count of -1 never ends.
  const Case cases[] = {
      {LoopType::Restart, 3, Ease::Linear, 0.5f, 0.5f, 0, true},
      {LoopType::Restart, 3, Ease::Linear, 1.f, 0.f, 1, true},  // exact end: next loop begins
      {LoopType::Restart, 3, Ease::Linear, 1.25f, 0.25f, 1, true},
      {LoopType::Restart, 3, Ease::Linear, 3.f, 1.f, 3, false},  // last loop ends at the end value
      {LoopType::Yoyo, 3, Ease::Linear, 1.f, 1.f, 1, true},
      {LoopType::Yoyo, 3, Ease::Linear, 1.25f, 0.75f, 1, true},
      {LoopType::Yoyo, 3, Ease::OutQuad, 1.25f, 0.9375f, 1, true},  // backwards: OutQuad(0.75)
      {LoopType::Yoyo, 3, Ease::Linear, 2.f, 0.f, 2, true},
      {LoopType::Yoyo, 2, Ease::Linear, 2.f, 0.f, 2, false},  // an even count ends at the start
      {LoopType::Yoyo, 3, Ease::Linear, 3.f, 1.f, 3, false},
      {LoopType::Incremental, 3, Ease::Linear, 1.5f, 1.5f, 1, true},
      {LoopType::Incremental, 2, Ease::Linear, 2.f, 2.f, 2, false},
      {LoopType::Restart, -1, Ease::Linear, 7.25f, 0.25f, 7, true},
      {LoopType::Yoyo, -1, Ease::Linear, 7.25f, 0.75f, 7, true},
  };
  for (const auto& c : cases) {
    // The result must depend only on the total time, not on how it is split. A single update may
    // cross several loop ends and still has to report each of them, 7 in the 7.25 s cases.
    for (const bool oneStep : {true, false}) {
      tween::Manager m;
      float v = 0.f;
      int steps = 0, completes = 0;
      auto t = m.to<float>([&] { return v; }, [&](const float& n) { v = n; }, 1.f, 1.f)
                   .setEase(c.ease)
                   .setLoops(c.loops, c.type)
                   .onStepComplete([&] { ++steps; })
                   .onComplete([&] { ++completes; });
      if (oneStep) {
        m.update(c.time, c.time);
      } else {
        // 0.25 is exact in binary and every case time is a multiple of it, so the small steps add
        // up to exactly the same time.
        for (float done = 0.f; done < c.time; done += 0.25f) m.update(0.25f, 0.25f);
      }
      const std::string what = std::string(oneStep ? "one step" : "quarter steps") + " to " + std::to_string(c.time) +
                               " loops " + std::to_string(c.loops) + " type " + std::to_string(int(c.type));
      EXPECT_NEAR(v, c.expected, 1e-5f) << what;
      EXPECT_EQ(steps, c.stepCompletes) << what;
      EXPECT_EQ(completes, c.active ? 0 : 1) << what;
      EXPECT_EQ(t.isActive(), c.active) << what;
    }
  }
}

TEST_F(TweenTest, HugeStepOverAShortEndlessLoopLandsInPlace) {
  int steps = 0;
  auto t = tweenOf(x, 1.f, 0.25f).setLoops(-1, LoopType::Restart).onStepComplete([&] { ++steps; });
  // Floats near one million are 0.0625 apart, so the added 0.125 is kept exactly. The loop lasts
  // 0.25 s, which leaves the step half-way through a loop.
  step(1.0e6f + 0.125f);  // four million loop ends in one frame (after a long stall)
  EXPECT_TRUE(t.isActive());
  EXPECT_NEAR(x, 0.5f, 1e-3f) << "half-way through the loop the step ends in";
  // Only some step callbacks are required; how many run for such a jump is deliberately not
  // pinned.
  EXPECT_GT(steps, 0);
  // A further 0.0625 s is a quarter of the loop, which shows that normal playing goes on from the
  // right place.
  step(0.0625f);
  EXPECT_NEAR(x, 0.75f, 1e-3f);
}

TEST_F(TweenTest, BadNumbersCountAsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  auto normal = tweenOf(x, 1.f, 1.f).setDelay(nan);
  auto broken = tweenOf(y, 3.f, nan).onComplete(record("broken complete"));
  auto negative = tweenOf(z, 2.f, -1.f).setDelay(-5.f);
  // These tweens follow the scaled clock, so they see NaN and then -0.5 as deltas. Both count as
  // zero, yet an update of zero is enough to finish the two tweens whose durations are bad.
  mgr.update(nan, -1.f);
  mgr.update(-0.5f, inf);
  EXPECT_FLOAT_EQ(x, 0.f) << "bad deltas move nothing";
  EXPECT_FLOAT_EQ(y, 3.f) << "a broken duration acts as zero-length";
  EXPECT_FLOAT_EQ(z, 2.f);
  EXPECT_EQ(take(), (Events{"broken complete"}));
  // A NaN position places the tween at 0. If NaN were stored as its time, every later sum would be
  // NaN too, and the half-second step below would not give 0.5.
  normal.goTo(nan, /*andPlay=*/true);
  EXPECT_FLOAT_EQ(x, 0.f);
  step(0.5f);
  EXPECT_FLOAT_EQ(x, 0.5f);
}

TEST_F(TweenTest, CallbacksArriveInOrder) {
  tweenOf(x, 1.f, 1.f)
      .setLoops(2)
      .onStart(record("start"))
      .onUpdate(record("update"))
      .onStepComplete(record("step"))
      .onComplete(record("complete"))
      .onKill(record("kill"));
  step(0.5f);
  EXPECT_EQ(take(), (Events{"start", "update"}));
  // At an inner loop end the step callback comes before update. At the final end update comes
  // first, followed by step, complete and kill.
  step(0.5f);
  EXPECT_EQ(take(), (Events{"step", "update"}));
  step(1.f);
  EXPECT_EQ(take(), (Events{"update", "step", "complete", "kill"}));
  step(1.f);
  EXPECT_TRUE(take().empty());
}

TEST_F(TweenTest, KillVersusComplete) {
  enum class Action { Kill, KillCompleting, Complete };
  struct Case {
    Action action;
    float expected;
    Events events;
  };
  const Case cases[] = {
      {Action::Kill, 2.5f, {"kill"}},
      {Action::KillCompleting, 10.f, {"complete", "kill"}},
      {Action::Complete, 10.f, {"complete", "kill"}},
  };
  for (const auto& c : cases) {
    // The rows share the fixture's manager and x, so the start value is reset before each tween
    // reads it.
    x = 0.f;
    auto t = tweenOf(x, 10.f, 1.f).onComplete(record("complete")).onKill(record("kill"));
    // A quarter of the way gives 2.5, the value a plain kill must leave in place.
    step(0.25f);
    switch (c.action) {
      case Action::Kill:
        t.kill();
        break;
      case Action::KillCompleting:
        t.kill(true);
        break;
      case Action::Complete:
        t.complete();
        break;
    }
    EXPECT_FLOAT_EQ(x, c.expected);
    EXPECT_FALSE(t.isActive());
    // The events are taken only after this call, so a repeated complete or kill callback would
    // show up as an extra entry.
    t.kill(true);  // a second kill finds nothing
    step(1.f);
    EXPECT_FLOAT_EQ(x, c.expected) << "a removed tween no longer moves";
    EXPECT_EQ(take(), c.events);
  }
}

TEST_F(TweenTest, EndlessTweenHasNoEndToComplete) {
  auto t = tweenOf(x, 1.f, 1.f).setLoops(-1).onComplete(record("complete")).onKill(record("kill"));
  step(0.5f);
  // With endless loops there is no end value to jump to, so the call leaves the tween playing
  // where it is.
  t.complete();
  EXPECT_TRUE(t.isActive());
  EXPECT_FLOAT_EQ(x, 0.5f);
  // The completing form still removes an endless tween, but runs only the kill callback, not
  // complete.
  t.kill(true);
  EXPECT_FALSE(t.isActive());
  EXPECT_EQ(take(), (Events{"kill"}));
}

TEST_F(TweenTest, GoToWhilePaused) {
  auto t = tweenOf(x, 10.f, 2.f).onComplete(record("complete")).onUpdate(record("update"));
  x = 2.f;  // read when placed
  // This first placement reads the start value, 2, so a quarter of the 2 s gives 2 + 0.25 * 8 = 4.
  // Without andPlay the tween is left paused.
  t.goTo(0.5f);
  EXPECT_FLOAT_EQ(x, 4.f);
  EXPECT_FALSE(t.isPlaying());
  EXPECT_TRUE(t.isActive());
  step(1.f);
  EXPECT_FLOAT_EQ(x, 4.f) << "paused";
  t.goTo(1.5f);
  EXPECT_FLOAT_EQ(x, 8.f);
  t.goTo(0.5f);
  EXPECT_FLOAT_EQ(x, 4.f) << "backwards too";
  EXPECT_FLOAT_EQ(t.elapsed(), 0.5f);
  t.goTo(5.f);
  EXPECT_FLOAT_EQ(x, 10.f) << "clamped to the end";
  EXPECT_TRUE(t.isActive()) << "placing at the end does not complete";
  EXPECT_TRUE(take().empty()) << "placing runs no callbacks";
  // Placed at 1 s and set playing, so the half-second step that follows reaches 1.5 s and x = 8.
  t.goTo(1.f, /*andPlay=*/true);
  EXPECT_TRUE(t.isPlaying());
  step(0.5f);
  EXPECT_FLOAT_EQ(x, 8.f);
  EXPECT_EQ(take(), (Events{"update"}));
  t.pause();
  // Placing at the end only moves the value. Completion waits for the next update while playing,
  // and a step of zero is enough for that.
  t.goTo(2.f);
  t.play();
  step(0.f);
  EXPECT_EQ(take(), (Events{"update", "complete"}));
  EXPECT_FALSE(t.isActive());
}

TEST_F(TweenTest, RestartReplaysFromTheStartValueAndDelay) {
  x = 1.f;
  auto t = tweenOf(x, 3.f, 1.f).setDelay(0.5f);
  // Half a second of delay and half a second of playing bring x half-way from 1 to 3.
  step(1.f);
  EXPECT_FLOAT_EQ(x, 2.f);
  t.pause();
  // Writes the start value back at once and resumes playing, even though the tween was paused.
  t.restart();
  EXPECT_FLOAT_EQ(x, 1.f);
  EXPECT_TRUE(t.isPlaying());
  step(0.5f);
  EXPECT_FLOAT_EQ(x, 1.f) << "the delay counts again";
  // The delay has now passed a second time, so a quarter of the duration gives 1 + 0.25 * 2 = 1.5.
  step(0.25f);
  EXPECT_FLOAT_EQ(x, 1.5f);
}

TEST_F(TweenTest, ZeroLengthTweenCompletesAtTheNextUpdate) {
  // Even with no duration nothing is written and no callback runs at creation, which leaves the
  // caller time to chain settings.
  auto t = tweenOf(x, 5.f, 0.f).onStart(record("start")).onComplete(record("complete")).onKill(record("kill"));
  EXPECT_FLOAT_EQ(x, 0.f);
  EXPECT_TRUE(t.isActive());
  EXPECT_TRUE(take().empty());
  step(0.f);  // even an update that moves no time
  EXPECT_FLOAT_EQ(x, 5.f);
  EXPECT_FALSE(t.isActive());
  EXPECT_EQ(take(), (Events{"start", "complete", "kill"}));
}

TEST_F(TweenTest, DelayedCallsFollowTheirClock) {
  struct Case {
    Clock clock;
    float scaledDt, realDt;
    int firedOnFrame;  // 0: never within 4 frames
  };
  // The call is due after 1 s, so it fires on the first frame where the chosen clock's deltas add
  // up to 1: 0.5 needs two frames, 0.25 needs four.
  const Case cases[] = {
      {Clock::Scaled, 0.5f, 0.5f, 2}, {Clock::Real, 0.5f, 0.5f, 2},
      {Clock::Scaled, 0.f, 0.5f, 0},   // time scale 0: game time stands still
      {Clock::Real, 0.f, 0.5f, 2},     // real time runs on
      {Clock::Scaled, 0.25f, 1.f, 4},  // time scale 0.25
      {Clock::Real, 0.25f, 1.f, 1},
  };
  for (const auto& c : cases) {
    tween::Manager m;
    int firedOn = 0, frame = 0;
    auto call = m.delayedCall(
        1.f, [&] { firedOn = frame; }, c.clock);
    // frame is captured by reference and doubles as the loop counter, so the callback stores the
    // number of the update it ran in.
    for (frame = 1; frame <= 4; ++frame) m.update(c.scaledDt, c.realDt);
    EXPECT_EQ(firedOn, c.firedOnFrame) << "clock " << int(c.clock) << " scaled " << c.scaledDt;
    EXPECT_EQ(call.isActive(), c.firedOnFrame == 0);
  }
}

TEST_F(TweenTest, KilledDelayedCallNeverRuns) {
  auto call = mgr.delayedCall(1.f, record("fired"), Clock::Real);
  step(0.5f);
  call.kill();
  step(1.f);
  EXPECT_TRUE(take().empty());
  // A delay of zero still waits for the next update; the callback is not run from inside
  // delayedCall.
  mgr.delayedCall(0.f, record("soon"), Clock::Scaled);
  EXPECT_TRUE(take().empty());
  mgr.update(0.f, 0.f);
  EXPECT_EQ(take(), (Events{"soon"}));
}

TEST_F(TweenTest, RealClockTweenIgnoresTheTimeScale) {
  tweenOf(x, 1.f, 1.f).setClock(Clock::Real);
  tweenOf(y, 1.f, 1.f);
  // Scaled time stands still while half a second of real time passes, so only x may move. y also
  // shows that the scaled clock is the default.
  mgr.update(0.f, 0.5f);
  EXPECT_FLOAT_EQ(x, 0.5f);
  EXPECT_FLOAT_EQ(y, 0.f);
}

TEST_F(TweenTest, TweenCreatedInACallbackStartsAtTheNextUpdate) {
  tween::Tween created;
  // The new tween is created while the manager is updating. It must not receive any of the current
  // step, so y stays at 0 until the next one.
  tweenOf(x, 1.f, 0.5f).onComplete([&] { created = tweenOf(y, 1.f, 1.f); });
  step(0.5f);
  ASSERT_TRUE(created.isActive());
  EXPECT_FLOAT_EQ(y, 0.f);
  step(0.5f);
  EXPECT_FLOAT_EQ(y, 0.5f);
}

TEST_F(TweenTest, CallbackKillsTweensBeforeAndAfterItAndItself) {
  auto early = tweenOf(x, 1.f, 1.f).onKill(record("early killed")).onComplete(record("early complete"));
  // Both handles are captured by reference and must be declared before the lambda. They are filled
  // in before the first step runs it.
  tween::Tween late;
  tween::Tween self;
  // Tweens update in creation order, so this one has its turn after early and before late.
  self = tweenOf(w, 1.f, 1.f)
             .onUpdate([&] {
               events.push_back("update");
               early.kill();
               late.kill();
               self.kill();
             })
             .onKill(record("self killed"));
  late = tweenOf(y, 1.f, 1.f).onKill(record("late killed"));
  step(0.5f);
  EXPECT_FLOAT_EQ(x, 0.5f) << "updated before it was killed";
  EXPECT_FLOAT_EQ(y, 0.f) << "killed before its turn";
  // early was due no completion, and late never got its turn. Each kill callback runs once, in the
  // order of the kill calls.
  EXPECT_EQ(take(), (Events{"update", "early killed", "late killed", "self killed"}));
  EXPECT_EQ(mgr.activeCount(), 0u);
  step(1.f);
  EXPECT_TRUE(take().empty());
}

TEST_F(TweenTest, CallbackCreatingManyTweensWhileUpdating) {
  // Sized up front, because each new tween keeps a reference to its element and growing the vector
  // would leave those dangling.
  std::vector<float> values(500, 0.f);
  tweenOf(x, 1.f, 0.5f).onUpdate([&] {
    // Creates the tweens only once. On the second update values[0] is still 0 here, as the new
    // tweens have their turn later, so it is the count of 502 that stops a second batch.
    if (values[0] != 0.f || mgr.activeCount() > 2) return;
    for (auto& v : values) tweenOf(v, 2.f, 1.f);
  });
  tweenOf(y, 1.f, 1.f);
  step(0.25f);
  EXPECT_FLOAT_EQ(y, 0.25f) << "the tween after the callback still ran";
  // The 500 new tweens plus x and y.
  EXPECT_EQ(mgr.activeCount(), 502u);
  step(0.5f);
  EXPECT_FLOAT_EQ(values.front(), 1.f);
  EXPECT_FLOAT_EQ(values.back(), 1.f);
}

TEST_F(TweenTest, CompletingAndKillingOthersFromACallback) {
  // Only the addresses of a and b matter: they serve as keys to group tweens, and their values are
  // never used.
  int a = 0, b = 0;
  tweenOf(z, 1.f, 5.f).setTarget(&a).onComplete(record("a complete"));
  tweenOf(w, 1.f, 5.f).setTarget(&b).onKill(record("b killed"));
  tweenOf(x, 1.f, 0.5f).onComplete([&] {
    // The completed tween jumps to its end value although it has run just 0.5 of its 5 s. Both
    // calls return the number of tweens they affected.
    EXPECT_EQ(mgr.complete(&a), 1);
    EXPECT_EQ(mgr.kill(&b), 1);
  });
  step(0.5f);
  EXPECT_FLOAT_EQ(z, 1.f);
  EXPECT_EQ(take(), (Events{"a complete", "b killed"}));
}

TEST_F(TweenTest, ControllingATweenFromItsOwnCallbackIsRefused) {
  auto t = tweenOf(x, 1.f, 1.f);
  // Attached after creation because the callback captures t, which must exist first.
  t.onUpdate([&] {
    t.goTo(0.f);
    t.restart();
    t.complete();
  });
  step(0.5f);
  EXPECT_FLOAT_EQ(x, 0.5f);
  // One warning for each refused call. Killing a tween from its own callback is allowed, unlike
  // these three.
  EXPECT_EQ(logs.warnings.size(), 3u);
  EXPECT_TRUE(t.isActive());
}

TEST_F(TweenTest, HandlesStayInertAfterTheEnd) {
  auto old = tweenOf(x, 1.f, 0.5f);
  step(0.5f);
  ASSERT_FALSE(old.isActive());
  auto fresh = tweenOf(y, 1.f, 1.f);  // likely reuses the slot
  old.kill();
  old.complete();
  old.goTo(0.f);
  old.pause();
  // Setters on an ended handle still return a handle, so chains keep working and change nothing.
  old.setLoops(5).setDelay(3.f);
  EXPECT_TRUE(fresh.isActive());
  EXPECT_FALSE(old == fresh);
  step(0.5f);
  EXPECT_FLOAT_EQ(y, 0.5f) << "the newer tween is untouched by the old handle";
  EXPECT_FALSE(old.isPlaying());
  EXPECT_FLOAT_EQ(old.elapsed(), 0.f);

  // A default-constructed handle refers to no tween and behaves like an ended one.
  tween::Tween empty;
  empty.kill();
  EXPECT_FALSE(empty.isActive());
  EXPECT_FALSE(bool(empty));
}

TEST(TweenHandle, OutlivesItsManager) {
  float v = 0.f;
  tween::Tween t;
  {
    // The inner scope destroys the manager while t lives on. v is declared outside, so the
    // captured references stay valid throughout.
    tween::Manager m;
    t = m.to<float>([&] { return v; }, [&](const float& n) { v = n; }, 1.f, 1.f);
    // Would turn v into -1 if it ever ran, so the final 0 proves that neither the destructor nor
    // the later kill calls it.
    t.onKill([&] { v = -1.f; });
    EXPECT_TRUE(t.isActive());
  }
  EXPECT_FALSE(t.isActive());
  t.kill();
  t.complete();
  EXPECT_FLOAT_EQ(v, 0.f) << "a manager going away runs no callbacks";
}

TEST_F(TweenTest, TargetOperations) {
  int a = 0, b = 0;
  tweenOf(x, 1.f, 1.f).setTarget(&a);
  tweenOf(y, 1.f, 1.f).setTarget(&a);
  auto other = tweenOf(z, 1.f, 1.f).setTarget(&b);
  step(0.5f);
  EXPECT_TRUE(mgr.isTweening(&a));
  // The number of tweens removed is returned, so a second call on the same target gives 0.
  EXPECT_EQ(mgr.kill(&a), 2);
  EXPECT_FALSE(mgr.isTweening(&a));
  EXPECT_EQ(mgr.kill(&a), 0);
  EXPECT_TRUE(other.isActive());
  EXPECT_EQ(mgr.complete(&b), 1);
  EXPECT_FLOAT_EQ(z, 1.f);
  // Killing left x where it was, half-way, while completing moved z to its end. Both ways remove
  // the tween.
  EXPECT_FLOAT_EQ(x, 0.5f);
  EXPECT_EQ(mgr.activeCount(), 0u);
}

TEST_F(TweenTest, FailingCallbacksAndSettersAreContained) {
  // The exception from onComplete must not stop the tween from ending as usual, so its kill
  // callback is still expected.
  tweenOf(x, 1.f, 0.5f).onComplete([] { throw std::runtime_error("boom"); }).onKill(record("first killed"));
  // An exception from the setter ends this tween. It is removed with its kill callback, and the
  // tween created after it still gets its turn.
  auto faulty = mgr.to<float>([] { return 0.f; },
                              [](const float& v) {
                                if (v > 0.2f) throw std::runtime_error("target gone");
                              },
                              1.f, 1.f)
                    .onKill(record("faulty killed"));
  tweenOf(y, 1.f, 1.f);
  step(0.5f);
  EXPECT_FLOAT_EQ(x, 1.f);
  EXPECT_FLOAT_EQ(y, 0.5f) << "later tweens still run";
  EXPECT_FALSE(faulty.isActive());
  EXPECT_EQ(take(), (Events{"first killed", "faulty killed"}));
  EXPECT_GE(logs.errors.size(), 2u);
}

TEST_F(TweenTest, UpdateFromACallbackIsRefused) {
  // If the nested update were carried out, its full second would finish the tween. x at 0.25 shows
  // that only the outer step counted.
  tweenOf(x, 1.f, 1.f).onUpdate([&] { mgr.update(1.f, 1.f); });
  step(0.25f);
  EXPECT_FLOAT_EQ(x, 0.25f);
  EXPECT_EQ(logs.warnings.size(), 1u);
}

TEST_F(TweenTest, CustomEaseReceivesTimeAndDuration) {
  std::vector<std::pair<float, float>> calls;
  // A custom ease gets seconds, not a 0 to 1 share, so it divides by itself. At 1 s of 2 it
  // returns 0.25, which puts x at 2.5.
  tweenOf(x, 10.f, 2.f).setEase([&](float time, float duration) {
    calls.emplace_back(time, duration);
    return (time / duration) * (time / duration);
  });
  step(1.f);
  // A fatal check, because calling back() on an empty vector is undefined.
  ASSERT_FALSE(calls.empty());
  EXPECT_FLOAT_EQ(calls.back().first, 1.f);
  EXPECT_FLOAT_EQ(calls.back().second, 2.f);
  EXPECT_FLOAT_EQ(x, 2.5f);
}

TEST_F(TweenTest, ValueTweenReportsEveryStep) {
  std::vector<float> seen;
  // There is no getter: both ends are given. The start value 2 is not reported, only the value
  // after each step. Quarters are exact in floats, so the vectors can be compared directly.
  mgr.value<float>(2.f, 4.f, 1.f, [&](const float& v) { seen.push_back(v); }).setEase(Ease::Linear);
  step(0.25f, 4);
  EXPECT_EQ(seen, (std::vector<float>{2.5f, 3.f, 3.5f, 4.f}));
}

TEST(TweenDefaultManager, SharedManagerResets) {
  // The default manager is shared by the whole process, so the test resets it before and after its
  // changes.
  tween::resetDefaultManager();
  float v = 0.f;
  tween::defaultManager().setDefaultEase(Ease::Linear);
  auto t = tween::to<float>([&] { return v; }, [&](const float& n) { v = n; }, 1.f, 1.f);
  tween::defaultManager().update(0.5f, 0.5f);
  EXPECT_FLOAT_EQ(v, 0.5f);
  tween::resetDefaultManager();
  // A reset ends the tweens that were running, makes old handles inactive and puts the default
  // ease back.
  EXPECT_FALSE(t.isActive());
  EXPECT_EQ(tween::defaultManager().activeCount(), 0u);
  EXPECT_EQ(tween::defaultManager().defaultEase(), tween::kDefaultEase);
}

}  // namespace
