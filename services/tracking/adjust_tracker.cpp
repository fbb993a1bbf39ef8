/*
 * Sends a chosen part of the tracking calls to the attribution SDK as events with text parameters.
 * Each sending operation follows the same path: Config() supplies the event token, the operation
 * turns its arguments into callback parameters, and Send looks up the SDK and hands the event
 * over. Handing over comes last, so a missing configuration, service or SDK ends the call with an
 * exception before anything is sent. No state is kept between calls apart from the configuration
 * pointer; session data and counters are read from the shared app context when needed. The
 * remaining operations have empty bodies.
 */
#include "services/tracking/adjust_tracker.h"

#include "entity/app/config_types.h"
#include "entity/app/generated/App.h"
#include "entity/game/contexts.h"
#include "frame/core/time_service.h"
#include "frame/facades/level_meta_data.h"
#include "frame/facades/ltv_prediction_response.h"
#include "frame/util/invariant_number.h"
#include "platform/sdk/sdks.h"
#include "services/tracking/tracker_support.h"

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <utility>

using TrackerSupport::Flag;

namespace {

// Looks the SDK up at each call and keeps no pointer to it. A missing SDK is noticed only here,
// after the token and all parameters have been read, so a configuration error is reported first
// when both are missing.
void Send(const sdk::AttributionEvent& event) {
  sdk::IAttributionSdk* attribution = TrackerSupport::Sdks().attribution;
  if (attribution == nullptr) throw std::runtime_error("The attribution SDK is not available");
  attribution->TrackEvent(event);
}

// Nearest whole number, halves to the even one (12.5 gives 12, 13.5 gives 14).
long long RoundHalfToEven(double value) {
  // floor, unlike a cast, rounds towards minus infinity, which keeps the fraction in [0, 1) for
  // negative values too: -2.5 gives floor -3 and fraction 0.5. The value must be finite and fit a
  // long long, or the cast below is undefined.
  const double floor = std::floor(value);
  const double fraction = value - floor;
  long long whole = static_cast<long long>(floor);
  // Comparing with != 0 rather than == 1 matters for negative odd numbers, whose remainder is -1.
  // So -2.5 starts at -3, is odd, and goes up to -2, while 12.5 starts at 12, is even, and stays.
  if (fraction > 0.5 || (fraction == 0.5 && whole % 2 != 0)) ++whole;
  return whole;
}

// Shared by the unlocked and selected events, so both carry the same four keys. Type "hat" with id
// "7" gives the id "hat_7"; the two parts also go out separately, because a part that contains an
// underscore would make the joined text ambiguous.
void AddSkinParameters(sdk::AttributionEvent& event, const std::string& skinType, const std::string& skinId,
                       int level) {
  event.AddCallbackParameter("id", skinType + "_" + skinId);
  event.AddCallbackParameter("skinType", skinType);
  event.AddCallbackParameter("skinId", skinId);
  event.AddCallbackParameter("level", std::to_string(level));
}

}  // namespace

// A null configuration is accepted here and noticed only when an operation asks for a token, so
// the tracker can be built and its empty operations still work.
AdjustTracker::AdjustTracker(std::shared_ptr<IServiceConfig> config) : _config(std::move(config)) {}

// Every token is read through this check, so no operation dereferences a null configuration. The
// reference is valid only while the tracker holds its pointer; use it within the call.
const IServiceConfig& AdjustTracker::Config() const {
  if (!_config) throw std::runtime_error("The service configuration is missing: no attribution event token");
  return *_config;
}

// The class declares these overrides, so each needs a definition even though it sends nothing;
// removing one breaks the build. The same goes for the other empty bodies below.
void AdjustTracker::TrackCurrencyReceived(const std::string&, int, int) {}
void AdjustTracker::TrackCompleteAllLevels(int, bool) {}
void AdjustTracker::TrackLevelStart(int, int, bool) {}

