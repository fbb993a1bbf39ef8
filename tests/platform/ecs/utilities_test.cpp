/*
 * Exercises the main-thread dispatcher, the named loggers with their single appender, and the
 * object pool, each against small local state captured by reference. The dispatcher tests queue
 * from a worker thread and join it before looking at the results, so plain vectors need no lock.
 * The logging tests share a fixture that installs an appender collecting into `records` and puts
 * the global appender and level back afterwards. The formatter specialization stands between two
 * anonymous namespaces because a template can't be specialized from inside an unrelated namespace.
 */
#include "platform/ecs/dispatcher.h"
#include "platform/ecs/logging.h"
#include "platform/ecs/object_pool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using ::testing::ElementsAre;

TEST(MainThreadDispatcher, QueueOnTheMainThreadRunsAtOnce) {
  ecs::MainThreadDispatcher d;
  int ran = 0;
  d.Queue([&] { ++ran; });
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(d.pendingCount(), 0u);
}

TEST(MainThreadDispatcher, WorkFromAWorkerRunsOnTheMainThreadInOrderAtRun) {
  ecs::MainThreadDispatcher d;
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i)
      d.Queue([&, i] {
        // `i` is captured by value, as the loop variable is gone by the time Run calls the action.
        order.push_back(i);
        threads.push_back(std::this_thread::get_id());
      });
    d.Run();  // off the main thread: nothing
  });
  worker.join();
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(d.pendingCount(), 100u);
  d.Run();
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
  for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_EQ(d.pendingCount(), 0u);
}

TEST(MainThreadDispatcher, ActionsQueuedDuringRunWaitForTheNextRun) {
  ecs::MainThreadDispatcher d;
  std::vector<std::string> log;
  std::thread worker([&] {
    d.Queue([&] {
      log.push_back("first");
      // Queue on the main thread would run the action at once, so a second thread is needed to
      // leave one pending. Joining it here means "late" is queued while Run is still busy, and
      // that Run can't hold a lock Queue needs while it calls an action.
      std::thread late([&] { d.Queue([&] { log.push_back("late"); }); });
      late.join();
    });
  });
  worker.join();
  d.Run();
  EXPECT_THAT(log, ElementsAre("first"));
  d.Run();
  EXPECT_THAT(log, ElementsAre("first", "late"));
}

TEST(MainThreadDispatcher, AThrowingActionDoesNotCostTheRest) {
  ecs::MainThreadDispatcher d;
  std::vector<int> ran;
  std::thread worker([&] {
    d.Queue([&] { ran.push_back(1); });
    d.Queue([] { throw std::runtime_error("boom"); });
    d.Queue([&] { ran.push_back(3); });
  });
  worker.join();
  // The exception reaches Run's caller only after action 3 has run, and the thrower isn't kept for
  // another try.
  EXPECT_THROW(d.Run(), std::runtime_error);
  EXPECT_THAT(ran, ElementsAre(1, 3));
  EXPECT_EQ(d.pendingCount(), 0u);
}

TEST(MainThreadDispatcher, MainThreadMayBeGiven) {
  std::thread::id other;
  std::thread t([&] { other = std::this_thread::get_id(); });
  t.join();
  // `other` belongs to a finished thread, and can't equal this thread's id because both were alive
  // together.
  ecs::MainThreadDispatcher d(other);
  int ran = 0;
  d.Queue([&] { ++ran; });  // this thread is not the main thread now
  EXPECT_EQ(ran, 0);
  d.Run();
  EXPECT_EQ(ran, 0);
}

struct Recorded {
  std::string logger;
  ecs::LogLevel level;
  std::string message;
};

class LoggingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ecs::SetLogAppender([this](const ecs::Logger& l, ecs::LogLevel level, const std::string& m) {
      records.push_back({l.name(), level, m});
    });
  }
  void TearDown() override {
    ecs::ResetLogAppender();
    // The level is shared by all tests in the process: left at Warn, it would drop the Debug line
    // another test expects.
    ecs::SetGlobalLogLevel(ecs::LogLevel::On);
  }
  std::vector<Recorded> records;
};

struct CountsFormatting {
  int* count;
};

}  // namespace

