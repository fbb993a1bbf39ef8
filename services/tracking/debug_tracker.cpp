/*
 * Writes the tracking calls as readable text to one logger, with no SDK, configuration or app
 * counters needed for most of them. Each operation builds its text from the arguments it chooses
 * to show and passes it to Line, the single way out to the log; the four operations that carry a
 * level record go through LevelLine first. The tracker has no fields, so calls do not depend on
 * each other or on their order. Several operations write only their name or leave some arguments
 * out, so a line is not a full record of the call.
 */
#include "services/tracking/debug_tracker.h"

#include "entity/app/config_types.h"
#include "frame/facades/level_meta_data.h"
#include "frame/facades/ltv_prediction_response.h"
#include "frame/util/invariant_number.h"
#include "platform/ecs/logging.h"
#include "services/tracking/tracker_support.h"

#include <fmt/format.h>

using TrackerSupport::Flag;

namespace {

// Asks for the logger by name at each use, so the tracker holds no reference and this is the one
// place that fixes the logger's name.
const ecs::Logger& DebugTrackerLog() { return ecs::GetLogger("DebugTracker"); }

}  // namespace

// The result is dropped on purpose: the call only asks for the logger at construction, ahead of
// the first tracking call.
DebugTracker::DebugTracker() { DebugTrackerLog(); }

// All output passes through here, so a change of level or logger is made once. Callers build the
// full text beforehand, so its cost is paid whatever the logger then does with it.
void DebugTracker::Line(const std::string& text) const { DebugTrackerLog().Debug(text); }

// Common form for the operations with a level record. The operation's name is passed in as text
// and is not checked against the caller, so a renamed or copied operation must pass its own name.
void DebugTracker::LevelLine(const char* operation, int level, int shownLevel, bool reused,
                             const std::shared_ptr<LevelMetaData>& data) const {
  // A null record is allowed and leaves the last place empty: level 3, shown level 7 and reused
  // false give "TrackLevelFail(3, 7, False, )". The test must stay in front of ToString, which
  // would otherwise be called through a null pointer.
  Line(fmt::format("{}({}, {}, {}, {})", operation, level, shownLevel, Flag(reused), data ? data->ToString() : ""));
}

// The last argument is left out of the line, so two calls that differ only in it look the same in
// the log.
void DebugTracker::TrackCurrencyReceived(const std::string& trigger, int amount, int) {
  Line(fmt::format("TrackCurrencyReceived Trigger: {} Amount: {}", trigger, amount));
}

void DebugTracker::TrackCompleteAllLevels(int level, bool reused) {
  Line(fmt::format("TrackCompleteAllLevels({}, {})", level, Flag(reused)));
}

void DebugTracker::TrackLevelStart(int level, int shownLevel, bool reused) {
  Line(fmt::format("TrackLevelStart({}, {}, {})", level, shownLevel, Flag(reused)));
}

// Accepts a call without a record, while the other two trackers pass theirs through
// TrackerSupport::Data first. A line here therefore does not show that they reported the level as
// well.
void DebugTracker::TrackLevelComplete(int level, int shownLevel, bool reused,
                                      const std::shared_ptr<LevelMetaData>& data) {
  LevelLine("TrackLevelComplete", level, shownLevel, reused, data);
}

void DebugTracker::TrackLevelRetry(int level, int shownLevel, bool reused,
                                   const std::shared_ptr<LevelMetaData>& levelMetaData) {
  LevelLine("TrackLevelRetry", level, shownLevel, reused, levelMetaData);
}

void DebugTracker::TrackLevelFail(int level, int shownLevel, bool reused,
                                  const std::shared_ptr<LevelMetaData>& levelMetaData) {
  LevelLine("TrackLevelFail", level, shownLevel, reused, levelMetaData);
}

// Hints come without a level record, so this line has three values and does not go through
// LevelLine.
void DebugTracker::TrackLevelHint(int level, int shownLevel, bool reused) {
  Line(fmt::format("TrackLevelHint({}, {}, {})", level, shownLevel, Flag(reused)));
}

