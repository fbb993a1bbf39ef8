/*
 * Passes tracking calls to the engine's analytics service, either as one of its built-in level
 * calls or as a named custom event. Level start, complete, retry, fail and skip use the built-in
 * calls, which take the level number as a separate argument; the other reported operations go
 * through Custom with a name and keys from TrackingEvents. Small helpers build the typed key and
 * value pairs, and Analytics() looks up the service for every report. Nothing is stored between
 * calls, and operations with empty bodies report nothing.
 */
#include "services/tracking/engine_analytics_tracker.h"

#include "entity/app/config_types.h"
#include "frame/facades/level_meta_data.h"
#include "frame/util/invariant_number.h"
#include "platform/sdk/sdks.h"
#include "services/tracking/tracker_support.h"
#include "services/tracking/tracking_events.h"

#include <optional>
#include <stdexcept>
#include <utility>

using TrackerSupport::Flag;
namespace E = TrackingEvents;

namespace {

// Throws instead of returning null, so callers can use the result directly. The service is not
// owned here, and the reference is meant for the current call only.
sdk::IEngineAnalytics& Analytics() {
  sdk::IEngineAnalytics* analytics = TrackerSupport::Sdks().engineAnalytics;
  if (analytics == nullptr) throw std::runtime_error("The engine analytics service is not available");
  return *analytics;
}

// The three helpers fix the type of a value at the call site. The cast makes a plain int a 64-bit
// integer explicitly, so it cannot be taken for a flag or a floating-point value.
sdk::AnalyticsDatum Integer(const char* key, int value) { return {key, static_cast<std::int64_t>(value)}; }
sdk::AnalyticsDatum Bool(const char* key, bool value) { return {key, value}; }
// Takes the text by value and moves it on, so a temporary such as the result of std::to_string is
// not copied again.
sdk::AnalyticsDatum Text(const char* key, std::string value) { return {key, std::move(value)}; }

// The level itself is left out on purpose, because the built-in level calls receive it as their
// own argument. Custom events have no such argument and must add LevelParamLevel themselves, as
// TrackLevelHint does.
sdk::AnalyticsData LevelData(int shownLevel, bool reused) {
  return {Integer(E::LevelParamShownLevel, shownLevel), Bool(E::LevelParamReused, reused)};
}

// Without data, nullopt is passed on, which is distinct from an empty list. The caller's data is
// built before the service is looked up, so an error in building it comes first.
void Custom(const std::string& name, std::optional<sdk::AnalyticsData> data = std::nullopt) {
  Analytics().CustomEvent(name, data);
}

}  // namespace

void EngineAnalyticsTracker::TrackCurrencyReceived(const std::string&, int, int) {}

// Reported as a custom event, so the level travels inside the data, next to the reused flag.
void EngineAnalyticsTracker::TrackCompleteAllLevels(int level, bool reused) {
  Custom(E::LevelAllComplete,
         sdk::AnalyticsData{Integer(E::LevelParamLevel, level), Bool(E::LevelParamReused, reused)});
}

void EngineAnalyticsTracker::TrackLevelStart(int level, int shownLevel, bool reused) {
  Analytics().LevelStart(level, LevelData(shownLevel, reused));
}

// Starts from the two common values and appends the level record. These additions are all sent as
// text, even the counts and flags: 2 fails go out as "2", while the reused flag from LevelData
// stays a real bool. Changing a helper here changes the type of the reported value.
void EngineAnalyticsTracker::TrackLevelComplete(int level, int shownLevel, bool reused,
                                                const std::shared_ptr<LevelMetaData>& data) {
  const LevelMetaData& record = TrackerSupport::Data(data.get(), "TrackLevelComplete");
  sdk::AnalyticsData extra = LevelData(shownLevel, reused);
  // Formatted differently from the attribution event, which rounds the same duration to a whole
  // number, so the two reports need not show equal texts.
  extra.push_back(Text(E::LevelParamDuration, InvariantNumber::Grouped(record.Duration, 2)));
  extra.push_back(Text(E::LevelParamFails, std::to_string(record.Fails)));
  extra.push_back(Text(E::LevelParamRetries, std::to_string(record.Retries)));
  extra.push_back(Text(E::LevelParamSkipped, Flag(record.Skipped)));
  extra.push_back(Text(E::LevelParamHint, Flag(record.Hint)));
  Analytics().LevelComplete(level, extra);
}

// A retry is reported as quitting the level. The level record is ignored, so a null one does no
// harm here, nor in the fail and skip operations.
void EngineAnalyticsTracker::TrackLevelRetry(int level, int shownLevel, bool reused,
                                             const std::shared_ptr<LevelMetaData>&) {
  Analytics().LevelQuit(level, LevelData(shownLevel, reused));
}

void EngineAnalyticsTracker::TrackLevelFail(int level, int shownLevel, bool reused,
                                            const std::shared_ptr<LevelMetaData>&) {
  Analytics().LevelFail(level, LevelData(shownLevel, reused));
}

// Sends the level as a custom event parameter, together with the same two values that LevelData
// would give.
void EngineAnalyticsTracker::TrackLevelHint(int level, int shownLevel, bool reused) {
  Custom(E::LevelHint,
         sdk::AnalyticsData{Integer(E::LevelParamLevel, level), Integer(E::LevelParamShownLevel, shownLevel),
                            Bool(E::LevelParamReused, reused)});
}

void EngineAnalyticsTracker::TrackLevelSkip(int level, int shownLevel, bool reused,
                                            const std::shared_ptr<LevelMetaData>&) {
  Analytics().LevelSkip(level, LevelData(shownLevel, reused));
}

