// The social tracker over its sandbox: one row per operation with the app event, its value
// to sum (as the float the SDK takes), its parameters in order with their types, and the
// operations that log nothing.
#include "services/tracking/facebook_tracker.h"

#include "frame/facades/config_fakes.h"
#include "frame/util/invariant_number.h"
#include "tracker_fixture.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace tracking_test {
namespace {

// "name(params) sum=0.1", "sum=-" without a value, " no-params" without a parameter map.
std::vector<std::string> SocialEvents(const std::vector<nlohmann::ordered_json>& lines) {
  // Keeps the recorded order, which the rows rely on: SessionStart expects ActivateApp first and
  // session_start after it.
  std::vector<std::string> out;
  // The lines are const, and operator[] on a const JSON object must not be given a missing key. So
  // each line needs "kind", a call line needs "name", and an event line needs "valueToSum" and
  // "hasParameters".
  for (const auto& line : lines) {
    // ActivateApp is recorded as a call and not as an event, so it has no value or parameters to
    // describe and goes in as the bare name. The name is looked up only once the kind is known to
    // be "call".
    if (line["kind"] == "call" && line["name"] == "ActivateApp") {
      out.push_back("ActivateApp");
      continue;
    }
    // Drops what is left that is not an event, including calls other than ActivateApp, so such a
    // call does not make a row fail.
    if (line["kind"] != "event") continue;
    // JSON hands the value back as a double, and the cast returns it to float before formatting. A
    // float 0.1 widened to double reads 0.10000000149; narrowed again it prints as the 0.1 the
    // rows expect. Null is tested first because get<double>() throws on it, and "-" keeps an
    // absent value apart from a real 0.
    std::string text =
        Describe(line) + " sum=" +
        (line["valueToSum"].is_null() ? std::string("-")
                                      : InvariantNumber::Default(static_cast<float>(line["valueToSum"].get<double>())));
    // An event without a parameter map and one with an empty map would both read "name()"; the
    // suffix separates them. Rate and SkinSelectorButton, for example, must send no map.
    if (!line["hasParameters"].get<bool>()) text += " no-params";
    out.push_back(text);
  }
  return out;
}

class FacebookTrackerTest : public TrackerFixture, public ::testing::WithParamInterface<Row> {
 protected:
  // Supplies the "theme:t=Test" parameter of the two AdImpression rows. FacebookFailureTest leaves
  // it out and gets exceptions from the same operations.
  void SetUp() override { contexts().config().ReplaceThemeConfig(std::make_shared<facade_test::FakeTheme>()); }
  FacebookTracker tracker;
};

TEST_P(FacebookTrackerTest, OperationLogsItsAppEvent) {
  GetParam().call(tracker);
  // Starts from the raw JSON lines because the value to sum and the has-parameters flag are needed
  // to build the expected text.
  EXPECT_EQ(SocialEvents(Raw(sdk::streams::kSocial)), GetParam().lines);
}

// Shared by complete, retry, fail and skip, but its fields show up only in level_complete, where
// 83.456 becomes the text 83.46. LevelCompleteGrouped builds its own record to cover the thousands
// separator, 1234.5 becoming "1,234.50".
const auto facebookMeta = Meta(2, 83.456f, 1, false, true);

// The value to sum follows the operation. An interstitial show passes its revenue on, a rewarded
// show takes no revenue and sums a fixed 0.02, and both clicks sum 0.1. A completed rewarded video
// carries revenue 0.5 as a parameter but has no sum. Kinds are checked as well: level numbers go
// out as text, while booster balances and amounts stay integers.
INSTANTIATE_TEST_SUITE_P(
    AllOperations, FacebookTrackerTest,
    ::testing::Values(
        Row{"CurrencyReceived", [](ITracker& tracker) { tracker.TrackCurrencyReceived("chest", 50, 150); }, {}},
        Row{"CompleteAllLevels",
            [](ITracker& tracker) { tracker.TrackCompleteAllLevels(99, false); },
            {"level_all_complete(level:t=99, reused:t=False) sum=-"}},
        Row{"LevelStart",
            [](ITracker& tracker) { tracker.TrackLevelStart(4, 5, true); },
            {"level_start(level:t=4, shown_level:t=5, reused:t=True) sum=-"}},
        Row{"LevelComplete",
            [](ITracker& tracker) { tracker.TrackLevelComplete(4, 5, false, facebookMeta); },
            {"level_complete(level:t=4, shown_level:t=5, reused:t=False, duration:t=83.46, fails:t=2, retries:t=1, "
             "skipped:t=False, hint:t=True) sum=-"}},
        Row{"LevelCompleteGrouped",
            [](ITracker& tracker) { tracker.TrackLevelComplete(4, 5, false, Meta(0, 1234.5f, 0, false, false)); },
            {"level_complete(level:t=4, shown_level:t=5, reused:t=False, duration:t=1,234.50, fails:t=0, retries:t=0, "
             "skipped:t=False, hint:t=False) sum=-"}},
        Row{"LevelRetry",
            [](ITracker& tracker) { tracker.TrackLevelRetry(4, 5, false, facebookMeta); },
            {"level_retry(level:t=4, shown_level:t=5, reused:t=False) sum=-"}},
        Row{"LevelFail",
            [](ITracker& tracker) { tracker.TrackLevelFail(4, 5, false, facebookMeta); },
            {"level_fail(level:t=4, shown_level:t=5, reused:t=False) sum=-"}},
        Row{"LevelHint",
            [](ITracker& tracker) { tracker.TrackLevelHint(4, 5, false); },
            {"level_hint(level:t=4, shown_level:t=5, reused:t=False) sum=-"}},
        Row{"LevelSkip",
            [](ITracker& tracker) { tracker.TrackLevelSkip(4, 5, false, facebookMeta); },
            {"level_skip(level:t=4, shown_level:t=5, reused:t=False) sum=-"}},
        Row{"SkinUnlocked",
            [](ITracker& tracker) { tracker.TrackSkinUnlocked("Block", "b2", 3); },
            {"skin_unlocked(id:t=Block_b2, skinType:t=Block, skinId:t=b2, level:t=3) sum=-"}},
        Row{"SkinSelected",
            [](ITracker& tracker) { tracker.TrackSkinSelected("Block", "b2", 3); },
            {"skin_selected(id:t=Block_b2, skinType:t=Block, skinId:t=b2, level:t=3) sum=-"}},
        Row{"SkinSelectorButton",
            [](ITracker& tracker) { tracker.TrackSkinSelectorButton(); },
            {"skin_selector_button() sum=- no-params"}},
        Row{"InstagramSkin",
            [](ITracker& tracker) { tracker.TrackInstagramSkin(); },
            {"skin_instagram() sum=- no-params"}},
        Row{"Milestones",
            [](ITracker& tracker) {
              // Five calls share one row, so the expected list also fixes their order. Each
              // milestone maps to a different predefined app event; the first puts its text under
              // fb_level and the other four under fb_description, which makes a swapped pair
              // visible.
              tracker.TrackInterstitials10();
              tracker.TrackInterstitial25();
              tracker.TrackInterstitial50();
              tracker.TrackInterstitial75();
              tracker.TrackInterstitials100();
            },
            {"fb_mobile_level_achieved(fb_level:t=10_inters) sum=-",
             "fb_mobile_achievement_unlocked(fb_description:t=25_inters) sum=-",
             "fb_mobile_search(fb_description:t=50_inters) sum=-",
             "fb_mobile_spent_credits(fb_description:t=75_inters) sum=-",
             "fb_mobile_complete_registration(fb_description:t=100_inters) sum=-"}},
        Row{"InterstitialShow",
            [](ITracker& tracker) {
              // Revenue 0.0123 has to appear twice, as the double parameter "revenue" and as the
              // value to sum. The total 3 and the funnel "F" are passed in but must not appear in
              // the event.
              tracker.TrackInterstitialShow("level_complete", 3, "F", 0.0123, "US", "AppLovin", "u1");
            },
            {"AdImpression(ad_type:t=inters, fb_content_type:t=level_complete, revenue:d=0.0123, country:t=US, "
             "network:t=AppLovin, adUnitId:t=u1, theme:t=Test) sum=0.0123"}},
        Row{"InterstitialClick",
            [](ITracker& tracker) { tracker.TrackInterstitialClick("menu", "F"); },
            {"AdClick(ad_type:t=inters, fb_content_type:t=menu) sum=0.1"}},
        Row{"InterstitialFail",
            [](ITracker& tracker) { tracker.TrackInterstitialFail("menu", "-5001", "F"); },
            {"interstitial_fail(error:t=-5001, fb_content_type:t=menu) sum=-"}},
        Row{"BannerClick", [](ITracker& tracker) { tracker.TrackBannerClick("banner", "F"); }, {}},
        Row{"RewardedVideoShow",
            [](ITracker& tracker) { tracker.TrackRewardedVideoShow("hint", "F"); },
            {"AdImpression(ad_type:t=rewarded_video, fb_content_type:t=hint, theme:t=Test) sum=0.02"}},
        Row{"RewardedVideoComplete",
            [](ITracker& tracker) { tracker.TrackRewardedVideoComplete("hint", 2, "F", 0.5, "DE", "Net", "u2"); },
            {"rewarded_video_complete(ad_type:t=rewarded_video, fb_content_type:t=hint, revenue:d=0.5, country:t=DE, "
             "network:t=Net, adUnitId:t=u2) sum=-"}},
        Row{"RewardedVideoClick",
            [](ITracker& tracker) { tracker.TrackRewardedVideoClick("hint", "F"); },
            {"AdClick(ad_type:t=rewarded_video, fb_content_type:t=hint) sum=0.1"}},
        Row{"RewardedVideoFail",
            [](ITracker& tracker) { tracker.TrackRewardedVideoFail("hint", "-1", "F"); },
            {"rewarded_video_fail(error:t=-1, fb_content_type:t=hint) sum=-"}},
        Row{"Rate", [](ITracker& tracker) { tracker.TrackRate(); }, {"rate() sum=- no-params"}},
        Row{"ConsentAlertsSendNothing",
            Calls({"TrackConsentAlertConfig", "TrackPreConsentAlertShow", "TrackPreConsentAlertOk",
                   "TrackPreConsentAlertCancel", "TrackPreConsentAlertLater", "TrackConsentAlertShow",
                   "TrackConsentAlertOk", "TrackConsentAlertCancel"}),
            {}},
        Row{"DeeplinkOpen",
            [](ITracker& tracker) { tracker.TrackDeeplinkOpen("abc"); },
            {"deeplink_open(id:t=abc) sum=-"}},
        Row{"NotificationOpen",
            [](ITracker& tracker) { tracker.TrackNotificationOpen("m1"); },
            {"notification_open(id:t=m1) sum=-"}},
        Row{"GdprOptOut",
            [](ITracker& tracker) { tracker.TrackGdprOptOut(false, true); },
            {"gdpr_optout(advertising:t=False, analytics:t=True) sum=-"}},
        Row{"Screen", [](ITracker& tracker) { tracker.TrackScreen("Twinspot", "main"); }, {}},
        Row{"NotificationPermission",
            [](ITracker& tracker) { tracker.TrackNotificationPermission(true); },
            {"notification_permission(granted:b=true) sum=-"}},
        Row{"SilentOperations",
            Calls({"TrackTrackingAuthorizationStatus", "TrackConversionValue", "TrackLtv", "TrackNetworkStatus",
                   "TrackButtonClicked"}),
            {}},
        Row{"SafeArea",
            [](ITracker& tracker) { tracker.TrackSafeArea("top 40"); },
            {"safe_area(safe_area:t=top 40) sum=-"}},
        Row{"SessionStart",
            [](ITracker& tracker) { tracker.TrackSessionStart(); },
            {"ActivateApp", "session_start() sum=- no-params"}},
        Row{"SessionEnd", [](ITracker& tracker) { tracker.TrackSessionEnd(42); }, {"session_end(duration:i=42) sum=-"}},
        Row{"Xpromo",
            [](ITracker& tracker) { tracker.TrackXpromo(Entry("Other")); },
            {"fb_mobile_add_to_wishlist(fb_content_id:t=xpromo, fb_content_type:t=Other) sum=-"}},
        Row{"BoosterUse",
            [](ITracker& tracker) { tracker.TrackBoosterUse("Shuffle", 2, 12); },
            {"booster_use(booster_type:t=Shuffle, booster_balance:i=2, booster_use_level:i=12) sum=-"}},
        Row{"BoosterCollect",
            [](ITracker& tracker) { tracker.TrackBoosterCollect("Match", "Rewarded", 3, 1); },
            {"booster_collect(booster_type:t=Match, booster_unlocktype:t=Rewarded, booster_balance:i=3, "
             "booster_amount:i=1) sum=-"}},
        Row{"TutorialComplete",
            [](ITracker& tracker) { tracker.TrackTutorialComplete(2); },
            {"tutorial_complete(level:t=2) sum=-"}}),
    [](const ::testing::TestParamInfo<Row>& testInfo) { return testInfo.param.name; });

// Leaves the theme configuration out, and each test gets its own tracker.
class FacebookFailureTest : public TrackerFixture {
 protected:
  FacebookTracker tracker;
};

TEST_F(FacebookFailureTest, AdvertShowsWithoutAThemeFailBeforeLogging) {
  // All the arguments are filled in, as in the InterstitialShow row, so the missing theme is what
  // makes this throw.
  EXPECT_THROW(tracker.TrackInterstitialShow("t", 1, "F", 0.1, "US", "N", "u"), std::runtime_error);
  EXPECT_THROW(tracker.TrackRewardedVideoShow("t", "F"), std::runtime_error);
  // Independent of the theme: level_complete takes duration, fails, retries and the two flags from
  // the record, so a null record must throw. The debug tracker's fail operation, by contrast,
  // accepts null and logs an empty field.
  EXPECT_THROW(tracker.TrackLevelComplete(1, 1, false, nullptr), std::runtime_error);
  // One check after three failed calls. Any of them that logged before reading its missing input
  // would leave an event here, and the failure output would name it.
  EXPECT_TRUE(SocialEvents(Raw(sdk::streams::kSocial)).empty());
}

}  // namespace
}  // namespace tracking_test
