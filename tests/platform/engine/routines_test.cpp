/*
 * Steps routines frame by frame and checks when they run, wait and end. A routine is a callable
 * that returns an optional value: nullopt ends it, a WaitSeconds, a WaitUntil or another routine
 * holds back its next step, and a plain or empty value lets it go on in the next frame. The first
 * step runs inside start and later ones inside m.frame(), so the counts below are always one step
 * ahead of the frames. The completion callback gets the last value yielded, and is left out when a
 * routine throws, is stopped or loses its owner.
 */
#include "engine_test_util.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

using engine::Routines;
using engine::WaitSeconds;
using engine::WaitUntil;
using enginetest::LogCapture;
using enginetest::ManualEngine;
using ::testing::ElementsAre;

namespace {

// Yields 1, 2, 3, one per step, then ends; every step is written to `steps`.
std::shared_ptr<engine::Routine> counting(std::vector<int>& steps, int last = 3) {
  // The counter n lives in the closure, so each routine counts for itself, while steps is held by
  // reference and must outlive the routine.
  return engine::makeRoutine([&steps, last, n = 0]() mutable -> std::optional<std::any> {
    // Ending takes a call of its own: with last at 3, calls one to three yield and the fourth
    // returns nullopt, so completion comes one frame after the last value.
    if (n == last) return std::nullopt;
    steps.push_back(++n);
    return std::any(n);
  });
}

class RoutinesTest : public ::testing::Test {
 protected:
  ManualEngine m;
  Routines& routines = m.engine.routines();
  LogCapture logs;
};

TEST_F(RoutinesTest, StepsOncePerFrameAndCompletesWithTheLastYieldedValue) {
  std::vector<int> steps;
  std::vector<int> completions;
  const auto id =
      routines.start(counting(steps), [&](const std::any& last) { completions.push_back(std::any_cast<int>(last)); });
  EXPECT_THAT(steps, ElementsAre(1)) << "the first step runs at start";
  EXPECT_TRUE(routines.running(id));
  m.frame();
  m.frame();
  EXPECT_THAT(steps, ElementsAre(1, 2, 3));
  EXPECT_TRUE(completions.empty());
  m.frame();  // the step that ends it
  EXPECT_THAT(completions, ElementsAre(3));
  EXPECT_FALSE(routines.running(id));
  m.frame();
  EXPECT_THAT(completions, ElementsAre(3));
}

TEST_F(RoutinesTest, RoutineThatEndsAtOnceCompletesAtOnce) {
  bool completed = false;
  const auto id = routines.start(engine::makeRoutine([] { return std::optional<std::any>(); }),
                                 [&](const std::any& last) { completed = !last.has_value(); });
  // Id 0 marks a routine that is already over when start returns. Its completion ran inside start,
  // with an empty value because nothing was ever yielded.
  EXPECT_EQ(id, 0u);
  EXPECT_TRUE(completed);
}

struct WaitCase {
  const char* what;
  WaitSeconds wait;
  float timeScale;
  int framesUntilResumed;  // frames of 0.25 s
};

TEST_F(RoutinesTest, WaitSecondsResumesInTheFirstFrameThatTimeHasPassed) {
  const WaitCase cases[] = {
      {"scaled", {1.0, false}, 1.f, 4},
      {"scaled at half speed", {1.0, false}, 0.5f, 8},
      {"realtime ignores the scale", {1.0, true}, 0.f, 4},
      {"zero waits one frame", {0.0, false}, 1.f, 1},
  };
  for (const auto& c : cases) {
    // A new engine for each case keeps the time scale and the clock of one row out of the next.
    ManualEngine local;
    local.frame();
    ASSERT_TRUE(local.engine.time().setTimeScale(c.timeScale));
    int phase = 0;
    local.engine.routines().start(engine::makeRoutine([&]() -> std::optional<std::any> {
      // phase is 1 once the wait has been yielded and 2 once the routine has been resumed, which
      // is what the loop below looks for.
      if (phase++ == 0) return std::any(c.wait);
      return std::nullopt;
    }));
    int frames = 0;
    // At half speed a frame of 0.25 s counts as 0.125 s, so a wait of 1.0 takes 8 frames. The
    // bound of 100 turns a wait that never ends into a failed comparison instead of a hang.
    while (phase < 2 && frames < 100) {
      local.frame(0.25);
      ++frames;
    }
    EXPECT_EQ(frames, c.framesUntilResumed) << c.what;
  }
}

TEST_F(RoutinesTest, WaitUntilAndChildRoutines) {
  bool ready = false;
  std::vector<int> childSteps;
  std::vector<std::string> trace;
  auto child = counting(childSteps, 2);
  routines.start(engine::makeRoutine([&, phase = 0]() mutable -> std::optional<std::any> {
    switch (phase++) {
      case 0:
        trace.push_back("wait");
        // The condition is held by reference to ready and asked again as frames pass, so setting
        // ready is enough to release the routine in the next frame.
        return std::any(WaitUntil{[&] { return ready; }});
      case 1:
        trace.push_back("child");
        // Yielding a routine starts it and suspends the parent until it ends. With last at 2 the
        // child steps in this frame and the next, and ends in the third.
        return std::any(child);
      case 2:
        trace.push_back("after child");
        return std::any();
      default:
        return std::nullopt;
    }
  }));
  m.frame();
  m.frame();
  EXPECT_THAT(trace, ElementsAre("wait"));
  ready = true;
  m.frame();
  EXPECT_THAT(trace, ElementsAre("wait", "child"));
  EXPECT_THAT(childSteps, ElementsAre(1)) << "a child takes its first step at once";
  m.frame();
  EXPECT_THAT(childSteps, ElementsAre(1, 2));
  m.frame();  // the child ends; the parent goes on in the same frame
  EXPECT_THAT(trace, ElementsAre("wait", "child", "after child"));
}

TEST_F(RoutinesTest, ThrowingStepEndsOnlyThatRoutineWithoutCompletion) {
  std::vector<int> steps;
  bool badCompleted = false;
  int goodCompleted = 0;
  routines.start(engine::makeRoutine([n = 0]() mutable -> std::optional<std::any> {
                   // The test is on the old value of n, so the first step inside start passes and
                   // the throw happens in the first frame, while the routines are being stepped.
                   if (n++ == 1) throw std::runtime_error("request build failed");
                   return std::any();
                 }),
                 [&](const std::any&) { badCompleted = true; });
  routines.start(counting(steps), [&](const std::any&) { ++goodCompleted; });
  // The good routine takes step 1 at start, 2 and 3 in the next two frames, and completes in the
  // third, so four frames are enough.
  for (int i = 0; i < 4; ++i) m.frame();
  EXPECT_FALSE(badCompleted);
  EXPECT_EQ(goodCompleted, 1);
  EXPECT_EQ(routines.count(), 0u);
  EXPECT_EQ(logs.count(engine::LogLevel::Error, {"std::runtime_error", "request build failed"}), 1u);
}

TEST_F(RoutinesTest, StoppedOrOrphanedRoutinesEndWithoutCompletion) {
  std::vector<int> a, b, c;
  int completions = 0;
  auto count = [&](const std::any&) { ++completions; };
  engine::SceneObject& owner = m.engine.scene().create("owner");
  const auto stopped = routines.start(counting(a, 10), count);
  routines.start(counting(b, 10), count, owner.handle());
  // Declared before the routine because the closure reads it by reference. It is still 0 during
  // the first step, which runs inside start, so the routine stops itself only in its second step,
  // when the id has been assigned.
  Routines::Id self = 0;
  self = routines.start(engine::makeRoutine([&]() -> std::optional<std::any> {
                          c.push_back(1);
                          if (c.size() == 2) routines.stop(self);
                          return std::any();
                        }),
                        count);

  EXPECT_TRUE(routines.stop(stopped));
  // A second stop finds nothing to end and says so by returning false.
  EXPECT_FALSE(routines.stop(stopped));
  m.engine.scene().destroy(&owner);
  m.frame();  // owner goes at the end of this frame
  m.frame();
  m.frame();
  EXPECT_EQ(a.size(), 1u);
  EXPECT_EQ(b.size(), 2u) << "stepped until its owner was gone";
  EXPECT_EQ(c.size(), 2u) << "a routine can stop itself";
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(routines.count(), 0u);
}

TEST_F(RoutinesTest, RoutineStartedInACompletionStepsFromTheNextFrame) {
  std::vector<int> first, second;
  // The completion calls start while the frame is still stepping routines. The new one takes its
  // first step there and must not be stepped again in the same frame, or second would hold 1 and 2
  // after it.
  routines.start(counting(first, 1), [&](const std::any&) { routines.start(counting(second, 3)); });
  m.frame();  // first ends, second starts (step 1)
  EXPECT_THAT(second, ElementsAre(1));
  m.frame();
  EXPECT_THAT(second, ElementsAre(1, 2));
}

}  // namespace