void EngineAnalyticsTracker::TrackSkinUnlocked(const std::string&, const std::string&, int) {}
void EngineAnalyticsTracker::TrackSkinSelected(const std::string&, const std::string&, int) {}
void EngineAnalyticsTracker::TrackSkinSelectorButton() {}
void EngineAnalyticsTracker::TrackInstagramSkin() {}
void EngineAnalyticsTracker::TrackInterstitials10() {}
void EngineAnalyticsTracker::TrackInterstitial25() {}
void EngineAnalyticsTracker::TrackInterstitial50() {}
void EngineAnalyticsTracker::TrackInterstitial75() {}
void EngineAnalyticsTracker::TrackInterstitials100() {}

// None of the arguments are sent. The only value is the theme id, which TrackerSupport supplies at
// the moment of the call.
void EngineAnalyticsTracker::TrackInterstitialShow(const std::string&, int, const std::string&, double,
                                                   const std::string&, const std::string&, const std::string&) {
  Custom(E::InterstitialShow, sdk::AnalyticsData{Text(E::Theme, TrackerSupport::ThemeId())});
}

void EngineAnalyticsTracker::TrackInterstitialClick(const std::string&, const std::string&) {}

// Only the middle argument, the error code, is forwarded; the first and last texts are dropped.
// TrackRewardedVideoFail does the same under its own event name.
void EngineAnalyticsTracker::TrackInterstitialFail(const std::string&, const std::string& errorCode,
                                                   const std::string&) {
  Custom(E::InterstitialFail, sdk::AnalyticsData{Text(E::ParameterError, errorCode)});
}

void EngineAnalyticsTracker::TrackBannerClick(const std::string&, const std::string&) {}

// Like the interstitial event, this carries the current theme and not the trigger.
void EngineAnalyticsTracker::TrackRewardedVideoShow(const std::string&, const std::string&) {
  Custom(E::RewardedVideoShow, sdk::AnalyticsData{Text(E::Theme, TrackerSupport::ThemeId())});
}

void EngineAnalyticsTracker::TrackRewardedVideoComplete(const std::string&, int, const std::string&, double,
                                                        const std::string&, const std::string&, const std::string&) {}
void EngineAnalyticsTracker::TrackRewardedVideoClick(const std::string&, const std::string&) {}

void EngineAnalyticsTracker::TrackRewardedVideoFail(const std::string&, const std::string& errorCode,
                                                    const std::string&) {
  Custom(E::RewardedVideoFail, sdk::AnalyticsData{Text(E::ParameterError, errorCode)});
}

// Sent without any data, so Custom passes nullopt on to the service.
void EngineAnalyticsTracker::TrackRate() { Custom(E::Rate); }
void EngineAnalyticsTracker::TrackConsentAlertConfig() {}
void EngineAnalyticsTracker::TrackPreConsentAlertShow(const std::string&) {}
void EngineAnalyticsTracker::TrackPreConsentAlertOk(const std::string&) {}
void EngineAnalyticsTracker::TrackPreConsentAlertCancel(const std::string&) {}
void EngineAnalyticsTracker::TrackPreConsentAlertLater(const std::string&) {}
void EngineAnalyticsTracker::TrackConsentAlertShow(const std::string&) {}
void EngineAnalyticsTracker::TrackConsentAlertOk(const std::string&) {}
void EngineAnalyticsTracker::TrackConsentAlertCancel(const std::string&) {}

// The link id is copied into the data, so the event does not refer to the caller's string.
void EngineAnalyticsTracker::TrackDeeplinkOpen(const std::string& linkId) {
  Custom(E::DeeplinkOpen, sdk::AnalyticsData{Text(E::ParameterDeeplinkId, linkId)});
}

void EngineAnalyticsTracker::TrackNotificationOpen(const std::string& messageId) {
  Custom(E::NotificationOpen, sdk::AnalyticsData{Text(E::ParameterMessageId, messageId)});
}

void EngineAnalyticsTracker::TrackGdprOptOut(bool, bool) {}
void EngineAnalyticsTracker::TrackScreen(const std::string&, const std::string&) {}

// The permission itself is not sent.
void EngineAnalyticsTracker::TrackNotificationPermission(bool) { Custom(E::NotificationPermission); }

void EngineAnalyticsTracker::TrackTrackingAuthorizationStatus(TrackingAuthorizationStatus) {}
void EngineAnalyticsTracker::TrackConversionValue(const LtvPredictionResponse&, bool, int, const std::string&,
                                                  const std::string&) {}
void EngineAnalyticsTracker::TrackLtv(double) {}
void EngineAnalyticsTracker::TrackNetworkStatus(NetworkReachability) {}
void EngineAnalyticsTracker::TrackSafeArea(const std::string&) {}
void EngineAnalyticsTracker::TrackSessionStart() { Custom(E::SessionStart); }

// The duration stays an integer here, unlike the level duration, which is sent as text.
void EngineAnalyticsTracker::TrackSessionEnd(int duration) {
  Custom(E::SessionEnd, sdk::AnalyticsData{Integer(E::Duration, duration)});
}

void EngineAnalyticsTracker::TrackButtonClicked(const std::string&, const std::string&) {}

// The same constant serves as event name and as parameter key, so changing it renames both. Only
// the entry's name is sent.
void EngineAnalyticsTracker::TrackXpromo(const XpromoEntry& entry) {
  Custom(E::Xpromo, sdk::AnalyticsData{Text(E::Xpromo, entry.Name)});
}

void EngineAnalyticsTracker::TrackBoosterUse(const std::string&, int, int) {}
void EngineAnalyticsTracker::TrackBoosterCollect(const std::string&, const std::string&, int, int) {}
void EngineAnalyticsTracker::TrackTutorialComplete(int) {}
