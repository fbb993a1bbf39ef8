/*
 * Reports game happenings to Firebase Analytics as versioned events and as user properties. The
 * tracking methods gather typed parameters and pass them to the LogEvent overloads, which meet in
 * the one that appends the version and calls the SDK. Level and skin events also read the shared
 * game context, so the level start time, the level type and the skin entities must be in place
 * before those calls; a missing one throws std::runtime_error and the event is not sent.
 * Operations with an empty body touch neither the SDK nor the context.
 */
#include "services/tracking/firebase_tracker.h"

#include "entity/app/config_types.h"
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "entity/game/generated/Game.h"
#include "frame/facades/level_meta_data.h"
#include "frame/facades/ltv_prediction_response.h"
#include "frame/util/invariant_number.h"
#include "meta/skins/skin_data.h"
#include "platform/sdk/sdks.h"
#include "services/tracking/tracker_support.h"
#include "services/tracking/tracking_events.h"

#include <chrono>
#include <stdexcept>
#include <utility>

using TrackerSupport::Flag;
namespace E = TrackingEvents;
namespace F = FirebaseAnalyticsNames;

namespace {

// Throws when the SDK is absent, so callers use the reference without a null check. It is looked
// up again on each use.
sdk::IFirebaseAnalytics& Analytics() {
  sdk::IFirebaseAnalytics* analytics = TrackerSupport::Sdks().firebaseAnalytics;
  if (analytics == nullptr) throw std::runtime_error("The analytics SDK is not available");
  return *analytics;
}

sdk::AnalyticsParameter Text(const char* name, std::string value) { return {name, std::move(value)}; }
sdk::AnalyticsParameter Integer(const char* name, std::int64_t value) { return {name, value}; }
sdk::AnalyticsParameter Double(const char* name, double value) { return {name, value}; }

GameContext& Game() { return TrackerSupport::SharedContexts().game(); }

// Needs the level start in the game context and throws otherwise. The cast drops the fraction of a
// second, so 1700.9 s after the clock's epoch becomes 1700. Both the start and the end event send
// this number, which lets the two be matched.
std::int64_t LevelStartSeconds() {
  GameContext& game = Game();
  if (!game.hasLevelStartTimestamp()) throw std::runtime_error("LevelStartTimestamp is missing");
  return std::chrono::duration_cast<std::chrono::seconds>(game.levelStartTimestamp().Value.time_since_epoch()).count();
}

// An absent level type is an error rather than a blank, so level start and end events do not go
// out without one.
std::string LevelTypeText() {
  GameContext& game = Game();
  if (!game.hasLevelType()) throw std::runtime_error("LevelType is missing");
  return game.levelType().Value;
}

// The skin configuration's cost step per further Money skin; the configuration interface
// gains the getter with the skin economy.
template <class Config>
int ThemeCostIncreaseOf(const Config& config) {
  // The template makes this test depend on the configuration type: without the getter the first
  // branch is discarded and the code still compiles, and the call throws when reached. That
  // happens on the Money path of GetSkinCost, so other unlock types do not need the getter.
  if constexpr (requires { config.ThemeCostIncrease(); }) {
    return config.ThemeCostIncrease();
  } else {
    throw std::runtime_error("The skin configuration has no ThemeCostIncrease");
  }
}

std::string NetworkStatusText(NetworkReachability status) {
  // There is no default, so a compiler can warn when the enumeration gains a value; a value
  // without a case reaches the return below.
  switch (status) {
    case NetworkReachability::NotReachable:
      return "offline";
    case NetworkReachability::ReachableViaCarrierDataNetwork:
      return "data";
    case NetworkReachability::ReachableViaLocalAreaNetwork:
      return "wifi";
  }
  return "";
}

}  // namespace

// --- the SDK calls ------------------------------------------------------------------------

void FirebaseTracker::LogEvent(int version, const std::string& name, Parameters parameters) {
  // The list is taken by value, so adding to it leaves the caller's copy alone. The version goes
  // last and lets the service tell layouts of one event name apart, for example 1 and 2 of the ad
  // failure.
  parameters.push_back(Integer("version", version));
  Analytics().LogEvent(name, parameters);
}

