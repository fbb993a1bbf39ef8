/*
 * Drives whole engine frames on a manual clock and checks them through a shared journal, to which
 * hooks, listeners and Recorder behaviours add lines and which take() returns and empties. Tests
 * with a Recorder first run a frame to get its start-up callbacks out of the way, discard those
 * lines, then compare what the next steps write, in order. The clock moves when a test advances
 * it, so frame times can be checked exactly. The system clock and current-engine tests do without
 * the fixture; the latter must begin with no engine alive.
 */
#include "engine_test_util.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>

using engine::SceneObject;
using engine::Stage;
using enginetest::ManualEngine;
using enginetest::Recorder;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class FrameTest : public enginetest::JournalFixture {
 protected:
  engine::Engine& e = m.engine;
};

TEST_F(FrameTest, PhasesRunInOrder) {
  SceneObject& doomed = e.scene().create("doomed");
  Recorder& r = doomed.addComponent<Recorder>(journal, "b");
  m.frame();
  take();

  // Render is added first but runs last: the stage decides the order, not the registration.
  e.addHook(Stage::Render, [&] { journal->add("render"); });
  e.addHook(Stage::Tween, [&] { journal->add("tween"); });
  e.addHook(Stage::Physics, [&] {
    if (e.input().keyWentDown(engine::kBackKey)) journal->add("physics");
  });
  e.addHook(Stage::Input, [&] {
    journal->add("input");
    e.input().feedKeyPress(engine::kBackKey);  // fed in the input phase: seen by this frame
  });
  r.onUpdateDo = [&](Recorder& self) {
    if (e.input().keyWentDown(engine::kBackKey)) journal->add("back key seen");
    // Destroying takes effect later in the frame: lateUpdate still runs, and onDisable and
    // onDestroy come after the routines but before render.
    e.scene().destroy(&self.sceneObject());
  };
  // The flag keeps the first step silent, so the journal shows just the resumed step and its place
  // after the tweens.
  e.routines().start(engine::makeRoutine([&, first = true]() mutable -> std::optional<std::any> {
    if (!first) journal->add("routine");
    first = false;
    return std::any{};
  }));

  m.frame();
  EXPECT_THAT(take(), ElementsAre("input", "physics", "b:update", "back key seen", "b:lateUpdate", "tween", "routine",
                                  "b:onDisable", "b:onDestroy", "render"));
}

TEST_F(FrameTest, AThrowingHookIsLoggedAndTheOthersRun) {
  e.addHook(Stage::Tween, [] { throw std::runtime_error("tween broke"); });
  e.addHook(Stage::Tween, [&] { journal->add("second tween"); });
  e.addHook(Stage::Render, [&] { journal->add("render"); });
  m.frame();
  EXPECT_THAT(take(), ElementsAre("second tween", "render"));
  EXPECT_EQ(logs.count(engine::LogLevel::Error, {"std::runtime_error", "tween broke"}), 1u);
}

TEST_F(FrameTest, RemovedHookNoLongerRuns) {
  const auto id = e.addHook(Stage::Render, [&] { journal->add("render"); });
  const auto other = e.onLowMemory([] {});
  m.frame();
  EXPECT_FALSE(e.removeHook(other)) << "a listener id is not a hook";
  EXPECT_TRUE(e.removeHook(id));
  m.frame();
  // Two frames ran, but the hook was there for the first one only.
  EXPECT_THAT(take(), ElementsAre("render"));
}

TEST_F(FrameTest, PauseAndResumeReachBehavioursThenListenersAndStopFrames) {
  SceneObject& o = e.scene().create("o");
  o.addComponent<Recorder>(journal, "b");
  e.onPause([&](bool paused) { journal->add(paused ? "listener:pause" : "listener:resume"); });
  m.frame();
  take();

  e.pause();
  e.pause();  // already paused
  EXPECT_TRUE(e.paused());
  m.frame();  // the app is in the background: no frame
  EXPECT_THAT(take(), ElementsAre("b:pause", "listener:pause"));

  e.resume();
  e.resume();
  m.frame();
  // The first two lines come from resume() itself, the others from the frame; the second resume()
  // adds nothing.
  EXPECT_THAT(take(), ElementsAre("b:resume", "listener:resume", "b:update", "b:lateUpdate"));
}

