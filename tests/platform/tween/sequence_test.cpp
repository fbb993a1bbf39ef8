/*
 * Drives tween sequences by hand and checks values and callbacks at chosen times. The tests build
 * a timeline on the fixture's manager, move it with step, which adds time, or goTo, which sets a
 * position, and then read the tweened variables. Callbacks made with record leave their names in a
 * list that take returns and empties, so each check sees what happened since the last one. Items
 * can be added until a sequence's first update; after that it refuses them.
 */
#include "platform/tween/tween.h"
#include "support.h"

#include <gtest/gtest.h>

namespace {

using tween::LoopType;
using tween_test::Events;

class SequenceTest : public tween_test::Fixture {
 protected:
  // x over [0, 1], y joined over [0, 0.5], a wait to 1.5, z over [1.5, 2.5], w inserted
  // over [0.25, 0.75].
  tween::Sequence timeline() {
    auto s = mgr.sequence();
    s.append(tweenOf(x, 1.f, 1.f))
        .join(tweenOf(y, 1.f, 0.5f))
        .appendInterval(0.5f)
        .append(tweenOf(z, 1.f, 1.f))
        .insert(0.25f, tweenOf(w, 1.f, 0.5f));
    return s;
  }
  struct Row {
    float t, x, y, z, w;
  };
  // The values assume linear tweens from 0. At 0.5, w is (0.5 - 0.25) / 0.5 = 0.5, and at 0.25, y
  // is 0.25 / 0.5 = 0.5. Times must rise, since the playing test steps by their differences.
  static constexpr Row kRows[] = {
      {0.25f, 0.25f, 0.5f, 0.f, 0.f}, {0.5f, 0.5f, 1.f, 0.f, 0.5f}, {1.f, 1.f, 1.f, 0.f, 1.f},
      {1.5f, 1.f, 1.f, 0.f, 1.f},     {2.f, 1.f, 1.f, 0.5f, 1.f},   {2.5f, 1.f, 1.f, 1.f, 1.f},
  };
  void expectRow(const Row& r, const char* how) {
    EXPECT_NEAR(x, r.x, 1e-6f) << how << " t=" << r.t;
    EXPECT_NEAR(y, r.y, 1e-6f) << how << " t=" << r.t;
    EXPECT_NEAR(z, r.z, 1e-6f) << how << " t=" << r.t;
    EXPECT_NEAR(w, r.w, 1e-6f) << how << " t=" << r.t;
  }
};

TEST_F(SequenceTest, AppendJoinInsertAndIntervalPlaceItems) {
  auto s = timeline().onComplete(record("complete"));
  EXPECT_FLOAT_EQ(s.duration(), 2.5f);
  float now = 0.f;
  for (const Row& r : kRows) {
    step(r.t - now);
    now = r.t;
    expectRow(r, "playing");
  }
  EXPECT_EQ(take(), (Events{"complete"}));
  EXPECT_FALSE(s.isActive());
}

TEST_F(SequenceTest, GoToPlacesEveryItemEitherWay) {
  auto s = timeline();
  for (const Row& r : kRows) {
    s.goTo(r.t);
    expectRow(r, "forwards");
  }
  for (auto it = std::rbegin(kRows); it != std::rend(kRows); ++it) {
    s.goTo(it->t);
    expectRow(*it, "backwards");
  }
  s.goTo(0.f);
  expectRow({0.f, 0.f, 0.f, 0.f, 0.f}, "at the start");
  EXPECT_TRUE(s.isActive());
}

TEST_F(SequenceTest, CallbacksRunAtTheirTimesInOrder) {
  auto build = [&] {
    auto s = mgr.sequence();
    s.appendCallback(record("start"))
        .append(tweenOf(x, 1.f, 1.f))
        .insertCallback(0.5f, record("middle"))
        .appendCallback(record("end"))
        .onComplete(record("complete"));
    return s;
  };
  // The returned handle is dropped; the manager keeps the sequence running without it.
  build();
  step(0.25f);
  EXPECT_EQ(take(), (Events{"start"}));
  step(0.25f);
  EXPECT_EQ(take(), (Events{"middle"})) << "a callback due exactly now runs now";
  step(0.25f);
  EXPECT_TRUE(take().empty());
  step(0.25f);
  EXPECT_EQ(take(), (Events{"end", "complete"}));

  build();
  step(10.f);  // one step over everything
  EXPECT_EQ(take(), (Events{"start", "middle", "end", "complete"}));
  EXPECT_FLOAT_EQ(x, 1.f);
}

TEST_F(SequenceTest, TweenAfterACallbackStartsFromWhatTheCallbackSet) {
  x = 1.f;
  auto s = mgr.sequence();
  // A tween reads its start value when the timeline first reaches it, not when it is built. The
  // second step ends at 2.5: the callback at 2 sets x to 0, then half a second of the tween gives
  // 0.5. Read at build time, the start would be 1 and x would stay there.
  s.appendInterval(2.f).appendCallback([&] { x = 0.f; }).append(tweenOf(x, 1.f, 1.f));
  step(1.f);
  EXPECT_FLOAT_EQ(x, 1.f);
  step(1.5f);
  EXPECT_FLOAT_EQ(x, 0.5f);
}

TEST_F(SequenceTest, InsertIntoASequenceBuiltThisFrameExtendsIt) {
  auto s = mgr.sequence();
  s.append(tweenOf(x, 1.f, 0.5f));
  // Later in the same frame, before the tween update, more items join it.
  for (int i = 0; i < 3; ++i) {
    float& v = i == 0 ? y : i == 1 ? z : w;
    // The starts are 0.25, 0.5 and 0.75, each item 0.5 long, so the last ends at 0.75 + 0.5 =
    // 1.25, the new duration.
    s.insert(0.25f * float(i + 1), tweenOf(v, 1.f, 0.5f));
  }
  EXPECT_FLOAT_EQ(s.duration(), 1.25f);
  step(0.5f);
  EXPECT_FLOAT_EQ(x, 1.f);
  EXPECT_FLOAT_EQ(y, 0.5f);
  EXPECT_FLOAT_EQ(z, 0.f);
  step(0.75f);
  EXPECT_FLOAT_EQ(w, 1.f);
  EXPECT_FALSE(s.isActive());
}

TEST_F(SequenceTest, AddingToARunningSequenceIsRefused) {
  auto s = mgr.sequence();
  s.append(tweenOf(x, 1.f, 1.f));
  step(0.25f);
  auto late = tweenOf(y, 1.f, 1.f);
  // The first step has locked the sequence, so both additions are turned down with one warning
  // each. The tween keeps running by itself and reaches 0.25 in the next step.
  s.append(late).appendCallback(record("late callback"));
  EXPECT_EQ(logs.warnings.size(), 2u);
  EXPECT_FALSE(late.isNested()) << "it runs on its own";
  EXPECT_FLOAT_EQ(s.duration(), 1.f);
  step(0.25f);
  EXPECT_FLOAT_EQ(y, 0.25f);
}

TEST_F(SequenceTest, RestartLoopsReplayCallbacksAndStartValues) {
  int calls = 0;
  auto s = mgr.sequence();
  s.appendInterval(0.25f).append(tweenOf(x, 1.f, 0.5f)).appendCallback([&] { ++calls; });
  s.setLoops(-1, LoopType::Restart).onStepComplete(record("loop"));
  step(0.5f);
  EXPECT_FLOAT_EQ(x, 0.5f);
  step(0.25f);  // exactly the end of the first loop
  EXPECT_EQ(calls, 1);
  EXPECT_FLOAT_EQ(x, 0.f) << "the next loop starts from the start value";
  step(0.5f);
  EXPECT_FLOAT_EQ(x, 0.5f);
  // Five steps bring the total to 2.5. With loops 0.75 long, ends fall at 0.75, 1.5 and 2.25,
  // hence three calls.
  step(0.25f, 5);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(take(), (Events{"loop", "loop", "loop"}));
  EXPECT_TRUE(s.isPlaying());
}

TEST_F(SequenceTest, YoyoRunsTheTimelineBack) {
  auto s = mgr.sequence();
  s.append(tweenOf(x, 1.f, 1.f)).append(tweenOf(y, 1.f, 1.f)).setLoops(2, LoopType::Yoyo);
  struct YoyoRow {
    float t, x, y;
  };
  // One pass lasts 2, so 2.5 is position 4 - 2.5 = 1.5 on the way back, where y is half done, and
  // 3.5 is position 0.5.
  const YoyoRow rows[] = {{1.5f, 1.f, 0.5f}, {2.5f, 1.f, 0.5f}, {3.5f, 0.5f, 0.f}, {4.f, 0.f, 0.f}};
  float now = 0.f;
  for (const YoyoRow& r : rows) {
    step(r.t - now);
    now = r.t;
    EXPECT_NEAR(x, r.x, 1e-6f) << r.t;
    EXPECT_NEAR(y, r.y, 1e-6f) << r.t;
  }
  EXPECT_FALSE(s.isActive());
}

TEST_F(SequenceTest, ZeroLengthItemsApplyAgainEveryLoop) {
  auto s = mgr.sequence();
  s.append(tweenOf(x, 5.f, 0.f).onComplete(record("set"))).append(tweenOf(x, 10.f, 1.f)).setLoops(2, LoopType::Restart);
  step(0.f);
  EXPECT_FLOAT_EQ(x, 5.f);
  EXPECT_EQ(take(), (Events{"set"}));
  step(0.5f);
  EXPECT_FLOAT_EQ(x, 7.5f);
  // Time 1 already belongs to the second loop: the zero-length tween has put x back to 5, so this
  // step doesn't show the 10 that the first loop ends on.
  step(0.5f);  // the second loop begins
  EXPECT_FLOAT_EQ(x, 5.f);
  EXPECT_EQ(take(), (Events{"set"}));
  step(0.5f);
  EXPECT_FLOAT_EQ(x, 7.5f);
  step(0.5f);
  EXPECT_FLOAT_EQ(x, 10.f);
  EXPECT_FALSE(s.isActive());
}

TEST_F(SequenceTest, EmptySequenceCompletesAtTheNextUpdate) {
  auto s = mgr.sequence().onComplete(record("complete"));
  s.appendCallback(record("callback"));
  EXPECT_TRUE(take().empty());
  step(0.f);
  EXPECT_EQ(take(), (Events{"callback", "complete"}));
  EXPECT_FALSE(s.isActive());
}

TEST_F(SequenceTest, PausedDragSequenceFollowsGoTo) {
  auto s = mgr.sequence();
  s.append(tweenOf(x, 1.f, 1.f)).onComplete(record("complete"));
  x = 0.2f;  // where the finger picks it up
  // goTo pauses the sequence, and the first move reads the start value: 0.2 + 0.8 * 0.5 = 0.6,
  // then 0.4 at 0.25 and 0.8 at 0.75. Touching the end doesn't fire the complete callback, as the
  // empty list at the end shows.
  s.goTo(0.5f);
  EXPECT_FLOAT_EQ(x, 0.6f);
  EXPECT_FALSE(s.isPlaying());
  step(1.f);
  EXPECT_FLOAT_EQ(x, 0.6f);
  s.goTo(0.25f);
  EXPECT_FLOAT_EQ(x, 0.4f);
  s.goTo(1.f);
  EXPECT_FLOAT_EQ(x, 1.f);
  s.goTo(0.75f);
  EXPECT_FLOAT_EQ(x, 0.8f) << "still alive after touching the end";
  s.kill();
  EXPECT_TRUE(take().empty());
}

TEST_F(SequenceTest, KillStopsWhereItIsCompleteRunsTheRest) {
  auto build = [&] {
    x = y = 0.f;
    auto s = mgr.sequence();
    s.append(tweenOf(x, 1.f, 1.f))
        .appendCallback(record("middle"))
        .append(tweenOf(y, 1.f, 1.f))
        .onComplete(record("complete"))
        .onKill(record("kill"));
    return s;
  };
  auto killed = build();
  step(0.5f);
  killed.kill();
  EXPECT_FLOAT_EQ(x, 0.5f);
  EXPECT_EQ(take(), (Events{"kill"}));

  auto completed = build();
  step(0.5f);
  // The callbacks not yet reached still run, in timeline order, before the complete and kill
  // callbacks.
  completed.complete();
  EXPECT_FLOAT_EQ(x, 1.f);
  EXPECT_FLOAT_EQ(y, 1.f);
  EXPECT_EQ(take(), (Events{"middle", "complete", "kill"}));
  step(1.f);
  EXPECT_TRUE(take().empty());
}

TEST_F(SequenceTest, NestedTweensBelongToTheirSequence) {
  auto inner = mgr.sequence();
  auto a = tweenOf(x, 1.f, 0.5f).onKill(record("a killed"));
  inner.append(a).append(tweenOf(y, 1.f, 0.5f));
  auto outer = mgr.sequence();
  // The inner sequence takes 0.5 to 1.5. z is joined at 0.5 and waits its own 0.5, so it moves
  // from 1 to 1.5 and adds nothing to the duration.
  outer.appendInterval(0.5f).append(inner).join(tweenOf(z, 1.f, 0.5f).setDelay(0.5f));
  EXPECT_FLOAT_EQ(outer.duration(), 1.5f);
  EXPECT_EQ(mgr.activeCount(), 1u);
  EXPECT_TRUE(a.isNested());

  a.kill();  // refused: the sequence owns it
  EXPECT_TRUE(a.isActive());
  step(0.75f);
  EXPECT_FLOAT_EQ(x, 0.5f);
  EXPECT_FLOAT_EQ(z, 0.f) << "its own delay counts inside the sequence";
  step(0.5f);
  EXPECT_FLOAT_EQ(x, 1.f);
  EXPECT_FLOAT_EQ(y, 0.5f);
  EXPECT_FLOAT_EQ(z, 0.5f);
  outer.kill();
  EXPECT_FALSE(a.isActive());
  EXPECT_EQ(take(), (Events{"a killed"}));
}

TEST_F(SequenceTest, CallbackKillingItsOwnSequence) {
  auto s = mgr.sequence();
  s.append(tweenOf(x, 1.f, 1.f).onUpdate([&] {
     // The kill comes from inside the second step, when x reaches 0.5. The two steps left change
     // nothing, and the appended callback is not reached.
     if (x >= 0.5f) s.kill();
   }))
      .appendCallback(record("never"))
      .onKill(record("kill"));
  step(0.25f, 4);
  EXPECT_FLOAT_EQ(x, 0.5f);
  EXPECT_EQ(take(), (Events{"kill"}));
}

TEST_F(SequenceTest, SequenceDelayAndLoopsCombine) {
  auto s = mgr.sequence();
  s.append(tweenOf(x, 1.f, 0.5f)).setDelay(0.5f).setLoops(2);
  // Counts both loops, 2 * 0.5, but not the delay. The end is therefore at 0.5 + 1 = 1.5, and at
  // 1.25 the second loop is half done.
  EXPECT_FLOAT_EQ(s.duration(), 1.f);
  step(0.75f);
  EXPECT_FLOAT_EQ(x, 0.5f);
  step(0.5f);
  EXPECT_FLOAT_EQ(x, 0.5f) << "the delay is not repeated per loop";
  step(0.25f);
  EXPECT_FLOAT_EQ(x, 1.f);
  EXPECT_FALSE(s.isActive());
}

}  // namespace