// Combines three sources in one event: the arguments, the level record and the counters in the app
// context. The record is fetched before the token is read, and the operation's name is passed
// along with it.
void AdjustTracker::TrackLevelComplete(int level, int shownLevel, bool reused,
                                       const std::shared_ptr<LevelMetaData>& data) {
  const LevelMetaData& record = TrackerSupport::Data(data.get(), "TrackLevelComplete");
  sdk::AttributionEvent event(Config().AdjustLevelComplete());
  event.AddCallbackParameter("level", std::to_string(level));
  event.AddCallbackParameter("shown_level", std::to_string(shownLevel));
  event.AddCallbackParameter("reused", Flag(reused));
  // The record's duration is a floating-point value, but the event carries a whole number: 12.5 is
  // sent as "12" and 13.5 as "14".
  event.AddCallbackParameter("duration", std::to_string(RoundHalfToEven(record.Duration)));
  event.AddCallbackParameter("fails", std::to_string(record.Fails));
  event.AddCallbackParameter("retries", std::to_string(record.Retries));
  event.AddCallbackParameter("skipped", Flag(record.Skipped));
  event.AddCallbackParameter("hint", Flag(record.Hint));
  AppContext& app = TrackerSupport::SharedContexts().app();
  // The session length is added only when a session start is known. In that case a missing
  // TimeService throws and the whole event is lost, whereas without a session start the service is
  // not needed at all.
  if (app.hasSessionStart()) {
    if (!TimeService::Instance) throw std::runtime_error("TimeService is missing");
    // The cast to seconds drops the fraction: 90.9 seconds after the session start is sent as
    // "90".
    const auto length = TimeService::Instance->UtcNow() - app.sessionStart().Value;
    event.AddCallbackParameter("current_session_length",
                               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(length).count()));
  }
  // An absent counter leaves its key out of the event instead of sending "0", so a missing key
  // means that the value was not set.
  if (app.hasTotalSessions()) event.AddCallbackParameter("total_sessions", std::to_string(app.totalSessions().Value));
  if (app.hasTotalInterstitials())
    event.AddCallbackParameter("total_inters", std::to_string(app.totalInterstitials().Value));
  if (app.hasTotalRewardedVideos())
    event.AddCallbackParameter("total_rewarded_inters", std::to_string(app.totalRewardedVideos().Value));
  Send(event);
}

void AdjustTracker::TrackLevelRetry(int, int, bool, const std::shared_ptr<LevelMetaData>&) {}
void AdjustTracker::TrackLevelFail(int, int, bool, const std::shared_ptr<LevelMetaData>&) {}
void AdjustTracker::TrackLevelHint(int, int, bool) {}
void AdjustTracker::TrackLevelSkip(int, int, bool, const std::shared_ptr<LevelMetaData>&) {}

// Differs from TrackSkinSelected only in the event token.
void AdjustTracker::TrackSkinUnlocked(const std::string& skinType, const std::string& skinId, int level) {
  sdk::AttributionEvent event(Config().AdjustSkinUnlocked());
  AddSkinParameters(event, skinType, skinId, level);
  Send(event);
}

void AdjustTracker::TrackSkinSelected(const std::string& skinType, const std::string& skinId, int level) {
  sdk::AttributionEvent event(Config().AdjustSkinSelected());
  AddSkinParameters(event, skinType, skinId, level);
  Send(event);
}

void AdjustTracker::TrackSkinSelectorButton() {}
void AdjustTracker::TrackInstagramSkin() {}
void AdjustTracker::TrackInterstitials10() {}
void AdjustTracker::TrackInterstitial25() {}
void AdjustTracker::TrackInterstitial50() {}
void AdjustTracker::TrackInterstitial75() {}
void AdjustTracker::TrackInterstitials100() {}
void AdjustTracker::TrackInterstitialShow(const std::string&, int, const std::string&, double, const std::string&,
                                          const std::string&, const std::string&) {}

// Interstitial and rewarded clicks share the AdjustAdClicked token, so ad_type is what tells them
// apart. The second argument is not sent.
void AdjustTracker::TrackInterstitialClick(const std::string& trigger, const std::string&) {
  sdk::AttributionEvent event(Config().AdjustAdClicked());
  event.AddCallbackParameter("ad_type", "interstitial");
  event.AddCallbackParameter("ad_location", trigger);
  Send(event);
}

void AdjustTracker::TrackInterstitialFail(const std::string&, const std::string&, const std::string&) {}
void AdjustTracker::TrackBannerClick(const std::string&, const std::string&) {}
void AdjustTracker::TrackRewardedVideoShow(const std::string&, const std::string&) {}
void AdjustTracker::TrackRewardedVideoComplete(const std::string&, int, const std::string&, double, const std::string&,
                                               const std::string&, const std::string&) {}