void FirebaseTracker::LogEvent(int version, const std::string& name, const std::string& param,
                               const std::string& value) {
  LogEvent(version, name, Parameters{sdk::AnalyticsParameter{param, value}});
}

void FirebaseTracker::LogEvent(int version, const std::string& name, const std::string& param, double value) {
  LogEvent(version, name, Parameters{sdk::AnalyticsParameter{param, value}});
}

void FirebaseTracker::LogEvent(int version, const std::string& name, const std::string& param, int value) {
  // The cast picks the 64-bit overload; without it this function would call itself without end.
  // The int overload is needed because a plain int converts equally well to double and to 64 bits,
  // so such a call would be ambiguous.
  LogEvent(version, name, param, static_cast<std::int64_t>(value));
}

void FirebaseTracker::LogEvent(int version, const std::string& name, const std::string& param, std::int64_t value) {
  LogEvent(version, name, Parameters{sdk::AnalyticsParameter{param, value}});
}

void FirebaseTracker::SetUserProperty(const std::string& name, const std::string& value) {
  Analytics().SetUserProperty(name, value);
}

// --- levels ---------------------------------------------------------------------------------

void FirebaseTracker::TrackCurrencyReceived(const std::string& trigger, int amount, int balance) {
  LogEvent(1, E::CurrencyReceive,
           {Text(E::ParameterCurrencyTrigger, trigger), Integer(E::ParameterCurrencyAmount, amount),
            Integer(E::ParameterCurrencyBalance, balance)});
}

void FirebaseTracker::TrackCompleteAllLevels(int, bool) {}

void FirebaseTracker::TrackLevelStart(int level, int shownLevel, bool reused) {
  // Start time and level type are both read before LogEvent, so a missing one stops the event as a
  // whole.
  const std::int64_t started = LevelStartSeconds();
  GameContext& game = Game();
  // The result of the level before must still be in the context at this point; with none recorded,
  // "app_start" is sent. Neither this method nor TrackLevelEnd stores a result.
  const std::string previous = game.hasLevelEndResult() ? game.levelEndResult().Value : "app_start";
  const std::string type = LevelTypeText();
  LogEvent(2, F::kEventLevelStart,
           {Integer(E::LevelParamLevelId, level), Integer(F::kParameterLevel, shownLevel),
            Text(E::LevelParamReused, Flag(reused)), Integer(E::LevelParamStartTimestamp, started),
            Text(E::LevelParamPreviousResult, previous), Text(E::LevelParamProgression, type)});
}

// The shared end event for complete, skip, retry and fail. They differ in the result text, which
// is passed in and not read from the context.
void FirebaseTracker::TrackLevelEnd(int level, int shownLevel, bool reused, const LevelMetaData* levelMetaData,
                                    const std::string& result) {
  const LevelMetaData& data = TrackerSupport::Data(levelMetaData, "TrackLevelEnd");
  const std::string type = LevelTypeText();
  const std::int64_t started = LevelStartSeconds();
  GameContext& game = Game();
  // These three numbers are optional, unlike the start time and the type; an absent one is sent as
  // 0 and then looks the same as a recorded 0.
  const std::int64_t meta1 = game.hasLevelTrackingMetaData1() ? game.levelTrackingMetaData1().Value : 0;
  const std::int64_t meta2 = game.hasLevelTrackingMetaData2() ? game.levelTrackingMetaData2().Value : 0;
  const std::int64_t meta3 = game.hasLevelTrackingMetaData3() ? game.levelTrackingMetaData3().Value : 0;
  // "level" twice: the level index, then the platform's level key with the shown level.
  LogEvent(3, F::kEventLevelEnd,
           {Integer(E::LevelParamLevel, level), Integer(E::LevelParamLevelId, level),
            Integer(F::kParameterLevel, shownLevel), Text(E::LevelParamReused, Flag(reused)),
            Double(E::LevelParamDuration, data.Duration), Text(E::LevelParamSkipped, Flag(data.Skipped)),
            Text(E::LevelParamHint, Flag(data.Hint)), Text(E::LevelParamProgression, type),
            Integer(E::LevelParamStartTimestamp, started), Text(E::LevelParamEndResult, result),
            Integer(E::LevelParamMetaData1, meta1), Integer(E::LevelParamMetaData2, meta2),
            Integer(E::LevelParamMetaData3, meta3)});
}

