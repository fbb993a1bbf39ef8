// Sessions and the install date on the real app wiring, driven by a manual clock through the
// engine's frames, pauses and resumes, with a settings store that survives between runs.
#include "frame/core/date_time.h"
#include "frame/core/logging_system.h"
#include "frame/facades/app_harness.h"
#include "frame/session/session_systems.h"
#include "platform/ecs/logging.h"
#include "platform/engine/log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using facade_test::AppHarness;
using namespace std::chrono_literals;

int64_t StoredTickCount(const engine::SettingsStore& store, std::string_view key) {
  return StoredTicks::Parse(store.getString(key, "0")).value_or(-1);
}

class SessionTest : public ::testing::Test {
 protected:
  // Starts a run and lets the start-up services come up (the platform answers the
  // advertising-id request in the next frame).
  void StartRun() {
    harness.Start();
    harness.Frame();
    harness.Frame();
    ASSERT_TRUE(harness.app().areAllServicesInitialized());
    ASSERT_TRUE(harness.app().hasSessionStart());
  }

  AppHarness harness;
  engine::MemorySettingsStore& store = harness.store;
};

TEST_F(SessionTest, TheFirstRunStoresTheInstallDateAndStartsTheFirstSession) {
  harness.Start();
  harness.Frame();
  // Install date and the first-session mark are there from the first frame.
  EXPECT_EQ(harness.app().appInstall().Value,
            DateTimeTicks::FromTicks(DateTimeTicks::ToTicks(harness.clock->utcNow())));
  EXPECT_EQ(StoredTickCount(store, SessionKeys::AppInstall), DateTimeTicks::ToTicks(harness.app().appInstall().Value));
  EXPECT_TRUE(harness.app().isFirstSession());
  EXPECT_TRUE(store.hasKey(SessionKeys::FirstSession));
  EXPECT_EQ(store.getInt(SessionKeys::FirstSession, -1), 0);
  // No session before the start-up services are up.
  EXPECT_FALSE(harness.app().hasSessionStart());
  EXPECT_TRUE(harness.SessionEvents().empty());

  harness.Frame();
  ASSERT_TRUE(harness.app().hasSessionStart());
  EXPECT_EQ(harness.SessionEvents(), std::vector<std::string>{"T:TrackSessionStart()"});
  EXPECT_EQ(harness.app().totalSessions().Value, 1);
  EXPECT_EQ(harness.app().lastSessionStart().Value, DateTimeTicks::FromTicks(0)) << "no earlier session";
  harness.Frame();
  EXPECT_EQ(store.getInt(SessionKeys::TotalSessions, -1), 1);
  EXPECT_EQ(StoredTickCount(store, SessionKeys::LastSession),
            DateTimeTicks::ToTicks(harness.app().sessionStart().Value));
}

TEST_F(SessionTest, APauseEndsTheSessionInWholeSecondsAndTheResumeStartsTheNext) {
  StartRun();
  const DateTime firstStart = harness.app().sessionStart().Value;
  harness.Run(9.9);
  harness.Pause();  // the pause's own frame reports the end at once
  EXPECT_EQ(harness.SessionEvents(), (std::vector<std::string>{"T:TrackSessionStart()", "T:TrackSessionEnd(9)"}));

  harness.clock->advance(300);  // in the background
  harness.Resume();
  EXPECT_EQ(harness.SessionEvents().size(), 2u) << "the new start comes with the first frame after the resume";
  harness.Frame();
  EXPECT_EQ(harness.SessionEvents(),
            (std::vector<std::string>{"T:TrackSessionStart()", "T:TrackSessionEnd(9)", "T:TrackSessionStart()"}));
  EXPECT_FALSE(harness.app().isFirstSession()) << "the first resume ends the first session";
  EXPECT_EQ(harness.app().totalSessions().Value, 2);
  EXPECT_EQ(harness.app().lastSessionStart().Value, firstStart);
  EXPECT_GT(harness.app().sessionStart().Value, firstStart + 300s);
}

TEST_F(SessionTest, PausesWhileAnAdvertShowsAreNeitherEndsNorStarts) {
  StartRun();
  const DateTime start = harness.app().sessionStart().Value;
  harness.Run(5);
  harness.app().isShowingAd(true);
  const float lengthBefore = harness.app().totalSessionLength().Value;
  harness.Pause();
  harness.clock->advance(60);  // the advert's own activity has the foreground
  harness.Resume();
  harness.Frame();
  EXPECT_EQ(harness.SessionEvents(), std::vector<std::string>{"T:TrackSessionStart()"});
  EXPECT_EQ(harness.app().sessionStart().Value, start);
  EXPECT_TRUE(harness.app().isFirstSession());
  // The foreground total did not take the minute in the background.
  EXPECT_LT(harness.app().totalSessionLength().Value - lengthBefore, 1.f);

  harness.app().isShowingAd(false);
  harness.Run(2);
  harness.Pause();
  const int sinceStart =
      static_cast<int>(std::trunc(std::chrono::duration<double>(harness.clock->utcNow() - start).count()));
  EXPECT_GE(sinceStart, 67);
  EXPECT_EQ(harness.SessionEvents().back(), "T:TrackSessionEnd(" + std::to_string(sinceStart) + ")")
      << "measured from the same start, the advert's time included";
  EXPECT_EQ(harness.app().totalSessions().Value, 1);
}

