// The controller driven by the engine: frames, pause and resume, the main-thread queue and
// the back key.
#include "frame/core/app_controller.h"

#include "frame/core/time_service.h"
#include "frame/frame_rows.h"
#include "platform/ecs/dispatcher.h"
#include "platform/engine/engine.h"
#include "tests/frame/core/app_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace {

using frame_test::Journal;
using frame_test::Record;
using frame_test::RecordingRow;

// Drives an AppController through a real engine on a manual clock, so time moves only when a test
// advances it. A test prepares the rows, passes them to Start, then calls Frame, pause, resume or
// quit and checks the journal, a recording row or the shared app context. Rows must be set before
// Start, because creation already builds the list from them. The shared contexts and
// TimeService::Instance outlive a single test, so the fixture clears them.
class AppControllerTest : public ::testing::Test {
 protected:
  AppControllerTest() {
    Contexts::sharedInstance(nullptr);
    engineOptions.clock = clock;
    engine = std::make_unique<engine::Engine>(engineOptions);
  }
  ~AppControllerTest() override {
    // The engine goes first, by hand: journal is declared after it and would otherwise be
    // destroyed earlier, while recording rows still hold a reference to it.
    engine.reset();
    TimeService::Instance.reset();
    Contexts::sharedInstance(nullptr);
  }

  AppController& Start(AppSystemsRows rows) {
    AppController& controller = AppController::Create(*engine, std::move(rows));
    return controller;
  }
  void Frame() {
    // The clock moves before the frame, so the frame sees a step of a sixtieth of a second.
    clock->advance(1.0 / 60);
    engine->frame();
  }
  AppContext& app() { return Contexts::sharedInstance().app(); }

  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  engine::EngineOptions engineOptions;
  std::unique_ptr<engine::Engine> engine;
  Journal journal;
};

TEST_F(AppControllerTest, CreationBuildsTheListAndFramesRunIt) {
  AppSystemsRows rows = FrameRows();
  std::shared_ptr<RecordingRow> probe;
  // The builder writes through &probe when the row is built, so probe stays null until Start and
  // has to live at least that long.
  Record(rows, "TapticFeedbackSystem", journal, &probe);
  AppController& controller = Start(std::move(rows));

  EXPECT_TRUE(controller.sceneObject().survivesSceneLoads());
  ASSERT_TRUE(app().hasAppSystems());
  EXPECT_EQ(app().appSystems().value, controller.appSystems());
  EXPECT_TRUE(journal.Phase("Initialize").empty());  // nothing before the first frame

  // The first frame adds Initialize, Execute and Cleanup, the second only Execute and Cleanup.
  // With the Construct line from Start that makes the six lines below.
  Frame();
  Frame();
  EXPECT_EQ(journal.lines,
            (std::vector<std::string>{"TapticFeedbackSystem.Construct", "TapticFeedbackSystem.Initialize",
                                      "TapticFeedbackSystem.Execute", "TapticFeedbackSystem.Cleanup",
                                      "TapticFeedbackSystem.Execute", "TapticFeedbackSystem.Cleanup"}));
  engine->quit();
  EXPECT_EQ(journal.Phase("TearDown").size(), 1u);
}

TEST_F(AppControllerTest, PauseRunsExactlyOneExtraFrameAndResumeNone) {
  AppSystemsRows rows = FrameRows();
  std::shared_ptr<RecordingRow> probe;
  Record(rows, "TapticFeedbackSystem", journal, &probe);
  Start(std::move(rows));
  Frame();
  ASSERT_EQ(journal.Phase("Execute").size(), 1u);

  // No Frame call follows, so the step from 1 to 2 in Execute and Cleanup comes from pause itself.
  engine->pause();
  EXPECT_EQ(journal.Phase("Execute").size(), 2u);
  EXPECT_EQ(journal.Phase("Cleanup").size(), 2u);
  EXPECT_TRUE(app().isAppPaused());
  EXPECT_EQ(probe->pausedAtExecute.back(), true);  // the flag is set before the extra frame

  Frame();  // the engine runs no frames in the background
  engine->resume();
  // Still 2: neither the Frame call while paused nor resume ran the list.
  EXPECT_EQ(journal.Phase("Execute").size(), 2u);
  EXPECT_EQ(journal.Phase("Cleanup").size(), 2u);
  EXPECT_FALSE(app().isAppPaused());

  Frame();
  EXPECT_EQ(journal.Phase("Execute").size(), 3u);
  EXPECT_EQ(probe->pausedAtExecute.back(), false);
}