void FirebaseTracker::TrackLevelComplete(int level, int shownLevel, bool reused,
                                         const std::shared_ptr<LevelMetaData>& data) {
  const LevelMetaData& record = TrackerSupport::Data(data.get(), "TrackLevelComplete");
  // The completion call also covers a skip: with Skipped set in the record, the level ends with
  // "skip" in place of "complete".
  TrackLevelEnd(level, shownLevel, reused, &record, record.Skipped ? "skip" : "complete");
}

void FirebaseTracker::TrackLevelRetry(int level, int shownLevel, bool reused,
                                      const std::shared_ptr<LevelMetaData>& levelMetaData) {
  TrackLevelEnd(level, shownLevel, reused, levelMetaData.get(), "retry");
}

void FirebaseTracker::TrackLevelFail(int level, int shownLevel, bool reused,
                                     const std::shared_ptr<LevelMetaData>& levelMetaData) {
  TrackLevelEnd(level, shownLevel, reused, levelMetaData.get(), "fail");
}

void FirebaseTracker::TrackLevelHint(int level, int shownLevel, bool reused) {
  LogEvent(1, E::LevelHint,
           {Integer(E::LevelParamLevel, level), Integer(E::LevelParamShownLevel, shownLevel),
            Text(E::LevelParamReused, Flag(reused))});
}

// A skipped level is reported by TrackLevelComplete with the result "skip"; an event here too
// would count it twice when both are called.
void FirebaseTracker::TrackLevelSkip(int, int, bool, const std::shared_ptr<LevelMetaData>&) {}

// --- skins ----------------------------------------------------------------------------------

int FirebaseTracker::GetSkinCost(const SkinData& skinData) {
  // The cost depends on the unlock type: a computed price for Money, the unlock order itself for
  // Buy, and 0 for the rest, such as Progress and Chest.
  switch (skinData.UnlockType) {
    case SkinUnlockType::Money: {
      GameEntity* cost = ContextsExtensions::GetEntityWithSkinCost(Game(), skinData.Type());
      if (cost == nullptr) throw std::runtime_error("No SkinCost for the skin type " + skinData.Type());
      ConfigContext& config = TrackerSupport::SharedContexts().config();
      if (!config.hasSkinConfig() || !config.skinConfig().value) throw std::runtime_error("SkinConfig is missing");
      // Takes one step off the current cost to get the price before the last raise: with 300 in
      // the context and a step of 50, 250 is reported. This matches the price paid if the cost is
      // raised before the unlock is tracked.
      return cost->skinCost().Value - ThemeCostIncreaseOf(*config.skinConfig().value);
    }
    case SkinUnlockType::Buy:
      // The unlock order serves as the price, so the unlock event's "unlock_value" and "cost" are
      // equal: an order of 500 gives 500 in both.
      return skinData.UnlockOrder;
    default:
      return 0;
  }
}

void FirebaseTracker::TrackSkinUnlocked(const std::string& skinType, const std::string& skinId, int) {
  GameContext& game = Game();
  // The skin is found by id alone. The given type is used for the event's texts, while cost and
  // unlock type come from the entity's own record.
  GameEntity* skin = ContextsExtensions::GetEntityWithSkinId(game, skinId);
  if (skin == nullptr || !skin->hasSkinData() || !skin->skinData().Value)
    throw std::runtime_error("No skin entity with the id " + skinId);
  const SkinData& data = *skin->skinData().Value;
  const SkinUnlockType type = data.UnlockType;
  // These types are reported as a random pick; Buy and other types count as "specific".
  const bool random =
      type == SkinUnlockType::Money || type == SkinUnlockType::Progress || type == SkinUnlockType::Chest;
  // Computed before the list is built, because a Money skin without cost or configuration throws,
  // and then no event goes out.
  const int cost = GetSkinCost(data);
  Parameters parameters = {Text("id", skinType + "_" + skinId),
                           Text("skin_type", skinType),
                           Text("skinId", skinId),
                           Text("purchase_type", TrackerSupport::Name(type)),
                           Integer("unlock_value", data.UnlockOrder),
                           Text("method", random ? "random" : "specific")};
  // The balance exists only while the currency feature runs (the puzzle game runs without
  // it): the unlock is still reported, without a balance, rather than lost.
  if (game.hasCurrency()) parameters.push_back(Integer("balance", game.currency().Value));
  parameters.push_back(Integer("cost", cost));
  LogEvent(1, E::SkinUnlocked, std::move(parameters));
}