void DebugTracker::TrackLevelSkip(int level, int shownLevel, bool reused, const std::shared_ptr<LevelMetaData>& data) {
  LevelLine("TrackLevelSkip", level, shownLevel, reused, data);
}

void DebugTracker::TrackSkinUnlocked(const std::string& skinType, const std::string& skinId, int level) {
  Line(fmt::format("TrackSkinUnlocked({}, {}, {})", skinType, skinId, level));
}

void DebugTracker::TrackSkinSelected(const std::string& skinType, const std::string& skinId, int level) {
  Line(fmt::format("TrackSkinSelected({}, {}, {})", skinType, skinId, level));
}

void DebugTracker::TrackSkinSelectorButton() { Line("TrackSkinSelectorButton"); }
void DebugTracker::TrackInstagramSkin() { Line("TrackInstagramSkin"); }
void DebugTracker::TrackInterstitials10() { Line("TrackInterstitials10"); }
void DebugTracker::TrackInterstitial25() { Line("TrackInterstitial25"); }
void DebugTracker::TrackInterstitial50() { Line("TrackInterstitial50"); }
void DebugTracker::TrackInterstitial75() { Line("TrackInterstitial75"); }
void DebugTracker::TrackInterstitials100() { Line("TrackInterstitials100"); }

// Shows only the trigger and the running total, for example "TrackInterstitialShow - trigger: menu
// - total: 12". The price-like number and the other texts are not written.
void DebugTracker::TrackInterstitialShow(const std::string& trigger, int total, const std::string&, double,
                                         const std::string&, const std::string&, const std::string&) {
  Line("TrackInterstitialShow - trigger: " + trigger + " - total: " + std::to_string(total));
}

// Neither argument is shown, so clicks from different places cannot be told apart here.
void DebugTracker::TrackInterstitialClick(const std::string&, const std::string&) { Line("TrackInterstitialClick"); }

void DebugTracker::TrackInterstitialFail(const std::string&, const std::string&, const std::string&) {
  Line("TrackInterstitialFail");
}

void DebugTracker::TrackBannerClick(const std::string&, const std::string&) { Line("TrackBannerClick"); }

void DebugTracker::TrackRewardedVideoShow(const std::string& trigger, const std::string&) {
  Line("TrackRewardedVideoShow - trigger: " + trigger);
}

// Writes the name alone, without the trigger that TrackRewardedVideoShow prints; pair the two
// lines by their order in the log.
void DebugTracker::TrackRewardedVideoComplete(const std::string&, int, const std::string&, double, const std::string&,
                                              const std::string&, const std::string&) {
  Line("TrackRewardedVideoComplete");
}

void DebugTracker::TrackRewardedVideoClick(const std::string&, const std::string&) { Line("TrackRewardedVideoClick"); }

// The error texts of the call are not written; EngineAnalyticsTracker is the tracker that forwards
// the error code.
void DebugTracker::TrackRewardedVideoFail(const std::string&, const std::string&, const std::string&) {
  Line("TrackRewardedVideoFail");
}

void DebugTracker::TrackRate() { Line("TrackRate"); }
void DebugTracker::TrackConsentAlertConfig() { Line("TrackConsentAlertConfig"); }

// The consent lines from here on share the form "name: trigger". An empty trigger leaves the colon
// and space with nothing after them.
void DebugTracker::TrackPreConsentAlertShow(const std::string& trigger) {
  Line("TrackPreConsentAlertShow: " + trigger);
}
void DebugTracker::TrackPreConsentAlertOk(const std::string& trigger) { Line("TrackPreConsentAlertOk: " + trigger); }
void DebugTracker::TrackPreConsentAlertCancel(const std::string& trigger) {
  Line("TrackPreConsentAlertCancel: " + trigger);
}
void DebugTracker::TrackPreConsentAlertLater(const std::string& trigger) {
  Line("TrackPreConsentAlertLater: " + trigger);
}
void DebugTracker::TrackConsentAlertShow(const std::string& trigger) { Line("TrackConsentAlertShow: " + trigger); }
void DebugTracker::TrackConsentAlertOk(const std::string& trigger) { Line("TrackConsentAlertOk: " + trigger); }
void DebugTracker::TrackConsentAlertCancel(const std::string& trigger) { Line("TrackConsentAlertCancel: " + trigger); }