TEST_F(AppControllerTest, APauseBeforeTheFirstFrameRunsNothingUninitialised) {
  AppSystemsRows rows = FrameRows();
  Record(rows, "TapticFeedbackSystem", journal);
  Start(std::move(rows));
  // The extra frame of a pause would reach systems that were never initialised. It is left out
  // here, so the journal shows one Execute, after Initialize, though the paused flag is still set.
  engine->pause();
  EXPECT_TRUE(app().isAppPaused());
  engine->resume();
  Frame();
  EXPECT_EQ(journal.lines,
            (std::vector<std::string>{"TapticFeedbackSystem.Construct", "TapticFeedbackSystem.Initialize",
                                      "TapticFeedbackSystem.Execute", "TapticFeedbackSystem.Cleanup"}));
}

TEST_F(AppControllerTest, AListThatFailsToBuildLeavesAnInertController) {
  AppSystemsRows rows = FrameRows();
  rows.Set("AdsFeature", [](const AppSystemsEnvironment&) -> std::shared_ptr<ecs::ISystem> {
    throw std::runtime_error("ad SDK configuration missing");
  });
  AppController& controller = Start(std::move(rows));  // the engine logs the failure of awake
  // Create returns a controller even though the build threw, but its list pointer is empty. The
  // calls that follow show that frames, pause, resume and quit cope with that.
  EXPECT_FALSE(controller.appSystems());
  Frame();
  engine->pause();
  engine->resume();
  Frame();
  engine->quit();
  EXPECT_TRUE(engine->hasQuit());
}

TEST_F(AppControllerTest, WorkerActionsQueuedAroundAPauseRunOnTheFirstFrameAfterResume) {
  Start(FrameRows());
  Frame();
  ASSERT_TRUE(app().hasMainThreadDispatcher());
  std::shared_ptr<ecs::MainThreadDispatcher> dispatcher = app().mainThreadDispatcher().Value;

  std::vector<std::string> ran;
  // One action queued just before the pause, one while paused, both from a worker thread.
  std::thread([&] { dispatcher->Queue([&] { ran.push_back("before pause"); }); }).join();
  engine->pause();  // its extra frame runs with AppPaused set: the queue waits
  // Joining at once means Queue has returned before the main thread goes on. The action itself
  // runs later on the main thread, so ran needs no lock.
  std::thread([&] { dispatcher->Queue([&] { ran.push_back("while paused"); }); }).join();
  EXPECT_TRUE(ran.empty());
  engine->resume();
  // Resuming does not drain the queue by itself; the next frame does, in the order of queueing.
  EXPECT_TRUE(ran.empty());
  Frame();
  EXPECT_EQ(ran, (std::vector<std::string>{"before pause", "while paused"}));

  // From the main thread an action runs inside Queue.
  dispatcher->Queue([&] { ran.push_back("main thread"); });
  // No frame lies between Queue and this check, so the action cannot have waited for one.
  EXPECT_EQ(ran.back(), "main thread");
}

TEST_F(AppControllerTest, AThrowingQueuedActionDoesNotCostTheFrame) {
  AppSystemsRows rows = FrameRows();
  std::shared_ptr<RecordingRow> probe;
  Record(rows, "TapticFeedbackSystem", journal, &probe);  // a row after the queue
  Start(std::move(rows));
  Frame();
  auto dispatcher = app().mainThreadDispatcher().Value;
  int after = 0;
  std::thread([&] {
    // Both actions wait for the same frame. The first throws, yet the second still runs, and the
    // recording row behind the queue gets its second Execute.
    dispatcher->Queue([] { throw std::runtime_error("sdk callback failed"); });
    dispatcher->Queue([&] { ++after; });
  }).join();
  Frame();
  EXPECT_EQ(after, 1);
  EXPECT_EQ(journal.Phase("Execute").size(), 2u);
}

