// The attribution tracker over its sandbox: the nine operations that send an event with the
// token of their configuration field and their callback parameters in order, the others
// that send nothing, the half-to-even duration and the optional session values.
#include "services/tracking/adjust_tracker.h"

#include "frame/config/service_config_asset.h"
#include "frame/core/time_service.h"
#include "support/manual_time.h"
#include "tracker_fixture.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <stdexcept>

namespace tracking_test {
namespace {

// Each field gets a token of its own, so the start of a recorded line shows which field the
// tracker read. Eight tokens serve nine sending operations because both ad clicks use
// adjustAdClicked.
std::shared_ptr<IServiceConfig> Tokens() {
  auto config = std::make_shared<ServiceConfigAsset>();
  from_json(nlohmann::json{{"adjustLevelComplete", "tok-level"},
                           {"adjustSkinUnlocked", "tok-unlock"},
                           {"adjustSkinSelected", "tok-select"},
                           {"adjustAdClicked", "tok-click"},
                           {"adjustDeeplinkOpen", "tok-link"},
                           {"adjustNotificationOpen", "tok-note"},
                           {"adjustNotificationPermission", "tok-perm"},
                           {"adjustConversionValue", "tok-ltv"}},
            *config);
  return config;
}

// TrackerFixture already brings the GoogleTest base class, so only the parameter interface is
// added; TestWithParam would bring in a second one.
class AdjustTrackerTest : public TrackerFixture, public ::testing::WithParamInterface<Row> {
 protected:
  // TrackConversionValue reports this flag as pre_att_user and throws when it is missing, as the
  // last test in this file shows. The tracker member is built before SetUp runs, so the flag has
  // to be read at the call and not in the constructor.
  void SetUp() override { app().ReplacePreAttUser(false); }
  std::vector<std::string> Sent() const { return Lines(sdk::streams::kAttribution); }
  AdjustTracker tracker{Tokens()};
};

// The whole list is compared, so an extra event, a missing one, or a parameter renamed or out of
// order fails the row. A row with an empty list demands silence.
TEST_P(AdjustTrackerTest, OperationSendsItsEvent) {
  GetParam().call(tracker);
  EXPECT_EQ(Sent(), GetParam().lines);
}

// The three level rows pin the rounding of the duration: 12.5 goes down to 12 and 13.5 up to 14,
// each to the even neighbour, while 83.6 goes to the nearest, 84. Rounding halves up would give 13
// for the first, and cutting off the fraction would give 13 for the second and 83 for the third.
// Booleans are sent as True and False. The row names become test names through the lambda at the
// end, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    AllOperations, AdjustTrackerTest,
    ::testing::Values(
        Row{"LevelComplete",
            [](ITracker& tracker) { tracker.TrackLevelComplete(4, 5, true, Meta(2, 12.5f, 1, false, true)); },
            {"tok-level(level:t=4, shown_level:t=5, reused:t=True, duration:t=12, fails:t=2, retries:t=1, "
             "skipped:t=False, hint:t=True)"}},
        Row{"LevelCompleteHalfUp",
            [](ITracker& tracker) { tracker.TrackLevelComplete(4, 5, false, Meta(0, 13.5f, 0, true, false)); },
            {"tok-level(level:t=4, shown_level:t=5, reused:t=False, duration:t=14, fails:t=0, retries:t=0, "
             "skipped:t=True, hint:t=False)"}},
        Row{"LevelCompleteNearest",
            [](ITracker& tracker) { tracker.TrackLevelComplete(1, 1, false, Meta(0, 83.6f, 0, false, false)); },
            {"tok-level(level:t=1, shown_level:t=1, reused:t=False, duration:t=84, fails:t=0, retries:t=0, "
             "skipped:t=False, hint:t=False)"}},
        Row{"SkinUnlocked",
            [](ITracker& tracker) { tracker.TrackSkinUnlocked("Block", "b2", 3); },
            {"tok-unlock(id:t=Block_b2, skinType:t=Block, skinId:t=b2, level:t=3)"}},
        Row{"SkinSelected",
            [](ITracker& tracker) { tracker.TrackSkinSelected("Block", "b4", 6); },
            {"tok-select(id:t=Block_b4, skinType:t=Block, skinId:t=b4, level:t=6)"}},
        Row{"AdClicksShareOneToken",
            [](ITracker& tracker) {
              // The second argument, "F" here and "G" below, doesn't appear in the expected lines:
              // this tracker drops it. As the token is shared, ad_type is what tells the two
              // clicks apart.
              tracker.TrackInterstitialClick("menu", "F");
              tracker.TrackRewardedVideoClick("hint", "G");
            },
            {"tok-click(ad_type:t=interstitial, ad_location:t=menu)",
             "tok-click(ad_type:t=rewarded, ad_location:t=hint)"}},
        Row{"DeeplinkOpen", [](ITracker& tracker) { tracker.TrackDeeplinkOpen("abc"); }, {"tok-link(id:t=abc)"}},
        Row{"NotificationOpen", [](ITracker& tracker) { tracker.TrackNotificationOpen("m1"); }, {"tok-note(id:t=m1)"}},
        Row{"NotificationPermission",
            [](ITracker& tracker) { tracker.TrackNotificationPermission(false); },
            {"tok-perm(granted:t=False)"}},
        Row{"ConversionValue",
            [](ITracker& tracker) {
              // The two calls differ only in the bool, yet the same line is expected twice. The
              // flag neither holds the event back nor shows up among its parameters.
              tracker.TrackConversionValue(Prediction(), true, 60, "DE", "v2");
              tracker.TrackConversionValue(Prediction(), false, 60, "DE", "v2");
            },
            {"tok-ltv(seconds_since_install:t=60, predicted_ltv:t=0.25, conversion_value:t=7, segment:t=whale, "
             "pre_att_user:t=False, country_id:t=DE, api_version:t=v2)",
             "tok-ltv(seconds_since_install:t=60, predicted_ltv:t=0.25, conversion_value:t=7, segment:t=whale, "
             "pre_att_user:t=False, country_id:t=DE, api_version:t=v2)"}},
        Row{"EverythingElseSendsNothing",
            Calls({"TrackCurrencyReceived",
                   "TrackCompleteAllLevels",
                   "TrackLevelStart",
                   "TrackLevelRetry",
                   "TrackLevelFail",
                   "TrackLevelHint",
                   "TrackLevelSkip",
                   "TrackSkinSelectorButton",
                   "TrackInstagramSkin",
                   "TrackInterstitials10",
                   "TrackInterstitial25",
                   "TrackInterstitial50",
                   "TrackInterstitial75",
                   "TrackInterstitials100",
                   "TrackInterstitialShow",
                   "TrackInterstitialFail",
                   "TrackBannerClick",
                   "TrackRewardedVideoShow",
                   "TrackRewardedVideoComplete",
                   "TrackRewardedVideoFail",
                   "TrackRate",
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
                   "TrackLtv",
                   "TrackNetworkStatus",
                   "TrackSafeArea",
                   "TrackSessionStart",
                   "TrackSessionEnd",
                   "TrackButtonClicked",
                   "TrackXpromo",
                   "TrackBoosterUse",
                   "TrackBoosterCollect",
                   "TrackTutorialComplete"}),
            {}}),
    [](const ::testing::TestParamInfo<Row>& testInfo) { return testInfo.param.name; });

// Adds no values of its own to the app's context, so each test decides which ones are present. The
// suite above relies on the opposite case: its level lines end at hint because no session values
// are set there.
class AdjustSessionValuesTest : public TrackerFixture {
 protected:
  // The time service is a static shared by the whole process. Resetting it in the destructor keeps
  // the manual clock from reaching later tests, even when an assertion ends the test early.
  ~AdjustSessionValuesTest() override { TimeService::Instance.reset(); }
  std::vector<std::string> Sent() const { return Lines(sdk::streams::kAttribution); }
};

TEST_F(AdjustSessionValuesTest, LevelCompleteAddsTheSessionValuesThatArePresent) {
  const DateTime start = std::chrono::sys_days{std::chrono::year{2025} / 3 / 1};
  // The clock stands 95.9 seconds after the session's start, and 95 is expected below. The session
  // length is therefore cut to whole seconds, unlike the level's duration, which is rounded and
  // would give 96.
  TimeService::Instance = std::make_shared<TimeService>(
      std::make_shared<test_support::ManualTime>(start + std::chrono::milliseconds(95900)));
  app().ReplaceSessionStart(start);
  app().ReplaceTotalSessions(3);
  app().ReplaceTotalRewardedVideos(2);
  AdjustTracker tracker(Tokens());
  tracker.TrackLevelComplete(1, 1, false, Meta(0, 1.f, 0, false, false));
  // This has to be fatal, since the next check reads the first element.
  ASSERT_EQ(Sent().size(), 1u);
  // The searched text runs from hint to the closing parenthesis, so it also proves that the three
  // session values come last, in this order, with nothing after them. The rewarded-video total is
  // sent as total_rewarded_inters.
  EXPECT_NE(Sent()[0].find("hint:t=False, current_session_length:t=95, total_sessions:t=3, total_rewarded_inters:t=2)"),
            std::string::npos)
      << Sent()[0];
}

TEST_F(AdjustSessionValuesTest, WithoutConfigurationOrRecordNothingIsSent) {
  // The constructor accepts a missing configuration; the error comes only with the first operation
  // that needs a token.
  AdjustTracker unconfigured(nullptr);
  EXPECT_THROW(unconfigured.TrackDeeplinkOpen("x"), std::runtime_error);
  AdjustTracker tracker(Tokens());
  // Here the configuration is present but the level's record is null.
  EXPECT_THROW(tracker.TrackLevelComplete(1, 1, false, nullptr), std::runtime_error);
  // The same kind of call succeeds in the suite above, where SetUp supplies the pre_att_user flag;
  // this fixture leaves it unset.
  EXPECT_THROW(tracker.TrackConversionValue(Prediction(), true, 1, "DE", "v"), std::runtime_error);
  // Each failure must come before anything is handed to the SDK, so no half-filled event is left
  // in the stream.
  EXPECT_TRUE(Sent().empty());
}

}  // namespace
}  // namespace tracking_test