TEST_F(FrameTest, QuitRequestedDuringAFrameEndsItThenTearsDown) {
  SceneObject& o = e.scene().create("o");
  Recorder& r = o.addComponent<Recorder>(journal, "b");
  int quitCalls = 0;
  e.onQuit([&] {
    ++quitCalls;
    journal->add("listener:quit");
  });
  e.addHook(Stage::Render, [&] { journal->add("render"); });
  m.frame();
  take();

  // Quitting from inside update lets the frame finish, render included, before the quit callbacks
  // and the teardown. After that `o` and `r` refer to destroyed objects and must not be used.
  r.onUpdateDo = [&](Recorder&) { e.quit(); };
  m.frame();
  EXPECT_THAT(take(), ElementsAre("b:update", "b:lateUpdate", "render", "b:quit", "listener:quit", "b:onDisable",
                                  "b:onDestroy"));
  EXPECT_TRUE(e.hasQuit());
  EXPECT_EQ(e.scene().objectCount(), 0u);

  e.quit();
  m.frame();
  EXPECT_THAT(take(), IsEmpty());
  EXPECT_EQ(quitCalls, 1);
}

TEST_F(FrameTest, LowMemoryRunsListenersThatCanUnloadUnusedResources) {
  enginetest::TempDir dir;
  dir.write("Held.json", "{\"a\": 1}");
  dir.write("Loose.json", "{\"b\": 2}");
  e.resources().setAssetsRoot(dir.path());
  auto held = e.resources().load<nlohmann::json>("Held");
  // The returned handle is dropped at once, so only the cache still holds "Loose", while `held`
  // keeps the other in use. Both count as loaded until unloadUnused runs.
  e.resources().load<nlohmann::json>("Loose");
  ASSERT_EQ(e.resources().loadedCount(), 2u);

  int calls = 0;
  e.onLowMemory([&] {
    ++calls;
    e.resources().unloadUnused();
  });
  e.lowMemory();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(e.resources().isLoaded<nlohmann::json>("Held"));
  EXPECT_FALSE(e.resources().isLoaded<nlohmann::json>("Loose"));
}

TEST_F(FrameTest, RemovedListenersAreNotCalled) {
  int calls = 0;
  const auto p = e.onPause([&](bool) { ++calls; });
  const auto l = e.onLowMemory([&] { ++calls; });
  e.removeListener(p);
  e.removeListener(l);
  e.pause();
  e.lowMemory();
  EXPECT_EQ(calls, 0);
}

// `advance` is the clock step in seconds; `delta` is the expected scaled and capped frame time,
// `unscaled` the expected raw one. At half speed 0.02 gives 0.01 and 0.02; a stall of 5 seconds
// gives 1/3 and 5.
struct TimeCase {
  const char* what;
  float timeScale;
  double advance;
  float delta;
  float unscaled;
};

TEST_F(FrameTest, FrameDeltaFollowsTheClockScaleAndCap) {
  const TimeCase cases[] = {
      {"plain", 1.f, 0.02, 0.02f, 0.02f},
      {"half speed", 0.5f, 0.02, 0.01f, 0.02f},
      {"stopped", 0.f, 0.02, 0.f, 0.02f},
      {"long stall is capped", 1.f, 5.0, 1.f / 3.f, 5.f},
  };
  m.frame();
  EXPECT_EQ(e.time().deltaTime(), 0.f) << "the first frame has no delta";
  for (const auto& c : cases) {
    ASSERT_TRUE(e.time().setTimeScale(c.timeScale));
    const double before = e.time().time();
    m.frame(c.advance);
    EXPECT_NEAR(e.time().deltaTime(), c.delta, 1e-6f) << c.what;
    EXPECT_NEAR(e.time().unscaledDeltaTime(), c.unscaled, 1e-6f) << c.what;
    // Game time grows by the scaled, capped delta, so the 5 second stall adds only a third of a
    // second.
    EXPECT_NEAR(e.time().time() - before, c.delta, 1e-6) << c.what;
  }
  EXPECT_FALSE(e.time().setTimeScale(-1.f));
  EXPECT_FALSE(e.time().setTimeScale(std::numeric_limits<float>::quiet_NaN()));
  // Refused values leave the scale of the last case in place.
  EXPECT_EQ(e.time().timeScale(), 1.f);
  // The first frame and the four cases.
  EXPECT_EQ(e.time().frameCount(), 5u);
}