TEST_F(AppControllerTest, BackKeyInvokesOnlyTheLastAction) {
  Start(FrameRows());
  Frame();
  ASSERT_TRUE(app().hasGoBackActions());
  int first = 0, second = 0;
  // A reference to the list held in the context, so what is pushed or erased here is what the next
  // frame sees.
  auto& actions = *app().goBackActions().Value;
  EXPECT_TRUE(actions.empty());

  engine->input().feedKeyPress(engine::kBackKey);
  Frame();  // an empty list: nothing happens

  // Both actions are named "Close", so the owner's address tells them apart. The callback takes no
  // part in the comparison: the erase below passes an empty one and still finds its entry.
  actions.push_back(Action(&first, "Close", [&] { ++first; }));
  actions.push_back(Action(&second, "Close", [&] { ++second; }));
  // The key fed before the previous frame does not carry over: it met an empty list and is gone.
  Frame();  // no key
  EXPECT_EQ(second, 0);
  engine->input().feedKeyPress(engine::kBackKey);
  Frame();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  // Running an action leaves it in the list, so a second press takes second from 1 to 2.
  engine->input().feedKeyPress(engine::kBackKey);
  Frame();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 2);

  // The owner of the last action removes it by identity; the first one is last again.
  std::erase(actions, Action(&second, "Close", {}));
  engine->input().feedKeyPress(engine::kBackKey);
  Frame();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
}

TEST_F(AppControllerTest, AnActionThatRemovesItselfIsSafe) {
  Start(FrameRows());
  Frame();
  auto list = app().goBackActions().Value;
  int closed = 0;
  // The callback erases its own entry during the call, so the list element it was started from is
  // gone before it returns. Whoever runs the action must not touch that element afterwards.
  list->push_back(Action(&closed, "Close", [&] {
    ++closed;
    std::erase(*list, Action(&closed, "Close", {}));
  }));
  engine->input().feedKeyPress(engine::kBackKey);
  Frame();
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(list->empty());
}

TEST_F(AppControllerTest, QuitTearsDownOnceAndRemovesTheDispatcher) {
  AppSystemsRows rows = FrameRows();
  Record(rows, "TapticFeedbackSystem", journal);
  Start(std::move(rows));
  Frame();
  engine->quit();
  EXPECT_EQ(journal.Phase("TearDown").size(), 1u);
  EXPECT_FALSE(app().hasMainThreadDispatcher());
  // A second quit adds no line: the count stays at 1.
  engine->quit();
  EXPECT_EQ(journal.Phase("TearDown").size(), 1u);
}

TEST_F(AppControllerTest, LowMemoryUnloadsWhatNobodyHolds) {
  std::string pattern = (std::filesystem::temp_directory_path() / "twinspot-assets-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path root = pattern;
  std::ofstream(root / "held.txt") << "kept";
  std::ofstream(root / "dropped.txt") << "gone";
  // The root has to be set before the loads below, which look up both names in it.
  engine->resources().setAssetsRoot(root);
  Start(FrameRows());
  Frame();

  // This pointer is the only difference between the two assets. The result of loading "dropped" is
  // a temporary that ends with its ASSERT statement, so nothing here holds that asset when memory
  // runs low.
  auto held = engine->resources().load<engine::TextAsset>("held");
  ASSERT_TRUE(held);
  ASSERT_TRUE(engine->resources().load<engine::TextAsset>("dropped"));
  engine->lowMemory();
  EXPECT_TRUE(engine->resources().isLoaded<engine::TextAsset>("held"));
  EXPECT_FALSE(engine->resources().isLoaded<engine::TextAsset>("dropped"));
  std::filesystem::remove_all(root);
}

}  // namespace
