// The analytics platform tracker over its sandbox: one row per operation with the event, the
// parameters in order with their types, the version, the user properties, and the
// operations that send nothing; then the level values, the skin unlock and its failures.
#include "services/tracking/firebase_tracker.h"

#include "entity/game/contexts_extensions.h"
#include "meta/skins/skin_data.h"
#include "tracker_fixture.h"

#include <chrono>
#include <stdexcept>

namespace tracking_test {
namespace {

// Midnight UTC on 1 January 2025 is 1735689600 in Unix seconds, and SetUp adds ten, giving
// 1735689610. The two must change together. As this is a plain char pointer, one side of a + has
// to be a std::string, which is why the LevelStart row wraps its first literal.
constexpr const char* kTs = "level_start_ts:i=1735689610";

// Builds the expected text for complete, skip, retry and fail, which share one event name and
// differ in the result field. The level numbers 4 and 5, the start time and the progression are
// fixed in the text, so it fits only calls made with those levels under FirebaseTrackerTest's
// setup.
std::string LevelEnd(const std::string& reused, const std::string& duration, const std::string& skipped,
                     const std::string& hint, const std::string& result) {
  // The flags are passed as "True" or "False" because the event carries them as text. Duration is
  // a double and keeps one decimal when whole, so 3 is expected as "3.0". The three meta data
  // fields are 0 because SetUp stores none.
  return "level_end(level:i=4, level_id:i=4, level:i=5, reused:t=" + reused + ", duration:d=" + duration +
         ", skipped:t=" + skipped + ", hint:t=" + hint + ", progression:t=Normal, " + kTs + ", result:t=" + result +
         ", meta_data1:i=0, meta_data2:i=0, meta_data3:i=0, version:i=3)";
}

// Prepares the level and app state that several operations read from the contexts instead of their
// arguments. The fixtures further down start without it to test what happens when it is missing.
class FirebaseTrackerTest : public TrackerFixture, public ::testing::WithParamInterface<Row> {
 protected:
  void SetUp() override {
    // The calendar date converts to midnight UTC, so the result does not depend on the machine's
    // time zone. The extra ten seconds make a timestamp cut down to the day fail.
    game().ReplaceLevelStartTimestamp(std::chrono::sys_days{std::chrono::year{2025} / 1 / 1} +
                                      std::chrono::seconds(10));
    // Reported as "progression:t=Normal" in both level_start and level_end.
    game().ReplaceLevelType("Normal");
    // Needed by the two conversion value rows, which report it as a user property and again inside
    // the event.
    app().ReplacePreAttUser(true);
  }
  // Asks for events and user properties in one list, so their order relative to each other is
  // tested too: InterstitialShow must set total_interstitials before it sends ad_show.
  std::vector<std::string> Sent() const { return Lines(sdk::streams::kFirebaseAnalytics, {"event", "user_property"}); }
  FirebaseTracker tracker;
};

TEST_P(FirebaseTrackerTest, OperationSendsItsEvent) {
  GetParam().call(tracker);
  // Full equality also covers the version that closes each event. It belongs to the single event:
  // level_start carries 2, level_end 3 and most others 1, so changing an event's version means
  // changing its row.
  EXPECT_EQ(Sent(), GetParam().lines);
}

const auto firebaseMeta = Meta(2, 12.5f, 1, false, true);

// A skipped level is reported by LevelComplete with a record marked skipped, which gives the
// result "skip"; LevelSkip itself sends nothing, so a skip is not counted twice. When the
// conversion value was not updated, its user property is left out, but ltv_prediction still
// carries conversion_value 7. An empty button value removes the value parameter instead of sending
// empty text.
INSTANTIATE_TEST_SUITE_P(
    AllOperations, FirebaseTrackerTest,
    ::testing::Values(
        Row{"CurrencyReceived", [](ITracker& tracker) { tracker.TrackCurrencyReceived("chest", 50, 150); },
            {"currency_receive(source:t=chest, amount:i=50, balance:i=150, version:i=1)"}},
        Row{"CompleteAllLevels", [](ITracker& tracker) { tracker.TrackCompleteAllLevels(99, false); }, {}},
        Row{"LevelStart", [](ITracker& tracker) { tracker.TrackLevelStart(4, 5, false); },
            {std::string("level_start(level_id:i=4, level:i=5, reused:t=False, ") + kTs +
             ", previous_result:t=app_start, progression:t=Normal, version:i=2)"}},
        Row{"LevelComplete", [](ITracker& tracker) { tracker.TrackLevelComplete(4, 5, true, firebaseMeta); },
            {LevelEnd("True", "12.5", "False", "True", "complete")}},
        Row{"LevelCompleteSkipped", [](ITracker& tracker) { tracker.TrackLevelComplete(4, 5, false, Meta(0, 3.f, 0, true, false)); },
            {LevelEnd("False", "3.0", "True", "False", "skip")}},
        Row{"LevelRetry", [](ITracker& tracker) { tracker.TrackLevelRetry(4, 5, true, firebaseMeta); },
            {LevelEnd("True", "12.5", "False", "True", "retry")}},
        Row{"LevelFail", [](ITracker& tracker) { tracker.TrackLevelFail(4, 5, true, firebaseMeta); },
            {LevelEnd("True", "12.5", "False", "True", "fail")}},
        Row{"LevelHint", [](ITracker& tracker) { tracker.TrackLevelHint(4, 5, false); },
            {"level_hint(level:i=4, shown_level:i=5, reused:t=False, version:i=1)"}},
        Row{"LevelSkip", [](ITracker& tracker) { tracker.TrackLevelSkip(4, 5, false, firebaseMeta); }, {}},
        Row{"SkinSelected", [](ITracker& tracker) { tracker.TrackSkinSelected("Block", "b2", 3); },
            {"skin_selected(id:t=Block_b2, skin_type:t=Block, skinId:t=b2, version:i=1)"}},
        Row{"SkinSelectorButton", [](ITracker& tracker) { tracker.TrackSkinSelectorButton(); }, {}},
        Row{"InstagramSkin", [](ITracker& tracker) { tracker.TrackInstagramSkin(); }, {}},
        Row{"SilentOperations",
            Calls({"TrackInterstitials10", "TrackInterstitial25", "TrackInterstitial50", "TrackInterstitial75",
                   "TrackInterstitials100", "TrackConsentAlertConfig", "TrackSafeArea"}),
            {}},
        Row{"InterstitialShow", [](ITracker& tracker) { tracker.TrackInterstitialShow("level_complete", 10, "F1", 0.0123, "US", "AppLovin", "unit-i"); },
            {"user_property:total_interstitials(value:t=10)",
             "ad_show(ad_type:t=interstitial, ad_funnel:t=F1, ad_location:t=level_complete, revenue:d=0.0123, "
             "country:t=US, network:t=AppLovin, adUnitId:t=unit-i, version:i=1)"}},
        Row{"InterstitialClick", [](ITracker& tracker) { tracker.TrackInterstitialClick("menu", "F1"); },
            {"ad_clicked(ad_type:t=interstitial, ad_funnel:t=F1, ad_location:t=menu, version:i=1)"}},
        Row{"InterstitialFail", [](ITracker& tracker) { tracker.TrackInterstitialFail("menu", "-5001", "F1"); },
            {"ad_fail(ad_type:t=interstitial, ad_funnel:t=F1, ad_fail_reason:t=-5001, ad_location:t=menu, version:i=2)"}},
        Row{"BannerClick", [](ITracker& tracker) { tracker.TrackBannerClick("banner", "F2"); },
            {"ad_clicked(ad_type:t=banner, ad_funnel:t=F2, ad_location:t=banner, version:i=1)"}},
        Row{"RewardedVideoShow", [](ITracker& tracker) { tracker.TrackRewardedVideoShow("hint", "F3"); },
            {"ad_show(ad_type:t=rewarded, ad_funnel:t=F3, ad_location:t=hint, version:i=1)"}},
        Row{"RewardedVideoComplete", [](ITracker& tracker) { tracker.TrackRewardedVideoComplete("hint", 4, "F3", 0.02, "DE", "Net", "unit-r"); },
            {"user_property:total_rewarded(value:t=4)",
             "ad_complete(ad_type:t=rewarded, ad_funnel:t=F3, ad_location:t=hint, revenue:d=0.02, country:t=DE, "
             "network:t=Net, adUnitId:t=unit-r, version:i=1)"}},
        Row{"RewardedVideoClick", [](ITracker& tracker) { tracker.TrackRewardedVideoClick("hint", "F3"); },
            {"ad_clicked(ad_type:t=rewarded, ad_funnel:t=F3, ad_location:t=hint, version:i=1)"}},
        Row{"RewardedVideoFail", [](ITracker& tracker) { tracker.TrackRewardedVideoFail("hint", "-1", "F3"); },
            {"ad_fail(ad_type:t=rewarded, ad_funnel:t=F3, ad_location:t=hint, version:i=1)"}},
        Row{"Rate", [](ITracker& tracker) { tracker.TrackRate(); }, {"rate(version:i=1)"}},
        Row{"ConsentAlerts",
            [](ITracker& tracker) {
              // The seven consent steps share one row, so their order is checked as well. Names do
              // not map one to one: cancelling the first alert gives ca_pre_cancel, while
              // cancelling the second gives ca_deny. Using two different triggers shows that the
              // argument is passed on and not a constant.
              tracker.TrackPreConsentAlertShow("app_start");
              tracker.TrackPreConsentAlertOk("app_start");
              tracker.TrackPreConsentAlertCancel("ad");
              tracker.TrackPreConsentAlertLater("ad");
              tracker.TrackConsentAlertShow("app_start");
              tracker.TrackConsentAlertOk("app_start");
              tracker.TrackConsentAlertCancel("ad");
            },
            {"ca_pre_show(trigger:t=app_start, version:i=1)", "ca_pre_ok(trigger:t=app_start, version:i=1)",
             "ca_pre_cancel(trigger:t=ad, version:i=1)", "ca_pre_later(trigger:t=ad, version:i=1)",
             "ca_show(trigger:t=app_start, version:i=1)", "ca_ok(trigger:t=app_start, version:i=1)",
             "ca_deny(trigger:t=ad, version:i=1)"}},
        Row{"DeeplinkOpen", [](ITracker& tracker) { tracker.TrackDeeplinkOpen("abc"); }, {"deeplink_open(id:t=abc, version:i=1)"}},
        Row{"NotificationOpen", [](ITracker& tracker) { tracker.TrackNotificationOpen("m1"); },
            {"notification_open(id:t=m1, version:i=1)"}},
        Row{"GdprOptOut", [](ITracker& tracker) { tracker.TrackGdprOptOut(true, false); },
            {"gdpr_optout(advertising:t=True, analytics:t=False, version:i=1)"}},
        Row{"Screen", [](ITracker& tracker) { tracker.TrackScreen("Twinspot", "main"); },
            {"screen_view(screen_name:t=main, screen_class:t=Twinspot, version:i=1)"}},
        Row{"NotificationPermission", [](ITracker& tracker) { tracker.TrackNotificationPermission(true); },
            {"notification_permission(granted:t=True, version:i=1)"}},
        Row{"TrackingAuthorizationStatus",
            [](ITracker& tracker) { tracker.TrackTrackingAuthorizationStatus(TrackingAuthorizationStatus::Denied); },
            {"user_property:tracking_auth_status(value:t=Denied)"}},
        Row{"ConversionValueUpdated", [](ITracker& tracker) { tracker.TrackConversionValue(Prediction(), true, 3600, "DE", "v2"); },
            {"user_property:conversion_value(value:t=7)", "user_property:predicted_ltv(value:t=0.25)",
             "user_property:segment(value:t=whale)", "user_property:pre_att_user(value:t=True)",
             "ltv_prediction(seconds_since_install:i=3600, predicted_ltv:d=0.25, conversion_value:i=7, segment:t=whale, "
             "model_version:t=m3, pre_att_user:t=True, country_id:t=DE, api_version:t=v2, version:i=1)"}},
        Row{"ConversionValueNotUpdated", [](ITracker& tracker) { tracker.TrackConversionValue(Prediction(), false, 3600, "DE", "v2"); },
            {"user_property:predicted_ltv(value:t=0.25)", "user_property:segment(value:t=whale)",
             "user_property:pre_att_user(value:t=True)",
             "ltv_prediction(seconds_since_install:i=3600, predicted_ltv:d=0.25, conversion_value:i=7, segment:t=whale, "
             "model_version:t=m3, pre_att_user:t=True, country_id:t=DE, api_version:t=v2, version:i=1)"}},
        Row{"Ltv", [](ITracker& tracker) { tracker.TrackLtv(1.5); },
            {"user_property:user_ltv(value:t=1.5)", "user_ltv(value:d=1.5, currency:t=USD, version:i=1)"}},
        Row{"NetworkStatus",
            [](ITracker& tracker) {
              // The three named states map to the short texts offline, data and wifi, and are sent
              // as a user property without an event.
              tracker.TrackNetworkStatus(NetworkReachability::NotReachable);
              tracker.TrackNetworkStatus(NetworkReachability::ReachableViaCarrierDataNetwork);
              tracker.TrackNetworkStatus(NetworkReachability::ReachableViaLocalAreaNetwork);
              // A value outside the named states must neither throw nor be dropped; the property
              // is still set, with empty text.
              tracker.TrackNetworkStatus(static_cast<NetworkReachability>(7));
            },
            {"user_property:network_status(value:t=offline)", "user_property:network_status(value:t=data)",
             "user_property:network_status(value:t=wifi)", "user_property:network_status(value:t=)"}},
        Row{"SessionStart", [](ITracker& tracker) { tracker.TrackSessionStart(); }, {"login(version:i=1)"}},
        Row{"SessionEnd", [](ITracker& tracker) { tracker.TrackSessionEnd(42); }, {"session_end(value:i=42, version:i=1)"}},
        Row{"ButtonClicked", [](ITracker& tracker) { tracker.TrackButtonClicked("sound", "on"); },
            {"gui_interaction(gui_element:t=sound, value:t=on, version:i=1)"}},
        Row{"ButtonClickedWithoutValue", [](ITracker& tracker) { tracker.TrackButtonClicked("instagram", ""); },
            {"gui_interaction(gui_element:t=instagram, version:i=1)"}},
        Row{"Xpromo", [](ITracker& tracker) { tracker.TrackXpromo(Entry("Other Game")); },
            {"add_to_wishlist(content_type:t=Other Game, version:i=1)"}},
        Row{"BoosterUse", [](ITracker& tracker) { tracker.TrackBoosterUse("Shuffle", 2, 12); },
            {"booster_use(booster_type:t=Shuffle, booster_balance:i=2, booster_use_level:i=12, version:i=1)"}},
        Row{"BoosterCollect", [](ITracker& tracker) { tracker.TrackBoosterCollect("Match", "Rewarded", 3, 1); },
            {"booster_collect(booster_type:t=Match, booster_unlocktype:t=Rewarded, booster_balance:i=3, "
             "booster_amount:i=1, version:i=1)"}},
        Row{"TutorialComplete", [](ITracker& tracker) { tracker.TrackTutorialComplete(2); },
            {"tutorial_complete(level:i=2, version:i=1)"}}),
    [](const ::testing::TestParamInfo<Row>& testInfo) { return testInfo.param.name; });

// Has no SetUp, so each test begins without level state and adds just what it is about.
class FirebaseLevelValuesTest : public TrackerFixture {
 protected:
  std::vector<std::string> Sent() const { return Lines(sdk::streams::kFirebaseAnalytics); }
  FirebaseTracker tracker;
};

// One test covers two reads from the game context: starting a level reports how the previous one
// ended, and ending a level reports the stored meta data.
TEST_F(FirebaseLevelValuesTest, PreviousResultAndMetaDataComeFromTheGameContext) {
  game().ReplaceLevelStartTimestamp(std::chrono::sys_days{std::chrono::year{2025} / 1 / 1} + std::chrono::seconds(10));
  game().ReplaceLevelType("Normal");
  // With no stored result, level_start reports "app_start", as the LevelStart row shows; this
  // value has to replace that default.
  game().ReplaceLevelEndResult("fail");
  // Only the second slot is set, so a mix-up between the three shows at once: the expected values
  // are 0, 9 and 0.
  game().ReplaceLevelTrackingMetaData2(9);
  tracker.TrackLevelStart(1, 1, false);
  tracker.TrackLevelFail(1, 1, false, Meta(1, 2.f, 0, false, false));
  const auto lines = Sent();
  // Must stop the test on failure, because the checks below index the first two lines.
  ASSERT_EQ(lines.size(), 2u);
  // Searches for the one parameter instead of comparing the whole event, so unrelated changes to
  // it do not break this test. The streamed line shows the real event when the search fails.
  EXPECT_NE(lines[0].find("previous_result:t=fail"), std::string::npos) << lines[0];
  // The three fields are matched as one piece of text, so their order counts along with their
  // values.
  EXPECT_NE(lines[1].find("meta_data1:i=0, meta_data2:i=9, meta_data3:i=0"), std::string::npos) << lines[1];
}

// Removes one gap at a time: start time, then level type, then record. Each call therefore fails
// for the next missing input, and the order of the steps must stay as it is.
TEST_F(FirebaseLevelValuesTest, MissingLevelStateOrRecordFailsBeforeSending) {
  EXPECT_THROW(tracker.TrackLevelStart(1, 1, false), std::runtime_error);  // no LevelStartTimestamp
  // Without this the next call would throw for the start time again and say nothing about the
  // level type.
  game().ReplaceLevelStartTimestamp(std::chrono::sys_days{std::chrono::year{2025} / 1 / 1});
  EXPECT_THROW(tracker.TrackLevelStart(1, 1, false), std::runtime_error);  // no LevelType
  // Completes the level state, so the null record is the one thing left to make the last call
  // throw.
  game().ReplaceLevelType("Normal");
  EXPECT_THROW(tracker.TrackLevelComplete(1, 1, false, nullptr), std::runtime_error);
  // Covers the three failed calls together: inputs have to be read before anything is sent, or a
  // partial event would be listed here.
  EXPECT_TRUE(Sent().empty());
}

// Reuses the tracker, Sent and the empty context of its base. The tests of the base fixture are
// not run again for this class.
class FirebaseSkinUnlockTest : public FirebaseLevelValuesTest {
 protected:
  // Registers a skin as a game entity, the place where the tracker must find it by type and id.
  // The type is always "Block", so lookups have to pass "Block" as well. The meaning of order
  // depends on the unlock type; for Buy it is also the price.
  void AddSkin(const std::string& id, SkinUnlockType type, int order) {
    // Held by a shared pointer, so the entity can keep the data after this function returns.
    auto data = std::make_shared<Twinspot::BlockSkinData>();
    data->Id = id;
    data->UnlockType = type;
    data->UnlockOrder = order;
    // The context creates the entity and hands out a plain pointer, so nothing is deleted here.
    GameEntity* skin = game().CreateEntity();
    skin->AddSkinId(id);
    skin->AddSkinType("Block");
    skin->AddSkinData(data);
  }
};

// One skin per unlock type, each with a different order value, so a mixed-up lookup changes the
// numbers. Level and Buy are reported with method "specific", Progress with "random".
TEST_F(FirebaseSkinUnlockTest, ReportsTheUnlockTypeMethodBalanceAndCost) {
  AddSkin("b2", SkinUnlockType::Level, 3);
  // For a Buy skin the order value is also the cost: 400 appears as unlock_value and as cost,
  // while the other two types report cost 0.
  AddSkin("b5", SkinUnlockType::Buy, 400);
  AddSkin("b7", SkinUnlockType::Progress, 6);
  // Lower than the price of b5 on purpose of the check: the balance goes out as stored, 120 in all
  // three events, with no cost taken off.
  game().ReplaceCurrency(120);
  // The level argument 9 does not appear in the expected events, so unlock_value 3 must come from
  // the skin data.
  tracker.TrackSkinUnlocked("Block", "b2", 9);
  tracker.TrackSkinUnlocked("Block", "b5", 9);
  tracker.TrackSkinUnlocked("Block", "b7", 9);
  EXPECT_EQ(Sent(), (std::vector<std::string>{
                        "skin_unlocked(id:t=Block_b2, skin_type:t=Block, skinId:t=b2, purchase_type:t=Level, "
                        "unlock_value:i=3, method:t=specific, balance:i=120, cost:i=0, version:i=1)",
                        "skin_unlocked(id:t=Block_b5, skin_type:t=Block, skinId:t=b5, purchase_type:t=Buy, "
                        "unlock_value:i=400, method:t=specific, balance:i=120, cost:i=400, version:i=1)",
                        "skin_unlocked(id:t=Block_b7, skin_type:t=Block, skinId:t=b7, purchase_type:t=Progress, "
                        "unlock_value:i=6, method:t=random, balance:i=120, cost:i=0, version:i=1)"}));
}

// The puzzle runs without the currency feature: the unlock is reported without a balance.
// An unknown skin is an error, and nothing is sent for it.
TEST_F(FirebaseSkinUnlockTest, WithoutCurrencyTheUnlockGoesWithoutABalance) {
  // No currency is set before this unlock, which is the whole difference from the test above for
  // the same skin.
  AddSkin("b2", SkinUnlockType::Level, 3);
  tracker.TrackSkinUnlocked("Block", "b2", 1);
  // The balance key has to be absent; sending it as 0 would read as a player with no money and
  // fails the comparison.
  EXPECT_EQ(Sent(), (std::vector<std::string>{
                        "skin_unlocked(id:t=Block_b2, skin_type:t=Block, skinId:t=b2, purchase_type:t=Level, "
                        "unlock_value:i=3, method:t=specific, cost:i=0, version:i=1)"}));
  // With a balance in place, the missing skin is the only thing that can make the next call fail.
  game().ReplaceCurrency(5);
  EXPECT_THROW(tracker.TrackSkinUnlocked("Block", "missing", 1), std::runtime_error);
  // Still the one event from the first unlock, so the failed call added nothing.
  EXPECT_EQ(Sent().size(), 1u);
}

}  // namespace
}  // namespace tracking_test
