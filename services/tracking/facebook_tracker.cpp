/*
 * Turns game happenings into Facebook app events. A tracking call builds its parameters with the
 * small helpers and hands them to a Log overload, which ends in one LogAppEvent call on the SDK
 * that Social() looks up afresh. Nothing is kept between calls, so they do not depend on one
 * another. Operations with an empty body never reach the SDK and work without it; those that log
 * throw std::runtime_error when it is absent. Interstitials and rewarded videos share the
 * impression and click event names and differ in the ad type.
 */
#include "services/tracking/facebook_tracker.h"

#include "entity/app/config_types.h"
#include "frame/facades/level_meta_data.h"
#include "frame/util/invariant_number.h"
#include "platform/sdk/sdks.h"
#include "services/tracking/tracker_support.h"
#include "services/tracking/tracking_events.h"

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

using TrackerSupport::Flag;
namespace E = TrackingEvents;

namespace {

using Parameters = std::vector<sdk::SocialParameter>;

// Throws when there is no SDK, so callers can use the reference without a null check. It is
// borrowed for the call and not stored.
sdk::ISocialSdk& Social() {
  sdk::ISocialSdk* social = TrackerSupport::Sdks().social;
  if (social == nullptr) throw std::runtime_error("The social SDK is not available");
  return *social;
}

// The other two overloads end here and fill in std::nullopt for what an event lacks, so a missing
// value stays distinct from 0 and a missing list from an empty one.
void Log(const std::string& name, std::optional<float> valueToSum, std::optional<Parameters> parameters) {
  Social().LogAppEvent(name, valueToSum, parameters);
}

// An event without a value to sum.
void Log(const std::string& name, Parameters parameters) { Log(name, std::nullopt, std::move(parameters)); }
// An event with neither a value nor parameters.
void Log(const std::string& name) { Log(name, std::nullopt, std::nullopt); }

sdk::SocialParameter Text(const char* key, std::string value) { return {key, std::move(value)}; }
// Writes the number in decimal, so 12 is sent as "12". A bool passed to Text would also pick this
// overload and go out as "1" or "0", which is why flags go through Bool.
sdk::SocialParameter Text(const char* key, int value) { return {key, std::to_string(value)}; }
sdk::SocialParameter Bool(const char* key, bool value) { return {key, std::string(Flag(value))}; }
// Keeps the number numeric, unlike Text; swapping one for the other changes the type the service
// receives.
sdk::SocialParameter Int(const char* key, int value) { return {key, static_cast<std::int32_t>(value)}; }

// The common part of the level events. TrackLevelComplete appends to this list, so a parameter
// added here shows up there as well as in start, retry, fail, hint and skip.
Parameters LevelParameters(int level, int shownLevel, bool reused) {
  return {Text(E::LevelParamLevel, level), Text(E::LevelParamShownLevel, shownLevel),
          Bool(E::LevelParamReused, reused)};
}

// Joins type and id with an underscore, so type "hat" and id "7" give "hat_7". The parts are also
// sent separately, since the joined text cannot be split reliably when a part contains an
// underscore.
Parameters SkinParameters(const std::string& skinType, const std::string& skinId, int level) {
  return {Text("id", skinType + "_" + skinId), Text("skinType", skinType), Text("skinId", skinId),
          Text(E::LevelParamLevel, level)};
}

}  // namespace

void FacebookTracker::TrackCurrencyReceived(const std::string&, int, int) {}

void FacebookTracker::TrackCompleteAllLevels(int level, bool reused) {
  Log(E::LevelAllComplete, {Text(E::LevelParamLevel, level), Bool(E::LevelParamReused, reused)});
}

void FacebookTracker::TrackLevelStart(int level, int shownLevel, bool reused) {
  Log(E::LevelStart, LevelParameters(level, shownLevel, reused));
}

void FacebookTracker::TrackLevelComplete(int level, int shownLevel, bool reused,
                                         const std::shared_ptr<LevelMetaData>& data) {
  // Gets the record before any parameter is built, so a failure here leaves nothing logged.
  const LevelMetaData& record = TrackerSupport::Data(data.get(), "TrackLevelComplete");
  Parameters parameters = LevelParameters(level, shownLevel, reused);
  parameters.push_back(Text(E::LevelParamDuration, InvariantNumber::Grouped(record.Duration, 2)));
  parameters.push_back(Text(E::LevelParamFails, record.Fails));
  parameters.push_back(Text(E::LevelParamRetries, record.Retries));
  parameters.push_back(Bool(E::LevelParamSkipped, record.Skipped));
  parameters.push_back(Bool(E::LevelParamHint, record.Hint));
  Log(E::LevelComplete, std::move(parameters));
}