void AdjustTracker::TrackRewardedVideoClick(const std::string& trigger, const std::string&) {
  sdk::AttributionEvent event(Config().AdjustAdClicked());
  event.AddCallbackParameter("ad_type", "rewarded");
  event.AddCallbackParameter("ad_location", trigger);
  Send(event);
}

void AdjustTracker::TrackRewardedVideoFail(const std::string&, const std::string&, const std::string&) {}
void AdjustTracker::TrackRate() {}
void AdjustTracker::TrackConsentAlertConfig() {}
void AdjustTracker::TrackPreConsentAlertShow(const std::string&) {}
void AdjustTracker::TrackPreConsentAlertOk(const std::string&) {}
void AdjustTracker::TrackPreConsentAlertCancel(const std::string&) {}
void AdjustTracker::TrackPreConsentAlertLater(const std::string&) {}
void AdjustTracker::TrackConsentAlertShow(const std::string&) {}
void AdjustTracker::TrackConsentAlertOk(const std::string&) {}
void AdjustTracker::TrackConsentAlertCancel(const std::string&) {}
void AdjustTracker::TrackConsentAlertInfoShow(const std::string&) {}

void AdjustTracker::TrackDeeplinkOpen(const std::string& linkId) {
  sdk::AttributionEvent event(Config().AdjustDeeplinkOpen());
  event.AddCallbackParameter("id", linkId);
  Send(event);
}

void AdjustTracker::TrackNotificationOpen(const std::string& messageId) {
  sdk::AttributionEvent event(Config().AdjustNotificationOpen());
  event.AddCallbackParameter("id", messageId);
  Send(event);
}

void AdjustTracker::TrackGdprOptOut(bool, bool) {}
void AdjustTracker::TrackScreen(const std::string&, const std::string&) {}

void AdjustTracker::TrackNotificationPermission(bool granted) {
  sdk::AttributionEvent event(Config().AdjustNotificationPermission());
  event.AddCallbackParameter("granted", Flag(granted));
  Send(event);
}

void AdjustTracker::TrackTrackingAuthorizationStatus(TrackingAuthorizationStatus) {}

// The third-party event goes out whatever the unnamed flag says, and the prediction's model
// version is not part of it. PreAttUser is asked first, before the configuration, so a failure
// there comes before any event is built.
void AdjustTracker::TrackConversionValue(const LtvPredictionResponse& prediction, bool, int timeSinceInstall,
                                         const std::string& countryCode, const std::string& apiVersion) {
  const bool preAttUser = TrackerSupport::PreAttUser();
  sdk::AttributionEvent event(Config().AdjustConversionValue());
  event.AddCallbackParameter("seconds_since_install", std::to_string(timeSinceInstall));
  // Formatted through InvariantNumber rather than std::to_string, which always prints six decimals
  // and follows the C locale.
  event.AddCallbackParameter("predicted_ltv", InvariantNumber::Default(prediction.predictedLtv));
  event.AddCallbackParameter("conversion_value", std::to_string(prediction.conversionValue));
  event.AddCallbackParameter("segment", prediction.segment);
  event.AddCallbackParameter("pre_att_user", Flag(preAttUser));
  event.AddCallbackParameter("country_id", countryCode);
  event.AddCallbackParameter("api_version", apiVersion);
  Send(event);
}

void AdjustTracker::TrackLtv(double) {}
void AdjustTracker::TrackNetworkStatus(NetworkReachability) {}
void AdjustTracker::TrackSafeArea(const std::string&) {}
void AdjustTracker::TrackSessionStart() {}
void AdjustTracker::TrackSessionEnd(int) {}
void AdjustTracker::TrackButtonClicked(const std::string&, const std::string&) {}
void AdjustTracker::TrackXpromo(const XpromoEntry&) {}
void AdjustTracker::TrackBoosterUse(const std::string&, int, int) {}
void AdjustTracker::TrackBoosterCollect(const std::string&, const std::string&, int, int) {}
void AdjustTracker::TrackTutorialComplete(int) {}