TEST_F(SessionTest, TotalsAreStoredOncePerWholeSecondAndAtTearDown) {
  StartRun();
  std::vector<float> totals;
  std::vector<float> stored;
  for (int i = 0; i < 20; ++i) {
    harness.Frame(0.3);
    totals.push_back(harness.app().totalSessionLength().Value);
    stored.push_back(store.getFloat(SessionKeys::TotalLength, -1.f));
    // While the first session lasts, the first-session total is the overall total.
    EXPECT_EQ(harness.app().totalSessionLengthFirstSession().Value, totals.back());
  }
  // A frame that crossed a whole second is stored by the next frame; nothing else is.
  std::optional<float> expected;
  int writes = 0;
  for (std::size_t k = 1; k < totals.size(); ++k) {
    if (std::trunc(totals[k - 1]) != std::trunc(k >= 2 ? totals[k - 2] : 0.f)) {
      expected = totals[k - 1];
      ++writes;
    }
    if (expected) {
      EXPECT_EQ(stored[k], *expected) << "frame " << k;
    }
  }
  EXPECT_GE(writes, 5);
  EXPECT_LE(writes, 7);  // 6 s of frames: one write per whole second, not one per frame

  const float last = harness.app().totalSessionLength().Value;
  harness.Stop();
  EXPECT_EQ(store.getFloat(SessionKeys::TotalLength, -1.f), last);
  EXPECT_EQ(store.getFloat(SessionKeys::TotalLengthFirstSession, -1.f), last);
}

TEST_F(SessionTest, AfterTheFirstSessionOnlyTheOverallTotalGrows) {
  StartRun();
  harness.Run(3);
  harness.Pause();
  harness.Resume();
  harness.Frame();
  const float firstSession = harness.app().totalSessionLengthFirstSession().Value;
  harness.Run(4);
  EXPECT_EQ(harness.app().totalSessionLengthFirstSession().Value, firstSession);
  EXPECT_GT(harness.app().totalSessionLength().Value, firstSession + 3.5f);
}

TEST_F(SessionTest, ASecondRunContinuesFromWhatTheFirstStored) {
  StartRun();
  const DateTime install = harness.app().appInstall().Value;
  const DateTime firstRunStart = harness.app().sessionStart().Value;
  harness.Run(2);
  const float length = harness.app().totalSessionLength().Value;
  harness.Stop();

  harness.clock->advance(3600);
  harness.journal.clear();
  StartRun();
  EXPECT_FALSE(harness.app().isFirstSession());
  EXPECT_EQ(harness.app().appInstall().Value, install) << "the install date's ticks survive the round trip";
  EXPECT_EQ(harness.app().lastSessionStart().Value, DateTimeTicks::FromTicks(DateTimeTicks::ToTicks(firstRunStart)))
      << "until the first resume, the stored one, to the tick";
  EXPECT_EQ(harness.app().totalSessions().Value, 2);
  EXPECT_GE(harness.app().totalSessionLength().Value, length);
  EXPECT_EQ(harness.SessionEvents(), std::vector<std::string>{"T:TrackSessionStart()"});
}

TEST(StoredTicksTest, ParseTakesWholeDecimalIntegersOnly) {
  struct Case {
    const char* text;
    std::optional<int64_t> expected;
  };
  const std::vector<Case> cases = {
      {"0", 0},
      {"638712864000000000", 638712864000000000},
      {"+42", 42},
      {"-5", -5},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"12x", std::nullopt},
      {"1.5", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(StoredTicks::Parse(c.text), c.expected) << '"' << c.text << '"';
}

TEST(StoredTicksTest, TicksRoundTripThroughTheStore) {
  engine::MemorySettingsStore store;
  // 2025-01-01 00:00:00.1234567 UTC, to the tick.
  const DateTime time = DateTimeTicks::FromTicks(638712864001234567);
  StoredTicks::Write(store, "k", time);
  EXPECT_EQ(store.getString("k"), "638712864001234567");
  EXPECT_EQ(DateTimeTicks::FromTicks(*StoredTicks::Read(store, "k", "Test")), time);
}

// Stored values nothing in the app writes: each is read as absent, with a warning, and the
// app starts anyway.
TEST_F(SessionTest, AStoredTickCountThatDoesNotParseIsTreatedAsAbsent) {
  // As the app does, the named loggers write into the engine log from the start.
  LoggingSystem::Install();
  std::vector<std::string> warnings;
  const auto listener = engine::Log::addListener([&](engine::LogLevel level, std::string_view message) {
    if (level == engine::LogLevel::Warning && message.find("tick count") != std::string_view::npos)
      warnings.emplace_back(message.substr(message.find(']') + 1));
  });
  store.setString(SessionKeys::AppInstall, "yesterday");
  store.setString(SessionKeys::LastSession, "63871286400000000x");
  store.setInt(SessionKeys::FirstSession, 0);
  StartRun();
  engine::Log::removeListener(listener);
  ecs::ResetLogAppender();
  for (auto& w : warnings) w.erase(0, w.find_first_not_of(' '));
  EXPECT_TRUE(harness.app().isAppInitialized());
  const int64_t install = StoredTickCount(store, SessionKeys::AppInstall);
  EXPECT_EQ(install, DateTimeTicks::ToTicks(harness.app().appInstall().Value)) << "now, and stored";
  EXPECT_GT(harness.app().appInstall().Value, harness.clock->utcNow() - 1s);
  EXPECT_EQ(harness.app().lastSessionStart().Value, DateTimeTicks::FromTicks(0));
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "AppInstallUserDataSystem: The stored value of Velmar.App.Install is not a tick count; "
                          "it is treated as absent",
                          "LastSessionUserDataSystem: The stored value of Velmar.Session.LastSession is not a tick "
                          "count; it is treated as absent"}));
}

}  // namespace
