// The debug tracker: one debug-level line per operation, exactly as written for developers,
// on the "DebugTracker" logger.
#include "services/tracking/debug_tracker.h"

#include "frame/facades/test_log.h"
#include "tracker_fixture.h"

#include <stdexcept>

namespace tracking_test {
namespace {

struct DebugRow {
  std::string name;
  std::function<void(ITracker&)> call;
  std::string line;
};

void PrintTo(const DebugRow& row, std::ostream* os) { *os << row.name; }

class DebugTrackerTest : public TrackerFixture, public ::testing::WithParamInterface<DebugRow> {
 protected:
  void SetUp() override { app().ReplacePreAttUser(true); }
  facade_test::FacadeLog log;
  DebugTracker tracker;
};

TEST_P(DebugTrackerTest, OperationWritesItsLine) {
  GetParam().call(tracker);
  ASSERT_EQ(log.Of("DebugTracker"), std::vector<std::string>{GetParam().line});
  EXPECT_EQ(log.lines.back().level, ecs::LogLevel::Debug);
}

const auto meta = Meta(2, 1095.5f, 1, false, true);

INSTANTIATE_TEST_SUITE_P(
    AllOperations, DebugTrackerTest,
    ::testing::Values(
        DebugRow{"CurrencyReceived", [](ITracker& t) { t.TrackCurrencyReceived("chest", 50, 150); },
                 "TrackCurrencyReceived Trigger: chest Amount: 50"},
        DebugRow{"CompleteAllLevels", [](ITracker& t) { t.TrackCompleteAllLevels(99, false); },
                 "TrackCompleteAllLevels(99, False)"},
        DebugRow{"LevelStart", [](ITracker& t) { t.TrackLevelStart(4, 5, true); }, "TrackLevelStart(4, 5, True)"},
        DebugRow{"LevelComplete", [](ITracker& t) { t.TrackLevelComplete(4, 5, false, meta); },
                 "TrackLevelComplete(4, 5, False, Fails: 2, Retries: 1, Time: 1,095.50s, Skipped: False, Hint: True)"},
        DebugRow{"LevelRetry", [](ITracker& t) { t.TrackLevelRetry(4, 5, false, meta); },
                 "TrackLevelRetry(4, 5, False, Fails: 2, Retries: 1, Time: 1,095.50s, Skipped: False, Hint: True)"},
        DebugRow{"LevelFailWithoutRecord", [](ITracker& t) { t.TrackLevelFail(4, 5, false, nullptr); },
                 "TrackLevelFail(4, 5, False, )"},
        DebugRow{"LevelHint", [](ITracker& t) { t.TrackLevelHint(4, 5, false); }, "TrackLevelHint(4, 5, False)"},
        DebugRow{"LevelSkip", [](ITracker& t) { t.TrackLevelSkip(1, 2, false, Meta(0, 0.5f, 0, true, false)); },
                 "TrackLevelSkip(1, 2, False, Fails: 0, Retries: 0, Time: 0.50s, Skipped: True, Hint: False)"},
        DebugRow{"SkinUnlocked", [](ITracker& t) { t.TrackSkinUnlocked("Block", "b2", 3); },
                 "TrackSkinUnlocked(Block, b2, 3)"},
        DebugRow{"SkinSelected", [](ITracker& t) { t.TrackSkinSelected("Block", "b4", 6); },
                 "TrackSkinSelected(Block, b4, 6)"},
        DebugRow{"SkinSelectorButton", [](ITracker& t) { t.TrackSkinSelectorButton(); }, "TrackSkinSelectorButton"},
        DebugRow{"InstagramSkin", [](ITracker& t) { t.TrackInstagramSkin(); }, "TrackInstagramSkin"},
        DebugRow{"Interstitials10", [](ITracker& t) { t.TrackInterstitials10(); }, "TrackInterstitials10"},
        DebugRow{"Interstitial25", [](ITracker& t) { t.TrackInterstitial25(); }, "TrackInterstitial25"},
        DebugRow{"Interstitial50", [](ITracker& t) { t.TrackInterstitial50(); }, "TrackInterstitial50"},
        DebugRow{"Interstitial75", [](ITracker& t) { t.TrackInterstitial75(); }, "TrackInterstitial75"},
        DebugRow{"Interstitials100", [](ITracker& t) { t.TrackInterstitials100(); }, "TrackInterstitials100"},
        DebugRow{"InterstitialShow", [](ITracker& t) { t.TrackInterstitialShow("menu", 10, "F", 0.5, "US", "N", "u"); },
                 "TrackInterstitialShow - trigger: menu - total: 10"},
        DebugRow{"InterstitialClick", [](ITracker& t) { t.TrackInterstitialClick("menu", "F"); },
                 "TrackInterstitialClick"},
        DebugRow{"InterstitialFail", [](ITracker& t) { t.TrackInterstitialFail("menu", "1", "F"); },
                 "TrackInterstitialFail"},
        DebugRow{"BannerClick", [](ITracker& t) { t.TrackBannerClick("b", "F"); }, "TrackBannerClick"},
        DebugRow{"RewardedVideoShow", [](ITracker& t) { t.TrackRewardedVideoShow("hint", "F"); },
                 "TrackRewardedVideoShow - trigger: hint"},
        DebugRow{"RewardedVideoComplete",
                 [](ITracker& t) { t.TrackRewardedVideoComplete("h", 1, "F", 0.1, "U", "N", "u"); },
                 "TrackRewardedVideoComplete"},
        DebugRow{"RewardedVideoClick", [](ITracker& t) { t.TrackRewardedVideoClick("h", "F"); },
                 "TrackRewardedVideoClick"},
        DebugRow{"RewardedVideoFail", [](ITracker& t) { t.TrackRewardedVideoFail("h", "1", "F"); },
                 "TrackRewardedVideoFail"},
        DebugRow{"Rate", [](ITracker& t) { t.TrackRate(); }, "TrackRate"},
        DebugRow{"ConsentAlertConfig", [](ITracker& t) { t.TrackConsentAlertConfig(); }, "TrackConsentAlertConfig"},
        DebugRow{"PreConsentAlertShow", [](ITracker& t) { t.TrackPreConsentAlertShow("app_start"); },
                 "TrackPreConsentAlertShow: app_start"},
        DebugRow{"PreConsentAlertOk", [](ITracker& t) { t.TrackPreConsentAlertOk("ad"); },
                 "TrackPreConsentAlertOk: ad"},
        DebugRow{"PreConsentAlertCancel", [](ITracker& t) { t.TrackPreConsentAlertCancel("ad"); },
                 "TrackPreConsentAlertCancel: ad"},
        DebugRow{"PreConsentAlertLater", [](ITracker& t) { t.TrackPreConsentAlertLater("ad"); },
                 "TrackPreConsentAlertLater: ad"},
        DebugRow{"ConsentAlertShow", [](ITracker& t) { t.TrackConsentAlertShow("ad"); }, "TrackConsentAlertShow: ad"},
        DebugRow{"ConsentAlertOk", [](ITracker& t) { t.TrackConsentAlertOk("ad"); }, "TrackConsentAlertOk: ad"},
        DebugRow{"ConsentAlertCancel", [](ITracker& t) { t.TrackConsentAlertCancel("ad"); },
                 "TrackConsentAlertCancel: ad"},
        DebugRow{"DeeplinkOpen", [](ITracker& t) { t.TrackDeeplinkOpen("abc"); }, "TrackDeeplinkOpen - linkId: abc"},
        DebugRow{"NotificationOpen", [](ITracker& t) { t.TrackNotificationOpen("m1"); },
                 "TrackNotificationOpen - messageId: m1"},
        DebugRow{"GdprOptOut", [](ITracker& t) { t.TrackGdprOptOut(true, false); },
                 "TrackGdprOptOut advertising True, analytics False"},
        DebugRow{"ScreenWithoutGame", [](ITracker& t) { t.TrackScreen("", "game"); },
                 "TrackScreen Game:  Screen: game"},
        DebugRow{"NotificationPermission", [](ITracker& t) { t.TrackNotificationPermission(true); },
                 "TrackNotificationPermission(True)"},
        DebugRow{"TrackingAuthorizationStatus",
                 [](ITracker& t) { t.TrackTrackingAuthorizationStatus(TrackingAuthorizationStatus::NotRequired); },
                 "TrackTrackingAuthorizationStatus: NotRequired"},
        DebugRow{"ConversionValue", [](ITracker& t) { t.TrackConversionValue(Prediction(), true, 3600, "DE", "v2"); },
                 "TrackConversionValue, True: True, seconds_since_install: 3600, predicted_ltv: 0.25, "
                 "conversion_value: 7, segment: whale, model_version: m3, pre_att_user: True, country_id: DE, "
                 "api_version: v2"},
        DebugRow{"Ltv", [](ITracker& t) { t.TrackLtv(0.0123); }, "TrackLtv: 0.0123"},
        DebugRow{"NetworkStatus",
                 [](ITracker& t) { t.TrackNetworkStatus(NetworkReachability::ReachableViaCarrierDataNetwork); },
                 "TrackNetworkStatus Status: ReachableViaCarrierDataNetwork"},
        DebugRow{"SafeArea", [](ITracker& t) { t.TrackSafeArea("top 40"); }, "TrackSafeArea: top 40"},
        DebugRow{"SessionStart", [](ITracker& t) { t.TrackSessionStart(); }, "TrackSessionStart"},
        DebugRow{"SessionEnd", [](ITracker& t) { t.TrackSessionEnd(42); }, "TrackSessionEnd - duration: 42"},
        DebugRow{"ButtonClickedWithoutValue", [](ITracker& t) { t.TrackButtonClicked("instagram", ""); },
                 "TrackButtonClicked Button: instagram Value: "},
        DebugRow{"Xpromo", [](ITracker& t) { t.TrackXpromo(Entry("Other")); }, "TrackXpromo Other"},
        DebugRow{"BoosterUse", [](ITracker& t) { t.TrackBoosterUse("Shuffle", 2, 7); }, "TrackBoosterUse(Shuffle27)"},
        DebugRow{"BoosterCollect", [](ITracker& t) { t.TrackBoosterCollect("Match", "Level", 3, 1); },
                 "TrackBoosterCollect(MatchLevel31)"},
        DebugRow{"TutorialComplete", [](ITracker& t) { t.TrackTutorialComplete(2); }, "TrackTutorialComplete : 2"}),
    [](const ::testing::TestParamInfo<DebugRow>& info) { return info.param.name; });

TEST(DebugTrackerFailure, ConversionValueWithoutPreAttUserFailsBeforeLogging) {
  Contexts::sharedInstance(nullptr);
  facade_test::FacadeLog log;
  DebugTracker tracker;
  EXPECT_THROW(tracker.TrackConversionValue(Prediction(), false, 1, "DE", "v"), std::runtime_error);
  EXPECT_TRUE(log.Of("DebugTracker").empty());
  Contexts::sharedInstance(nullptr);
}

}  // namespace
}  // namespace tracking_test