// Retry, fail and skip ignore the level record, so its pointer may be null; duration and counts go
// out with the completion event.
void FacebookTracker::TrackLevelRetry(int level, int shownLevel, bool reused, const std::shared_ptr<LevelMetaData>&) {
  Log(E::LevelRetry, LevelParameters(level, shownLevel, reused));
}

void FacebookTracker::TrackLevelFail(int level, int shownLevel, bool reused, const std::shared_ptr<LevelMetaData>&) {
  Log(E::LevelFail, LevelParameters(level, shownLevel, reused));
}

void FacebookTracker::TrackLevelHint(int level, int shownLevel, bool reused) {
  Log(E::LevelHint, LevelParameters(level, shownLevel, reused));
}

void FacebookTracker::TrackLevelSkip(int level, int shownLevel, bool reused, const std::shared_ptr<LevelMetaData>&) {
  Log(E::LevelSkip, LevelParameters(level, shownLevel, reused));
}

void FacebookTracker::TrackSkinUnlocked(const std::string& skinType, const std::string& skinId, int level) {
  Log(E::SkinUnlocked, SkinParameters(skinType, skinId, level));
}

void FacebookTracker::TrackSkinSelected(const std::string& skinType, const std::string& skinId, int level) {
  Log(E::SkinSelected, SkinParameters(skinType, skinId, level));
}

void FacebookTracker::TrackSkinSelectorButton() { Log(E::SkinSelectorButton); }
void FacebookTracker::TrackInstagramSkin() { Log(E::SkinInstagram); }
// The interstitial milestones borrow Facebook's predefined event names, and the text, such as
// "10_inters", tells what really happened. The name differs per milestone, so swapping two changes
// what the service counts under each.
void FacebookTracker::TrackInterstitials10() { Log("fb_mobile_level_achieved", {Text("fb_level", "10_inters")}); }
void FacebookTracker::TrackInterstitial25() {
  Log("fb_mobile_achievement_unlocked", {Text("fb_description", "25_inters")});
}
void FacebookTracker::TrackInterstitial50() { Log("fb_mobile_search", {Text("fb_description", "50_inters")}); }
void FacebookTracker::TrackInterstitial75() { Log("fb_mobile_spent_credits", {Text("fb_description", "75_inters")}); }
void FacebookTracker::TrackInterstitials100() {
  Log("fb_mobile_complete_registration", {Text("fb_description", "100_inters")});
}

void FacebookTracker::TrackInterstitialShow(const std::string& trigger, int, const std::string&, double revenue,
                                            const std::string& country, const std::string& network,
                                            const std::string& adUnitId) {
  const std::string theme = TrackerSupport::ThemeId();  // fails before anything is logged
  // The revenue goes out twice: narrowed to float as the value to sum, and as a double parameter
  // at full precision.
  Log("AdImpression", static_cast<float>(revenue),
      Parameters{Text(E::ParameterAdType, "inters"), Text("fb_content_type", trigger),
                 sdk::SocialParameter{E::ParameterAdRevenue, revenue}, Text(E::ParameterAdCountry, country),
                 Text(E::ParameterAdNetwork, network), Text(E::ParameterAdUnitId, adUnitId), Text(E::Theme, theme)});
}

void FacebookTracker::TrackInterstitialClick(const std::string& trigger, const std::string&) {
  // A fixed 0.1 is summed per click, so ten clicks add up to about 1.0; this call receives no
  // revenue.
  Log("AdClick", 0.1f, Parameters{Text(E::ParameterAdType, "inters"), Text("fb_content_type", trigger)});
}

void FacebookTracker::TrackInterstitialFail(const std::string& trigger, const std::string& errorCode,
                                            const std::string&) {
  Log(E::InterstitialFail, {Text(E::ParameterError, errorCode), Text("fb_content_type", trigger)});
}

void FacebookTracker::TrackBannerClick(const std::string&, const std::string&) {}

void FacebookTracker::TrackRewardedVideoShow(const std::string& trigger, const std::string&) {
  // Read first, as for interstitials, so that a failure leaves no event behind.
  const std::string theme = TrackerSupport::ThemeId();
  // Shares its event name with interstitial impressions, so the sums mix: an interstitial with
  // revenue 0.05 and one rewarded video, counted at a fixed 0.02, give 0.07. The ad type separates
  // them.
  Log("AdImpression", 0.02f,
      Parameters{Text(E::ParameterAdType, "rewarded_video"), Text("fb_content_type", trigger), Text(E::Theme, theme)});
}

