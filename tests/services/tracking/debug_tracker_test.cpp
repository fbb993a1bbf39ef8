// The debug tracker: one debug-level line per operation, exactly as written for developers,
// on the "DebugTracker" logger.
#include "services/tracking/debug_tracker.h"

#include "frame/facades/test_log.h"
#include "tracker_fixture.h"

#include <stdexcept>

namespace tracking_test {
namespace {

// Ties one tracker call to the exact log line it must produce. The rows below are the table,
// TEST_P runs once per row, and the test body passes its own tracker to call and compares what was
// logged with line. Covering another operation means adding a row, not another test body.
struct DebugRow {
  // Becomes the last part of the generated test name through the lambda that closes the
  // instantiation. GoogleTest accepts letters, digits and underscores there and needs each name to
  // be unique within the suite, so a duplicate or a name with a space stops the test program
  // instead of failing one test.
  std::string name;
  // Takes the interface rather than DebugTracker, so the operation is reached the way a caller
  // holding an ITracker reaches it. The lambdas need no captures because their arguments are
  // literals, values built on the spot or the namespace-level record.
  std::function<void(ITracker&)> call;
  // Compared for full equality, so spacing and punctuation count. An empty game name, for example,
  // leaves two spaces in "TrackScreen Game:  Screen: game", and an empty button value leaves a
  // trailing space after "Value:".
  std::string line;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as DebugRow. Without it a failing row would be printed as the raw bytes of the struct
// instead of its name.
void PrintTo(const DebugRow& row, std::ostream* os) { *os << row.name; }

// GoogleTest builds a new fixture object for each row, so the log and the tracker start fresh and
// the check for exactly one line cannot see output captured by an earlier row's log object.
class DebugTrackerTest : public TrackerFixture, public ::testing::WithParamInterface<DebugRow> {
 protected:
  // The ConversionValue row prints "pre_att_user: True" although no argument carries that value;
  // it comes from here. This override does not call a base SetUp, so preparation added to one in
  // TrackerFixture would have to be called from here as well.
  void SetUp() override { app().ReplacePreAttUser(true); }
  // Declared before the tracker, so it is constructed first and destroyed last, and it exists for
  // the tracker's whole lifetime.
  facade_test::FacadeLog log;
  DebugTracker tracker;
};

TEST_P(DebugTrackerTest, OperationWritesItsLine) {
  GetParam().call(tracker);
  // Comparing with a one-element vector checks the text and the count together: a missing line, a
  // second line or a changed character each fail. It has to be an ASSERT, because it leaves the
  // test on failure and the next statement calls back(), which is undefined on an empty container.
  ASSERT_EQ(log.Of("DebugTracker"), std::vector<std::string>{GetParam().line});
  EXPECT_EQ(log.lines.back().level, ecs::LogLevel::Debug);
}

// Read against the rows, the arguments are fails 2, time 1095.5, retries 1, skipped false and hint
// true. The time is large enough to show the thousands separator as well as the two decimals:
// 1095.5 must come out as "1,095.50s". The LevelSkip row covers the small end, where 0.5 becomes
// "0.50s".
const auto meta = Meta(2, 1095.5f, 1, false, true);

// The expected lines also fix which arguments are left out: CurrencyReceived logs the trigger and
// the amount 50 but not the balance 150, and InterstitialShow stops after the total.
// LevelFailWithoutRecord passes a null record and still expects a line, with nothing between the
// last comma and the bracket, so a missing record must not throw in this tracker.
INSTANTIATE_TEST_SUITE_P(
    AllOperations, DebugTrackerTest,
    ::testing::Values(
        DebugRow{"CurrencyReceived", [](ITracker& tracker) { tracker.TrackCurrencyReceived("chest", 50, 150); },
                 "TrackCurrencyReceived Trigger: chest Amount: 50"},
        DebugRow{"CompleteAllLevels", [](ITracker& tracker) { tracker.TrackCompleteAllLevels(99, false); },
                 "TrackCompleteAllLevels(99, False)"},
        DebugRow{"LevelStart", [](ITracker& tracker) { tracker.TrackLevelStart(4, 5, true); },
                 "TrackLevelStart(4, 5, True)"},
        DebugRow{"LevelComplete", [](ITracker& tracker) { tracker.TrackLevelComplete(4, 5, false, meta); },
                 "TrackLevelComplete(4, 5, False, Fails: 2, Retries: 1, Time: 1,095.50s, Skipped: False, Hint: True)"},
        DebugRow{"LevelRetry", [](ITracker& tracker) { tracker.TrackLevelRetry(4, 5, false, meta); },
                 "TrackLevelRetry(4, 5, False, Fails: 2, Retries: 1, Time: 1,095.50s, Skipped: False, Hint: True)"},
        DebugRow{"LevelFailWithoutRecord", [](ITracker& tracker) { tracker.TrackLevelFail(4, 5, false, nullptr); },
                 "TrackLevelFail(4, 5, False, )"},
        DebugRow{"LevelHint", [](ITracker& tracker) { tracker.TrackLevelHint(4, 5, false); },
                 "TrackLevelHint(4, 5, False)"},
        DebugRow{"LevelSkip",
                 [](ITracker& tracker) { tracker.TrackLevelSkip(1, 2, false, Meta(0, 0.5f, 0, true, false)); },
                 "TrackLevelSkip(1, 2, False, Fails: 0, Retries: 0, Time: 0.50s, Skipped: True, Hint: False)"},
        DebugRow{"SkinUnlocked", [](ITracker& tracker) { tracker.TrackSkinUnlocked("Block", "b2", 3); },
                 "TrackSkinUnlocked(Block, b2, 3)"},
        DebugRow{"SkinSelected", [](ITracker& tracker) { tracker.TrackSkinSelected("Block", "b4", 6); },
                 "TrackSkinSelected(Block, b4, 6)"},
        DebugRow{"SkinSelectorButton", [](ITracker& tracker) { tracker.TrackSkinSelectorButton(); },
                 "TrackSkinSelectorButton"},
        DebugRow{"InstagramSkin", [](ITracker& tracker) { tracker.TrackInstagramSkin(); }, "TrackInstagramSkin"},
        DebugRow{"Interstitials10", [](ITracker& tracker) { tracker.TrackInterstitials10(); }, "TrackInterstitials10"},
        DebugRow{"Interstitial25", [](ITracker& tracker) { tracker.TrackInterstitial25(); }, "TrackInterstitial25"},
        DebugRow{"Interstitial50", [](ITracker& tracker) { tracker.TrackInterstitial50(); }, "TrackInterstitial50"},
        DebugRow{"Interstitial75", [](ITracker& tracker) { tracker.TrackInterstitial75(); }, "TrackInterstitial75"},
        DebugRow{"Interstitials100", [](ITracker& tracker) { tracker.TrackInterstitials100(); },
                 "TrackInterstitials100"},
        DebugRow{"InterstitialShow",
                 [](ITracker& tracker) { tracker.TrackInterstitialShow("menu", 10, "F", 0.5, "US", "N", "u"); },
                 "TrackInterstitialShow - trigger: menu - total: 10"},
        DebugRow{"InterstitialClick", [](ITracker& tracker) { tracker.TrackInterstitialClick("menu", "F"); },
                 "TrackInterstitialClick"},
        DebugRow{"InterstitialFail", [](ITracker& tracker) { tracker.TrackInterstitialFail("menu", "1", "F"); },
                 "TrackInterstitialFail"},
        DebugRow{"BannerClick", [](ITracker& tracker) { tracker.TrackBannerClick("b", "F"); }, "TrackBannerClick"},
        DebugRow{"RewardedVideoShow", [](ITracker& tracker) { tracker.TrackRewardedVideoShow("hint", "F"); },
                 "TrackRewardedVideoShow - trigger: hint"},
        DebugRow{"RewardedVideoComplete",
                 [](ITracker& tracker) { tracker.TrackRewardedVideoComplete("h", 1, "F", 0.1, "U", "N", "u"); },
                 "TrackRewardedVideoComplete"},
        DebugRow{"RewardedVideoClick", [](ITracker& tracker) { tracker.TrackRewardedVideoClick("h", "F"); },
                 "TrackRewardedVideoClick"},
        DebugRow{"RewardedVideoFail", [](ITracker& tracker) { tracker.TrackRewardedVideoFail("h", "1", "F"); },
                 "TrackRewardedVideoFail"},
        DebugRow{"Rate", [](ITracker& tracker) { tracker.TrackRate(); }, "TrackRate"},
        DebugRow{"ConsentAlertConfig", [](ITracker& tracker) { tracker.TrackConsentAlertConfig(); },
                 "TrackConsentAlertConfig"},
        DebugRow{"PreConsentAlertShow", [](ITracker& tracker) { tracker.TrackPreConsentAlertShow("app_start"); },
                 "TrackPreConsentAlertShow: app_start"},
        DebugRow{"PreConsentAlertOk", [](ITracker& tracker) { tracker.TrackPreConsentAlertOk("ad"); },
                 "TrackPreConsentAlertOk: ad"},
        DebugRow{"PreConsentAlertCancel", [](ITracker& tracker) { tracker.TrackPreConsentAlertCancel("ad"); },
                 "TrackPreConsentAlertCancel: ad"},
        DebugRow{"PreConsentAlertLater", [](ITracker& tracker) { tracker.TrackPreConsentAlertLater("ad"); },
                 "TrackPreConsentAlertLater: ad"},
        DebugRow{"ConsentAlertShow", [](ITracker& tracker) { tracker.TrackConsentAlertShow("ad"); },
                 "TrackConsentAlertShow: ad"},
        DebugRow{"ConsentAlertOk", [](ITracker& tracker) { tracker.TrackConsentAlertOk("ad"); },
                 "TrackConsentAlertOk: ad"},
        DebugRow{"ConsentAlertCancel", [](ITracker& tracker) { tracker.TrackConsentAlertCancel("ad"); },
                 "TrackConsentAlertCancel: ad"},
        DebugRow{"DeeplinkOpen", [](ITracker& tracker) { tracker.TrackDeeplinkOpen("abc"); },
                 "TrackDeeplinkOpen - linkId: abc"},
        DebugRow{"NotificationOpen", [](ITracker& tracker) { tracker.TrackNotificationOpen("m1"); },
                 "TrackNotificationOpen - messageId: m1"},
        DebugRow{"GdprOptOut", [](ITracker& tracker) { tracker.TrackGdprOptOut(true, false); },
                 "TrackGdprOptOut advertising True, analytics False"},
        DebugRow{"ScreenWithoutGame", [](ITracker& tracker) { tracker.TrackScreen("", "game"); },
                 "TrackScreen Game:  Screen: game"},
        DebugRow{"NotificationPermission", [](ITracker& tracker) { tracker.TrackNotificationPermission(true); },
                 "TrackNotificationPermission(True)"},
        DebugRow{
            "TrackingAuthorizationStatus",
            [](ITracker&
                   tracker) { tracker.TrackTrackingAuthorizationStatus(TrackingAuthorizationStatus::NotRequired); },
            "TrackTrackingAuthorizationStatus: NotRequired"},
        DebugRow{"ConversionValue",
                 [](ITracker& tracker) { tracker.TrackConversionValue(Prediction(), true, 3600, "DE", "v2"); },
                 "TrackConversionValue, True: True, seconds_since_install: 3600, predicted_ltv: 0.25, "
                 "conversion_value: 7, segment: whale, model_version: m3, pre_att_user: True, country_id: DE, "
                 "api_version: v2"},
        DebugRow{"Ltv", [](ITracker& tracker) { tracker.TrackLtv(0.0123); }, "TrackLtv: 0.0123"},
        DebugRow{
            "NetworkStatus",
            [](ITracker& tracker) { tracker.TrackNetworkStatus(NetworkReachability::ReachableViaCarrierDataNetwork); },
            "TrackNetworkStatus Status: ReachableViaCarrierDataNetwork"},
        DebugRow{"SafeArea", [](ITracker& tracker) { tracker.TrackSafeArea("top 40"); }, "TrackSafeArea: top 40"},
        DebugRow{"SessionStart", [](ITracker& tracker) { tracker.TrackSessionStart(); }, "TrackSessionStart"},
        DebugRow{"SessionEnd", [](ITracker& tracker) { tracker.TrackSessionEnd(42); },
                 "TrackSessionEnd - duration: 42"},
        DebugRow{"ButtonClickedWithoutValue", [](ITracker& tracker) { tracker.TrackButtonClicked("instagram", ""); },
                 "TrackButtonClicked Button: instagram Value: "},
        DebugRow{"Xpromo", [](ITracker& tracker) { tracker.TrackXpromo(Entry("Other")); }, "TrackXpromo Other"},
        DebugRow{"BoosterUse", [](ITracker& tracker) { tracker.TrackBoosterUse("Shuffle", 2, 7); },
                 "TrackBoosterUse(Shuffle27)"},
        DebugRow{"BoosterCollect", [](ITracker& tracker) { tracker.TrackBoosterCollect("Match", "Level", 3, 1); },
                 "TrackBoosterCollect(MatchLevel31)"},
        DebugRow{"TutorialComplete", [](ITracker& tracker) { tracker.TrackTutorialComplete(2); },
                 "TrackTutorialComplete : 2"}),
    [](const ::testing::TestParamInfo<DebugRow>& testInfo) { return testInfo.param.name; });

// Uses plain TEST because DebugTrackerTest sets PreAttUser in SetUp, and this case needs it to be
// absent.
TEST(DebugTrackerFailure, ConversionValueWithoutPreAttUserFailsBeforeLogging) {
  // The expected exception depends on no PreAttUser being found, so this comes before the tracker
  // is created and used; a value left by an earlier test would let the call succeed.
  Contexts::sharedInstance(nullptr);
  facade_test::FacadeLog log;
  DebugTracker tracker;
  // The same operation succeeds in the ConversionValue row, where PreAttUser is set, so the throw
  // here is tied to the absent value. An exception of an unrelated type would fail the check too.
  EXPECT_THROW(tracker.TrackConversionValue(Prediction(), false, 1, "DE", "v"), std::runtime_error);
  // Shows that the value is read before anything is logged: a failed call leaves no partial line
  // behind.
  EXPECT_TRUE(log.Of("DebugTracker").empty());
  // Repeated so that the next test does not inherit contexts from this one. The checks above are
  // EXPECTs, which carry on after a failure, so this line is still reached; an ASSERT in their
  // place could skip it.
  Contexts::sharedInstance(nullptr);
}

}  // namespace
}  // namespace tracking_test