void DebugTracker::TrackDeeplinkOpen(const std::string& linkId) { Line("TrackDeeplinkOpen - linkId: " + linkId); }

void DebugTracker::TrackNotificationOpen(const std::string& messageId) {
  Line("TrackNotificationOpen - messageId: " + messageId);
}

void DebugTracker::TrackGdprOptOut(bool advertising, bool analytics) {
  // Starting from a std::string makes each + a string concatenation; two plain character pointers
  // could not be added.
  Line(std::string("TrackGdprOptOut advertising ") + Flag(advertising) + ", analytics " + Flag(analytics));
}

void DebugTracker::TrackScreen(const std::string& game, const std::string& screen) {
  Line("TrackScreen Game: " + game + " Screen: " + screen);
}

void DebugTracker::TrackNotificationPermission(bool granted) {
  Line(fmt::format("TrackNotificationPermission({})", Flag(granted)));
}

// The status is turned into a name by TrackerSupport, so the log does not depend on the
// enumeration's numeric values.
void DebugTracker::TrackTrackingAuthorizationStatus(TrackingAuthorizationStatus status) {
  Line("TrackTrackingAuthorizationStatus: " + TrackerSupport::Name(status));
}

// The only operation here that needs more than its arguments: the pre_att_user value comes from
// TrackerSupport. If that lookup throws, the call leaves no line at all. Unlike the attribution
// event, the line includes the model version.
void DebugTracker::TrackConversionValue(const LtvPredictionResponse& prediction, bool updateConversionValue,
                                        int timeSinceInstall, const std::string& countryCode,
                                        const std::string& apiVersion) {
  const bool preAttUser = TrackerSupport::PreAttUser();  // before anything is written
  Line(std::string("TrackConversionValue, ") + Flag(updateConversionValue) + ": " + Flag(updateConversionValue) +
       ", seconds_since_install: " + std::to_string(timeSinceInstall) +
       ", predicted_ltv: " + InvariantNumber::Default(prediction.predictedLtv) +
       ", conversion_value: " + std::to_string(prediction.conversionValue) + ", segment: " + prediction.segment +
       ", model_version: " + prediction.modelVersion + ", pre_att_user: " + Flag(preAttUser) +
       ", country_id: " + countryCode + ", api_version: " + apiVersion);
}

// The invariant format keeps the decimal sign the same on every machine, so lines from different
// devices can be compared.
void DebugTracker::TrackLtv(double ltv) { Line("TrackLtv: " + InvariantNumber::Default(ltv)); }

void DebugTracker::TrackNetworkStatus(NetworkReachability status) {
  Line("TrackNetworkStatus Status: " + TrackerSupport::Name(status));
}

void DebugTracker::TrackSafeArea(const std::string& debugString) { Line("TrackSafeArea: " + debugString); }
void DebugTracker::TrackSessionStart() { Line("TrackSessionStart"); }
// The number is printed as received, with no unit or conversion.
void DebugTracker::TrackSessionEnd(int duration) { Line("TrackSessionEnd - duration: " + std::to_string(duration)); }

void DebugTracker::TrackButtonClicked(const std::string& button, const std::string& value) {
  Line("TrackButtonClicked Button: " + button + " Value: " + value);
}

// Only the entry's name is written; its other data, if needed in the log, must be added here.
void DebugTracker::TrackXpromo(const XpromoEntry& entry) { Line("TrackXpromo " + entry.Name); }

void DebugTracker::TrackBoosterUse(const std::string& boostType, int balance, int level) {
  Line(fmt::format("TrackBoosterUse({}{}{})", boostType, balance, level));
}

void DebugTracker::TrackBoosterCollect(const std::string& boostType, const std::string& unlockType, int balance,
                                       int amount) {
  Line(fmt::format("TrackBoosterCollect({}{}{}{})", boostType, unlockType, balance, amount));
}

void DebugTracker::TrackTutorialComplete(int level) { Line("TrackTutorialComplete : " + std::to_string(level)); }