template <>
struct fmt::formatter<CountsFormatting> : fmt::formatter<int> {
  auto format(const CountsFormatting& c, format_context& ctx) const {
    // Counted before printing, so the first formatting gives 1. The pointer lets a const method
    // change the test's counter.
    ++*c.count;
    return fmt::formatter<int>::format(*c.count, ctx);
  }
};

namespace {

TEST_F(LoggingTest, NamedLoggersWriteThroughTheOneAppender) {
  ecs::Logger& a = ecs::GetLogger("TrackingService");
  EXPECT_EQ(&ecs::GetLogger("TrackingService"), &a);
  a.Warn("tracker failed");
  ecs::GetLogger("AdService").Debug("shown");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].logger, "TrackingService");
  EXPECT_EQ(records[0].level, ecs::LogLevel::Warn);
  EXPECT_EQ(records[0].message, "tracker failed");
  EXPECT_EQ(records[1].logger, "AdService");
  EXPECT_EQ(records[1].level, ecs::LogLevel::Debug);
}

TEST_F(LoggingTest, LevelsBelowTheThresholdAreDroppedWithoutFormatting) {
  ecs::Logger& log = ecs::GetLogger("LevelTest");
  ecs::SetGlobalLogLevel(ecs::LogLevel::Warn);
  int formatted = 0;
  log.Debugf("value {}", CountsFormatting{&formatted});
  log.Info("dropped");
  // Had the dropped Debugf been formatted, this message would read "value 2".
  log.Errorf("value {}", CountsFormatting{&formatted});
  EXPECT_EQ(formatted, 1);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message, "value 1");
  log.level(ecs::LogLevel::Off);
  log.Fatal("dropped too");
  EXPECT_EQ(records.size(), 1u);
}

TEST_F(LoggingTest, AnAppenderMayItselfLog) {
  ecs::SetLogAppender([this](const ecs::Logger& l, ecs::LogLevel level, const std::string& m) {
    records.push_back({l.name(), level, m});
    // The name check ends the recursion: Source's line causes one Echo line, which causes none.
    if (l.name() != "Echo") ecs::GetLogger("Echo").Info("echo of " + m);
  });
  ecs::GetLogger("Source").Warn("hello");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].logger, "Echo");
  EXPECT_EQ(records[1].message, "echo of hello");
}

TEST(LogFormat, LevelInBracketsPaddedThenNameAndMessage) {
  ecs::Logger& log = ecs::GetLogger("ResourcesAssetCache");
  // The bracketed level fills eight columns: "[WARN]" takes two spaces, "[DEBUG]" one.
  EXPECT_EQ(ecs::FormatLogMessage(log, ecs::LogLevel::Warn, "missing"), "[WARN]  ResourcesAssetCache: missing");
  EXPECT_EQ(ecs::FormatLogMessage(log, ecs::LogLevel::Debug, "x"), "[DEBUG] ResourcesAssetCache: x");
  EXPECT_EQ(ecs::FormatLogMessage(log, ecs::LogLevel::Info, "x"), "[INFO]  ResourcesAssetCache: x");
}

TEST(ObjectPool, HandsOutTheLastPushedAndMakesNewOnlyWhenEmpty) {
  int made = 0;
  std::vector<int> resets;
  // New objects count up from 100, so they can't be mistaken for the pushed single digits.
  ecs::ObjectPool<int> pool([&] { return 100 + made++; }, [&](int& v) { resets.push_back(v); });
  EXPECT_EQ(pool.Get(), 100);
  EXPECT_EQ(pool.Get(), 101);
  pool.Push(7);
  pool.Push(8);
  EXPECT_THAT(resets, ElementsAre(7, 8));
  EXPECT_EQ(pool.count(), 2);
  EXPECT_EQ(pool.Get(), 8);
  pool.Push(9);
  // With 8 handed out, 7 and 9 remain, and Drain returns the newest first.
  EXPECT_THAT(pool.Drain(), ElementsAre(9, 7));
  EXPECT_EQ(pool.count(), 0);
  EXPECT_EQ(pool.Get(), 102);
}

}  // namespace
