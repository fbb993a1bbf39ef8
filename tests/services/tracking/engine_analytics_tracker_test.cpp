// The engine-analytics tracker over its sandbox: one row per operation with the custom or
// standard level event, its data in order with their kinds, and the silent operations.
#include "services/tracking/engine_analytics_tracker.h"

#include "frame/facades/config_fakes.h"
#include "tracker_fixture.h"

#include <stdexcept>

namespace tracking_test {
namespace {

// Each row gets its own fixture and tracker. Row pairs a call with a list of expected lines rather
// than a single one, so the same table can hold operations that send one event, several events or
// none.
class EngineAnalyticsTrackerTest : public TrackerFixture, public ::testing::WithParamInterface<Row> {
 protected:
  // The two advert show events report "theme:t=Test", which comes from this configuration and not
  // from an argument. It must be in place before the call, since both operations throw without a
  // theme.
  void SetUp() override { contexts().config().ReplaceThemeConfig(std::make_shared<facade_test::FakeTheme>()); }
  // Gives each recorded event as name(key:kind=value, ...). In the rows i marks an integer, b a
  // boolean and t text, so sending a number as text fails even when the digits match.
  std::vector<std::string> Sent() const { return Lines(sdk::streams::kEngineAnalytics); }
  EngineAnalyticsTracker tracker;
};

TEST_P(EngineAnalyticsTrackerTest, OperationSendsItsEvent) {
  GetParam().call(tracker);
  // Compares the whole list, so order and count matter, and an empty expected list demands that
  // nothing was sent.
  EXPECT_EQ(Sent(), GetParam().lines);
}

// The third decimal makes rounding visible: LevelComplete must send 83.456 as the text 83.46. In
// the same event reused stays a boolean, written false, while skipped and hint are text, written
// False and True.
const auto analyticsMeta = Meta(2, 83.456f, 1, false, true);

// Retry, fail and skip are handed the same record as complete, yet their events carry just the two
// level numbers and the reused flag; a duration or fail count turning up there breaks the row. The
// last row runs a list of operations by method name through Calls and expects no output from the
// whole group, so an operation that starts sending must leave that list and get a row of its own.
INSTANTIATE_TEST_SUITE_P(
    AllOperations, EngineAnalyticsTrackerTest,
    ::testing::Values(
        Row{"CompleteAllLevels",
            [](ITracker& tracker) { tracker.TrackCompleteAllLevels(99, true); },
            {"level_all_complete(level:i=99, reused:b=true)"}},
        Row{"LevelStart",
            [](ITracker& tracker) { tracker.TrackLevelStart(4, 5, false); },
            {"level_start(level_index:i=4, shown_level:i=5, reused:b=false)"}},
        Row{"LevelComplete",
            [](ITracker& tracker) { tracker.TrackLevelComplete(4, 5, false, analyticsMeta); },
            {"level_complete(level_index:i=4, shown_level:i=5, reused:b=false, duration:t=83.46, fails:t=2, "
             "retries:t=1, skipped:t=False, hint:t=True)"}},
        Row{"RetryIsAQuit",
            [](ITracker& tracker) { tracker.TrackLevelRetry(4, 5, false, analyticsMeta); },
            {"level_quit(level_index:i=4, shown_level:i=5, reused:b=false)"}},
        Row{"LevelFail",
            [](ITracker& tracker) { tracker.TrackLevelFail(4, 5, true, analyticsMeta); },
            {"level_fail(level_index:i=4, shown_level:i=5, reused:b=true)"}},
        Row{"LevelHint",
            [](ITracker& tracker) { tracker.TrackLevelHint(4, 5, false); },
            {"level_hint(level:i=4, shown_level:i=5, reused:b=false)"}},
        Row{"LevelSkip",
            [](ITracker& tracker) { tracker.TrackLevelSkip(4, 5, false, analyticsMeta); },
            {"level_skip(level_index:i=4, shown_level:i=5, reused:b=false)"}},
        Row{"InterstitialShow",
            [](ITracker& tracker) { tracker.TrackInterstitialShow("tracker", 1, "F", 0.1, "US", "N", "u"); },
            {"interstitial_show(theme:t=Test)"}},
        Row{"InterstitialFail",
            [](ITracker& tracker) { tracker.TrackInterstitialFail("tracker", "-5001", "F"); },
            {"interstitial_fail(error:t=-5001)"}},
        Row{"RewardedVideoShow",
            [](ITracker& tracker) { tracker.TrackRewardedVideoShow("tracker", "F"); },
            {"rewarded_video_show(theme:t=Test)"}},
        Row{"RewardedVideoFail",
            [](ITracker& tracker) { tracker.TrackRewardedVideoFail("tracker", "-1", "F"); },
            {"rewarded_video_fail(error:t=-1)"}},
        Row{"Rate", [](ITracker& tracker) { tracker.TrackRate(); }, {"rate()"}},
        Row{"DeeplinkOpen", [](ITracker& tracker) { tracker.TrackDeeplinkOpen("abc"); }, {"deeplink_open(id:t=abc)"}},
        Row{"NotificationOpen",
            [](ITracker& tracker) { tracker.TrackNotificationOpen("m1"); },
            {"notification_open(id:t=m1)"}},
        Row{"NotificationPermissionWithoutData",
            [](ITracker& tracker) {
              // Two calls with opposite answers must give two identical events without data, which
              // shows that the granted flag is not forwarded. One call could not tell a dropped
              // flag from one sent just for the other answer.
              tracker.TrackNotificationPermission(true);
              tracker.TrackNotificationPermission(false);
            },
            {"notification_permission()", "notification_permission()"}},
        Row{"SessionStart", [](ITracker& tracker) { tracker.TrackSessionStart(); }, {"session_start()"}},
        Row{"SessionEnd", [](ITracker& tracker) { tracker.TrackSessionEnd(42); }, {"session_end(duration:i=42)"}},
        Row{"Xpromo", [](ITracker& tracker) { tracker.TrackXpromo(Entry("Other")); }, {"xpromo(xpromo:t=Other)"}},
        Row{"EverythingElseSendsNothing",
            Calls({"TrackCurrencyReceived",
                   "TrackSkinUnlocked",
                   "TrackSkinSelected",
                   "TrackSkinSelectorButton",
                   "TrackInstagramSkin",
                   "TrackInterstitials10",
                   "TrackInterstitial25",
                   "TrackInterstitial50",
                   "TrackInterstitial75",
                   "TrackInterstitials100",
                   "TrackInterstitialClick",
                   "TrackBannerClick",
                   "TrackRewardedVideoComplete",
                   "TrackRewardedVideoClick",
                   "TrackConsentAlertConfig",
                   "TrackPreConsentAlertShow",
                   "TrackPreConsentAlertOk",
                   "TrackPreConsentAlertCancel",
                   "TrackPreConsentAlertLater",
                   "TrackConsentAlertShow",
                   "TrackConsentAlertOk",
                   "TrackConsentAlertCancel",
                   "TrackGdprOptOut",
                   "TrackScreen",
                   "TrackTrackingAuthorizationStatus",
                   "TrackConversionValue",
                   "TrackLtv",
                   "TrackNetworkStatus",
                   "TrackSafeArea",
                   "TrackButtonClicked",
                   "TrackBoosterUse",
                   "TrackBoosterCollect",
                   "TrackTutorialComplete"}),
            {}}),
    [](const ::testing::TestParamInfo<Row>& testInfo) { return testInfo.param.name; });

// Has no SetUp, so no theme is configured here. The fixture above installs one before each of its
// tests and therefore cannot reach this failure.
class EngineAnalyticsFailureTest : public TrackerFixture {
 protected:
  EngineAnalyticsTracker tracker;
};

TEST_F(EngineAnalyticsFailureTest, AdvertShowsWithoutAThemeFailBeforeSending) {
  // The same call with a theme is the InterstitialShow row, which sends its event, so what differs
  // here is the missing theme.
  EXPECT_THROW(tracker.TrackInterstitialShow("t", 1, "F", 0.1, "US", "N", "u"), std::runtime_error);
  EXPECT_THROW(tracker.TrackRewardedVideoShow("t", "F"), std::runtime_error);
  // Checked after both calls, so one look covers them: the theme has to be read before the event
  // goes out, or a half-finished send would show up here.
  EXPECT_TRUE(Lines(sdk::streams::kEngineAnalytics).empty());
}

}  // namespace
}  // namespace tracking_test