void FirebaseTracker::TrackSkinSelected(const std::string& skinType, const std::string& skinId, int) {
  // Needs no skin entity, so an unknown id is reported as it stands. The three keys match those of
  // the unlock event, mixed spelling included, so the two can be compared.
  LogEvent(1, E::SkinSelected,
           {Text("id", skinType + "_" + skinId), Text("skin_type", skinType), Text("skinId", skinId)});
}

void FirebaseTracker::TrackSkinSelectorButton() {}
void FirebaseTracker::TrackInstagramSkin() {}
// The milestones send nothing; TrackInterstitialShow reports the running total as a user property
// instead.
void FirebaseTracker::TrackInterstitials10() {}
void FirebaseTracker::TrackInterstitial25() {}
void FirebaseTracker::TrackInterstitial50() {}
void FirebaseTracker::TrackInterstitial75() {}
void FirebaseTracker::TrackInterstitials100() {}

// --- adverts --------------------------------------------------------------------------------

void FirebaseTracker::TrackInterstitialShow(const std::string& trigger, int total, const std::string& funnel,
                                            double revenue, const std::string& country, const std::string& network,
                                            const std::string& adUnitId) {
  // Set before the event, so that the event is logged with the new total, such as "25" for a total
  // of 25.
  SetUserProperty(E::UserPropertyTotalInterstitials, std::to_string(total));
  LogEvent(1, E::AdShow,
           {Text(E::ParameterAdType, "interstitial"), Text(E::ParameterAdFunnel, funnel),
            Text(E::ParameterAdLocation, trigger), Double(E::ParameterAdRevenue, revenue),
            Text(E::ParameterAdCountry, country), Text(E::ParameterAdNetwork, network),
            Text(E::ParameterAdUnitId, adUnitId)});
}

void FirebaseTracker::TrackInterstitialClick(const std::string& trigger, const std::string& funnel) {
  LogEvent(1, E::AdClick,
           {Text(E::ParameterAdType, "interstitial"), Text(E::ParameterAdFunnel, funnel),
            Text(E::ParameterAdLocation, trigger)});
}

void FirebaseTracker::TrackInterstitialFail(const std::string& trigger, const std::string& errorCode,
                                            const std::string& funnel) {
  // Version 2 carries the error code as a reason; the rewarded video's failure, at version 1,
  // leaves it out.
  LogEvent(2, E::AdFail,
           {Text(E::ParameterAdType, "interstitial"), Text(E::ParameterAdFunnel, funnel),
            Text(E::ParameterAdFailReason, errorCode), Text(E::ParameterAdLocation, trigger)});
}

void FirebaseTracker::TrackBannerClick(const std::string& trigger, const std::string& funnel) {
  LogEvent(
      1, E::AdClick,
      {Text(E::ParameterAdType, "banner"), Text(E::ParameterAdFunnel, funnel), Text(E::ParameterAdLocation, trigger)});
}

void FirebaseTracker::TrackRewardedVideoShow(const std::string& trigger, const std::string& funnel) {
  // No revenue is given at this point; it goes out on completion, under the same "rewarded" ad
  // type.
  LogEvent(1, E::AdShow,
           {Text(E::ParameterAdType, "rewarded"), Text(E::ParameterAdFunnel, funnel),
            Text(E::ParameterAdLocation, trigger)});
}

void FirebaseTracker::TrackRewardedVideoComplete(const std::string& trigger, int total, const std::string& funnel,
                                                 double revenue, const std::string& country, const std::string& network,
                                                 const std::string& adUnitId) {
  // The rewarded total is updated when a video completes, not when it is shown, in contrast to
  // interstitials.
  SetUserProperty(E::UserPropertyTotalRewarded, std::to_string(total));
  LogEvent(
      1, E::AdComplete,
      {Text(E::ParameterAdType, "rewarded"), Text(E::ParameterAdFunnel, funnel), Text(E::ParameterAdLocation, trigger),
       Double(E::ParameterAdRevenue, revenue), Text(E::ParameterAdCountry, country),
       Text(E::ParameterAdNetwork, network), Text(E::ParameterAdUnitId, adUnitId)});
}