void FacebookTracker::TrackRewardedVideoComplete(const std::string& trigger, int, const std::string&, double revenue,
                                                 const std::string& country, const std::string& network,
                                                 const std::string& adUnitId) {
  // The revenue is a parameter here without a value to sum; the fixed value is contributed by the
  // show event instead.
  Log(E::RewardedVideoComplete,
      {Text(E::ParameterAdType, "rewarded_video"), Text("fb_content_type", trigger),
       sdk::SocialParameter{E::ParameterAdRevenue, revenue}, Text(E::ParameterAdCountry, country),
       Text(E::ParameterAdNetwork, network), Text(E::ParameterAdUnitId, adUnitId)});
}

void FacebookTracker::TrackRewardedVideoClick(const std::string& trigger, const std::string&) {
  Log("AdClick", 0.1f, Parameters{Text(E::ParameterAdType, "rewarded_video"), Text("fb_content_type", trigger)});
}

void FacebookTracker::TrackRewardedVideoFail(const std::string& trigger, const std::string& errorCode,
                                             const std::string&) {
  Log(E::RewardedVideoFail, {Text(E::ParameterError, errorCode), Text("fb_content_type", trigger)});
}

void FacebookTracker::TrackRate() { Log(E::Rate); }
void FacebookTracker::TrackConsentAlertConfig() {}
void FacebookTracker::TrackPreConsentAlertShow(const std::string&) {}
void FacebookTracker::TrackPreConsentAlertOk(const std::string&) {}
void FacebookTracker::TrackPreConsentAlertCancel(const std::string&) {}
void FacebookTracker::TrackPreConsentAlertLater(const std::string&) {}
void FacebookTracker::TrackConsentAlertShow(const std::string&) {}
void FacebookTracker::TrackConsentAlertOk(const std::string&) {}
void FacebookTracker::TrackConsentAlertCancel(const std::string&) {}

void FacebookTracker::TrackDeeplinkOpen(const std::string& linkId) {
  Log(E::DeeplinkOpen, {Text(E::ParameterDeeplinkId, linkId)});
}

void FacebookTracker::TrackNotificationOpen(const std::string& messageId) {
  Log(E::NotificationOpen, {Text(E::ParameterMessageId, messageId)});
}

void FacebookTracker::TrackGdprOptOut(bool advertising, bool analytics) {
  Log(E::GdprOptOut, {Bool(E::ParameterGdprAdvertising, advertising), Bool(E::ParameterGdprAnalytics, analytics)});
}

void FacebookTracker::TrackScreen(const std::string&, const std::string&) {}

void FacebookTracker::TrackNotificationPermission(bool granted) {
  // Built directly and not with Bool, so the service gets a real flag, unlike the GDPR choices
  // above.
  Log(E::NotificationPermission, {sdk::SocialParameter{E::NotificationPermissionParamGranted, granted}});
}

void FacebookTracker::TrackTrackingAuthorizationStatus(TrackingAuthorizationStatus) {}
void FacebookTracker::TrackConversionValue(const LtvPredictionResponse&, bool, int, const std::string&,
                                           const std::string&) {}
void FacebookTracker::TrackLtv(double) {}
void FacebookTracker::TrackNetworkStatus(NetworkReachability) {}

void FacebookTracker::TrackSafeArea(const std::string& debugString) {
  Log(E::SafeArea, {Text(E::ParameterSafeArea, debugString)});
}

void FacebookTracker::TrackSessionStart() {
  // Activation comes before the session event. A missing SDK already throws here, so neither call
  // is made.
  Social().ActivateApp();
  Log(E::SessionStart);
}

void FacebookTracker::TrackSessionEnd(int duration) { Log(E::SessionEnd, {Int(E::Duration, duration)}); }

void FacebookTracker::TrackButtonClicked(const std::string&, const std::string&) {}

void FacebookTracker::TrackXpromo(const XpromoEntry& entry) {
  // The fixed content id "xpromo" marks these entries within the predefined wishlist event; the
  // entry's name goes into the content type.
  Log("fb_mobile_add_to_wishlist", {Text("fb_content_id", "xpromo"), Text("fb_content_type", entry.Name)});
}

void FacebookTracker::TrackBoosterUse(const std::string& boostType, int balance, int level) {
  // The level is an integer here, while the level, skin and tutorial events send it as text.
  Log(E::BoosterUse,
      {Text(E::BoosterTypeParam, boostType), Int(E::BoosterBalance, balance), Int(E::BoosterUseLevelParam, level)});
}

void FacebookTracker::TrackBoosterCollect(const std::string& boostType, const std::string& unlockType, int balance,
                                          int amount) {
  Log(E::BoosterCollect, {Text(E::BoosterTypeParam, boostType), Text(E::BoosterUnlockTypeParam, unlockType),
                          Int(E::BoosterBalance, balance), Int(E::BoosterAmount, amount)});
}

void FacebookTracker::TrackTutorialComplete(int level) { Log("tutorial_complete", {Text(E::LevelParamLevel, level)}); }