// A window that lost the focus for a minute once came back with a frame of a third of a
// second (the cap): the level's timer, the physics and the advert's countdown ran on for it.
TEST_F(FrameTest, TheTimeAwayInTheBackgroundIsNoFrameTime) {
  m.frame();
  m.frame(0.02);
  e.pause();
  m.clock->advance(60.0);  // away
  e.resume();
  // The clock is 60.02 seconds past the last frame, but the frame after a resume repeats the last
  // delta before the pause, 0.02. Counted in full, the time away would give the capped 1/3.
  m.frame(0.02);
  EXPECT_NEAR(e.time().unscaledDeltaTime(), 0.02f, 1e-6f) << "as long as the last frame before";
  EXPECT_NEAR(e.time().deltaTime(), 0.02f, 1e-6f);
  EXPECT_GE(e.time().realtimeSinceStartup(), 60.0) << "the clock itself went on";
  m.frame(0.03);
  EXPECT_NEAR(e.time().deltaTime(), 0.03f, 1e-6f) << "then frames follow the clock again";
  // A fixed frame step (a headless run) keeps its step across a pause.
  e.pause();
  e.resume();
  m.frame(0.03);
  EXPECT_NEAR(e.time().deltaTime(), 0.03f, 1e-6f);
}

TEST(SystemClockTest, TheTickCountIsTimeSinceBoot) {
  double uptime = 0;
  // The first number in this Linux file is the uptime in seconds, hence the factor of 1000 below.
  // The tolerance of 5000 ms allows for the delay between the two readings.
  std::ifstream("/proc/uptime") >> uptime;
  ASSERT_GT(uptime, 0.0);
  const engine::SystemClock clock;  // just made: a count from its creation would be near 0
  EXPECT_NEAR(static_cast<double>(clock.tickCountMs()), uptime * 1000.0, 5000.0);
}

TEST_F(FrameTest, ManualClockDrivesDatesAndTicks) {
  auto& clock = *m.clock;
  const auto start = clock.utcNow();
  clock.setUtcOffset(std::chrono::hours(2));
  clock.advance(1.5);
  clock.advance(-10);  // time never runs back
  // 1.5 seconds are 1500 ms; the step of -10 changed nothing.
  EXPECT_EQ(clock.tickCountMs(), 1500);
  EXPECT_EQ(clock.utcNow() - start, std::chrono::milliseconds(1500));
  EXPECT_EQ(clock.localNow() - clock.utcNow(), std::chrono::hours(2));
  // No frame has run: this value comes straight from the clock, unlike the frame times.
  EXPECT_DOUBLE_EQ(e.time().realtimeSinceStartup(), 1.5);
}

TEST(EngineCurrent, IsTheNewestLiveEngine) {
  EXPECT_EQ(engine::Engine::current(), nullptr);
  {
    ManualEngine outer;
    EXPECT_EQ(engine::Engine::current(), &outer.engine);
    {
      ManualEngine inner;
      EXPECT_EQ(engine::Engine::current(), &inner.engine);
    }
    // Destroying the inner engine makes the outer one current again, not null.
    EXPECT_EQ(engine::Engine::current(), &outer.engine);
  }
  EXPECT_EQ(engine::Engine::current(), nullptr);
}

}  // namespace