void FirebaseTracker::TrackRewardedVideoClick(const std::string& trigger, const std::string& funnel) {
  LogEvent(1, E::AdClick,
           {Text(E::ParameterAdType, "rewarded"), Text(E::ParameterAdFunnel, funnel),
            Text(E::ParameterAdLocation, trigger)});
}

void FirebaseTracker::TrackRewardedVideoFail(const std::string& trigger, const std::string&,
                                             const std::string& funnel) {
  LogEvent(1, E::AdFail,
           {Text(E::ParameterAdType, "rewarded"), Text(E::ParameterAdFunnel, funnel),
            Text(E::ParameterAdLocation, trigger)});
}

// --- rating and consent ---------------------------------------------------------------------

void FirebaseTracker::TrackRate() { LogEvent(1, E::Rate, Parameters{}); }
void FirebaseTracker::TrackConsentAlertConfig() {}

void FirebaseTracker::TrackPreConsentAlertShow(const std::string& trigger) {
  // The consent events below share this form, with the trigger as one text parameter; the event
  // name tells the dialogs and the answers apart.
  LogEvent(1, E::PreConsentAlertShow, E::ParameterConsentTrigger, trigger);
}
void FirebaseTracker::TrackPreConsentAlertOk(const std::string& trigger) {
  LogEvent(1, E::PreConsentAlertOk, E::ParameterConsentTrigger, trigger);
}
void FirebaseTracker::TrackPreConsentAlertCancel(const std::string& trigger) {
  LogEvent(1, E::PreConsentAlertCancel, E::ParameterConsentTrigger, trigger);
}
void FirebaseTracker::TrackPreConsentAlertLater(const std::string& trigger) {
  LogEvent(1, E::PreConsentAlertLater, E::ParameterConsentTrigger, trigger);
}
void FirebaseTracker::TrackConsentAlertShow(const std::string& trigger) {
  LogEvent(1, E::ConsentAlertShow, E::ParameterConsentTrigger, trigger);
}
void FirebaseTracker::TrackConsentAlertOk(const std::string& trigger) {
  LogEvent(1, E::ConsentAlertOk, E::ParameterConsentTrigger, trigger);
}
void FirebaseTracker::TrackConsentAlertCancel(const std::string& trigger) {
  LogEvent(1, E::ConsentAlertCancel, E::ParameterConsentTrigger, trigger);
}

// --- links, notifications, privacy, screens -------------------------------------------------

void FirebaseTracker::TrackDeeplinkOpen(const std::string& linkId) {
  LogEvent(1, E::DeeplinkOpen, E::ParameterDeeplinkId, linkId);
}

void FirebaseTracker::TrackNotificationOpen(const std::string& messageId) {
  LogEvent(1, E::NotificationOpen, E::ParameterMessageId, messageId);
}

void FirebaseTracker::TrackGdprOptOut(bool advertising, bool analytics) {
  LogEvent(1, E::GdprOptOut,
           {Text(E::ParameterGdprAdvertising, Flag(advertising)), Text(E::ParameterGdprAnalytics, Flag(analytics))});
}

void FirebaseTracker::TrackScreen(const std::string& game, const std::string& screen) {
  // The arguments cross over: the second, the screen, becomes the screen name, and the first, the
  // game, becomes the screen class.
  LogEvent(1, F::kEventScreenView, {Text(F::kParameterScreenName, screen), Text(F::kParameterScreenClass, game)});
}

void FirebaseTracker::TrackNotificationPermission(bool granted) {
  // Sent as text, where the Facebook tracker sends a real flag. The std::string conversion selects
  // the text overload.
  LogEvent(1, E::NotificationPermission, E::NotificationPermissionParamGranted, std::string(Flag(granted)));
}

void FirebaseTracker::TrackTrackingAuthorizationStatus(TrackingAuthorizationStatus status) {
  // Set as a user property without an event, so it shows up through later events.
  SetUserProperty(E::TrackingAuthStatus, TrackerSupport::Name(status));
}

void FirebaseTracker::TrackConversionValue(const LtvPredictionResponse& prediction, bool updateConversionValue,
                                           int timeSinceInstall, const std::string& countryCode,
                                           const std::string& apiVersion) {
  const std::string preAttUser = Flag(TrackerSupport::PreAttUser());  // fails before anything is sent
  // With updateConversionValue false the property keeps its earlier value while the event still
  // carries the new one: after 5, a prediction of 7 leaves the property at 5 and logs 7.
  if (updateConversionValue) SetUserProperty(E::ParameterConversionValue, std::to_string(prediction.conversionValue));
  // User properties are texts, so the number is formatted here; the event gets the double itself.
  SetUserProperty(E::ParameterPredictedLtv, InvariantNumber::Default(prediction.predictedLtv));
  SetUserProperty(E::ParameterSegment, prediction.segment);
  SetUserProperty(E::ParameterPreAttUser, preAttUser);
  LogEvent(
      1, E::LtvPrediction,
      {Integer(E::ParameterTimeSinceInstall, timeSinceInstall),
       Double(E::ParameterPredictedLtv, prediction.predictedLtv),
       Integer(E::ParameterConversionValue, prediction.conversionValue), Text(E::ParameterSegment, prediction.segment),
       Text(E::ParameterModelVersion, prediction.modelVersion), Text(E::ParameterPreAttUser, preAttUser),
       Text(E::ParameterCountryCode, countryCode), Text(E::ParameterApiVersion, apiVersion)});
}

void FirebaseTracker::TrackLtv(double ltv) {
  SetUserProperty(E::Ltv, InvariantNumber::Default(ltv));
  // The currency is fixed and nothing is converted, so the caller must pass the amount in US
  // dollars.
  LogEvent(1, E::Ltv, {Double(E::ParameterLtv, ltv), Text(E::ParameterCurrency, "USD")});
}

void FirebaseTracker::TrackNetworkStatus(NetworkReachability status) {
  SetUserProperty(E::UserPropertyNetworkStatus, NetworkStatusText(status));
}

void FirebaseTracker::TrackSafeArea(const std::string&) {}

// --- sessions, interface, boosts ------------------------------------------------------------

void FirebaseTracker::TrackSessionStart() { LogEvent(1, F::kEventLogin, Parameters{}); }

// The int picks the overload that widens it, so the length arrives as an integer under the
// platform's own value key.
void FirebaseTracker::TrackSessionEnd(int duration) { LogEvent(1, E::SessionEnd, F::kParameterValue, duration); }

void FirebaseTracker::TrackButtonClicked(const std::string& button, const std::string& value) {
  Parameters parameters{Text(E::ParameterGuiElement, button)};
  // An empty value is left out of the event: button "play" without a value sends just the element
  // and the version.
  if (!value.empty()) parameters.push_back(Text(E::ParameterGuiElementValue, value));
  LogEvent(1, E::GuiInteraction, std::move(parameters));
}

void FirebaseTracker::TrackXpromo(const XpromoEntry& entry) {
  LogEvent(1, F::kEventAddToWishlist, F::kParameterContentType, entry.Name);
}

void FirebaseTracker::TrackBoosterUse(const std::string& boostType, int balance, int level) {
  LogEvent(1, E::BoosterUse,
           {Text(E::BoosterTypeParam, boostType), Integer(E::BoosterBalance, balance),
            Integer(E::BoosterUseLevelParam, level)});
}

void FirebaseTracker::TrackBoosterCollect(const std::string& boostType, const std::string& unlockType, int balance,
                                          int amount) {
  LogEvent(1, E::BoosterCollect,
           {Text(E::BoosterTypeParam, boostType), Text(E::BoosterUnlockTypeParam, unlockType),
            Integer(E::BoosterBalance, balance), Integer(E::BoosterAmount, amount)});
}

// The level goes through the int overload and arrives as an integer, where the Facebook tracker
// sends it as text.
void FirebaseTracker::TrackTutorialComplete(int level) { LogEvent(1, "tutorial_complete", "level", level); }
