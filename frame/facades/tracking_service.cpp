/*
 * Turns each named game event into one call on every tracker and also builds and sends the link
 * that attributes a cross-promotion. The event methods wrap their arguments in a lambda and pass
 * it to Track, which holds the consent test and the exception handling, so a new event needs
 * neither. Some methods first derive a value: one-based level numbers, or a running ad total read
 * from the app context. The link takes a second path, from BuildAttributedXpromoLink through
 * RequestUrl to TrackAndRun, which tests consent again before a request goes out. Both paths
 * depend on consent_, which starts as false.
 */
#include "frame/facades/tracking_service.h"

#include "entity/app/config_types.h"
#include "entity/app/generated/App.h"
#include "entity/game/contexts.h"
#include "entity/game/generated/Game.h"
#include "frame/facades/ad_service.h"
#include "frame/util/int_extensions.h"
#include "frame/util/web_request_helper.h"
#include "platform/ecs/logging.h"
#include "platform/engine/device.h"
#include "platform/engine/log.h"

#include <exception>

namespace {

const ecs::Logger& TrackingServiceLog() { return ecs::GetLogger("TrackingService"); }

// Spelled-out ASCII ranges keep the answer independent of the locale, which isalnum would not.
// Bytes of 0x80 and above match no range, so PercentEncode escapes each byte of a multi-byte UTF-8
// character.
bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Works byte by byte: a space (0x20) becomes %20, a slash (0x2F) becomes %2F, and the two UTF-8
// bytes C3 A9 become %C3%A9. A percent sign is escaped too, so encoding a text twice changes it
// twice; apply this once, to raw values.
std::string PercentEncode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // This is only the lower bound, since an escaped byte takes three characters; the string grows
  // by itself beyond that.
  out.reserve(text.size());
  // The unsigned type matters: with a signed char, a byte such as 0xC3 would be negative and c >>
  // 4 would index outside kHex.
  for (const unsigned char c : text) {
    if (Unreserved(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

// Shared by Text and RequestUrl, so the two forms differ only in what the value function does to
// the tracker and the query values. The base URL and the keys are copied as they stand, so keys
// must already be fit for a URL. With the pairs a=1 and b=2 the result ends in ?a=1&b=2.
std::string JoinLink(const XpromoLink& link, std::string (*value)(const std::string&)) {
  std::string url = link.baseUrl + "/" + value(link.tracker);
  // The question mark is used for the first pair and the ampersand from then on; an empty query
  // leaves the link without either.
  char separator = '?';
  for (const auto& [key, text] : link.query) {
    url += separator;
    url += key;
    url += '=';
    url += value(text);
    separator = '&';
  }
  return url;
}

std::string Verbatim(const std::string& text) { return text; }

}  // namespace

std::string XpromoLink::Text() const { return JoinLink(*this, &Verbatim); }

// An operating system text such as "Android OS 13" goes out as Android%20OS%2013, while a version
// such as 1.4.2 is unchanged because dots and digits are unreserved.
std::string XpromoLink::RequestUrl() const { return JoinLink(*this, &PercentEncode); }

// contexts and device are kept as references, so both must outlive the service. The tracker list
// and the link settings are owned here after the move.
TrackingService::TrackingService(Contexts& contexts, std::vector<std::shared_ptr<ITracker>> trackers,
                                 engine::Device& device, XpromoLinkSettings xpromo)
    : contexts_(contexts), trackers_(std::move(trackers)), device_(device), xpromo_(std::move(xpromo)) {}

// Runs the action on the trackers before it returns, which is why the event methods can capture
// their arguments by reference. An action that stored those references for later would outlive
// them. Null entries in the list are skipped.
void TrackingService::Track(const std::function<void(ITracker&)>& trackAction) {
  if (!consent_) return;
  for (const auto& tracker : trackers_) {
    if (!tracker) continue;
    // The try block sits inside the loop, so an exception costs one tracker its event and the loop
    // goes on. An empty trackAction ends here as well: calling it throws std::bad_function_call,
    // which is logged for each tracker that is not null.
    try {
      trackAction(*tracker);
    } catch (const std::exception& e) {
      TrackingServiceLog().Warn(e.what());
    } catch (...) {
      TrackingServiceLog().Warn("a tracker failed with an exception that is not a std::exception");
    }
  }
}

void TrackingService::TrackCurrencyReceived(const std::string& trigger, int amount, int balance) {
  Track([&](ITracker& t) { t.TrackCurrencyReceived(trigger, amount, balance); });
}

// The last level's zero-based index 99 is reported as 100.
void TrackingService::TrackAllLevelsCompleted(int level, bool reused) {
  Track([&](ITracker& t) { t.TrackCompleteAllLevels(IntExtensions::SaturatingAdd(level, 1), reused); });
}

// Both numbers are shifted on their own: level 4 shown as level 0 reaches the trackers as 5 and 1.
// The other level flow events do the same.
void TrackingService::TrackLevelStart(int level, int shownLevel, bool reused) {
  Track([&](ITracker& t) {
    t.TrackLevelStart(IntExtensions::SaturatingAdd(level, 1), IntExtensions::SaturatingAdd(shownLevel, 1), reused);
  });
}

// data is passed on without being read, so a null pointer from the caller arrives at the trackers
// as null.
void TrackingService::TrackLevelComplete(int level, int shownLevel, bool reused,
                                         const std::shared_ptr<LevelMetaData>& data) {
  Track([&](ITracker& t) {
    t.TrackLevelComplete(IntExtensions::SaturatingAdd(level, 1), IntExtensions::SaturatingAdd(shownLevel, 1), reused,
                         data);
  });
}

void TrackingService::TrackLevelRetry(int level, int shownLevel, bool reused,
                                      const std::shared_ptr<LevelMetaData>& data) {
  Track([&](ITracker& t) {
    t.TrackLevelRetry(IntExtensions::SaturatingAdd(level, 1), IntExtensions::SaturatingAdd(shownLevel, 1), reused,
                      data);
  });
}

void TrackingService::TrackLevelFail(int level, int shownLevel, bool reused,
                                     const std::shared_ptr<LevelMetaData>& data) {
  Track([&](ITracker& t) {
    t.TrackLevelFail(IntExtensions::SaturatingAdd(level, 1), IntExtensions::SaturatingAdd(shownLevel, 1), reused, data);
  });
}

void TrackingService::TrackLevelHint(int level, int shownLevel, bool reused) {
  Track([&](ITracker& t) {
    t.TrackLevelHint(IntExtensions::SaturatingAdd(level, 1), IntExtensions::SaturatingAdd(shownLevel, 1), reused);
  });
}

void TrackingService::TrackLevelSkip(int level, int shownLevel, bool reused,
                                     const std::shared_ptr<LevelMetaData>& data) {
  Track([&](ITracker& t) {
    t.TrackLevelSkip(IntExtensions::SaturatingAdd(level, 1), IntExtensions::SaturatingAdd(shownLevel, 1), reused, data);
  });
}

void TrackingService::TrackSkinUnlocked(const std::string& skinType, const std::string& skinId, int level) {
  Track([&](ITracker& t) { t.TrackSkinUnlocked(skinType, skinId, level); });
}

void TrackingService::TrackSkinSelected(const std::string& skinType, const std::string& skinId, int level) {
  Track([&](ITracker& t) { t.TrackSkinSelected(skinType, skinId, level); });
}

void TrackingService::TrackSkinSelectorButton() {
  Track([](ITracker& t) { t.TrackSkinSelectorButton(); });
}

void TrackingService::TrackInstagramSkinButton() {
  Track([](ITracker& t) { t.TrackInstagramSkin(); });
}

// Only reads the stored total and does not write it back. Two calls with the same stored total
// therefore report the same number, and the same milestone, twice; advancing the count is up to
// other code.
void TrackingService::TrackInterstitialShow(const std::string& trigger, const std::string& funnel, double revenue,
                                            const std::string& country, const std::string& network,
                                            const std::string& adUnitId) {
  AppContext& app = contexts_.app();
  // A missing component counts as zero, so the first interstitial is number 1.
  const int total = IntExtensions::SaturatingAdd(app.hasTotalInterstitials() ? app.totalInterstitials().Value : 0, 1);
  // The match is exact. A stored total of 9 gives 10, so the milestone goes out and then the show
  // event with 10; a stored total of 10 gives 11 and only the show event. A total that jumps over
  // a milestone does not send it later.
  switch (total) {
    case 10:
      Track([](ITracker& t) { t.TrackInterstitials10(); });
      break;
    case 25:
      Track([](ITracker& t) { t.TrackInterstitial25(); });
      break;
    case 50:
      Track([](ITracker& t) { t.TrackInterstitial50(); });
      break;
    case 75:
      Track([](ITracker& t) { t.TrackInterstitial75(); });
      break;
    case 100:
      Track([](ITracker& t) { t.TrackInterstitials100(); });
      break;
    default:
      break;
  }
  // This is a second pass over the list, so all trackers have been offered the milestone before
  // the first one sees the show event.
  Track([&](ITracker& t) { t.TrackInterstitialShow(trigger, total, funnel, revenue, country, network, adUnitId); });
}

void TrackingService::TrackInterstitialClick(const std::string& trigger, const std::string& funnel) {
  Track([&](ITracker& t) { t.TrackInterstitialClick(trigger, funnel); });
}

void TrackingService::TrackInterstitialFail(const std::string& trigger, const std::string& errorCode,
                                            const std::string& funnel) {
  Track([&](ITracker& t) { t.TrackInterstitialFail(trigger, errorCode, funnel); });
}

void TrackingService::TrackBannerClick(const std::string& trigger, const std::string& funnel) {
  Track([&](ITracker& t) { t.TrackBannerClick(trigger, funnel); });
}

void TrackingService::TrackRewardedVideoShow(const std::string& trigger, const std::string& funnel) {
  Track([&](ITracker& t) { t.TrackRewardedVideoShow(trigger, funnel); });
}

void TrackingService::TrackRewardedVideoComplete(const std::string& trigger, const std::string& funnel, double revenue,
                                                 const std::string& country, const std::string& network,
                                                 const std::string& adUnitId) {
  AppContext& app = contexts_.app();
  // Numbered like the interstitials, from the stored total plus one, but without milestones. The
  // number goes out with completion, not with TrackRewardedVideoShow.
  const int total = IntExtensions::SaturatingAdd(app.hasTotalRewardedVideos() ? app.totalRewardedVideos().Value : 0, 1);
  Track(
      [&](ITracker& t) { t.TrackRewardedVideoComplete(trigger, total, funnel, revenue, country, network, adUnitId); });
}

void TrackingService::TrackRewardedVideoClick(const std::string& trigger, const std::string& funnel) {
  Track([&](ITracker& t) { t.TrackRewardedVideoClick(trigger, funnel); });
}

void TrackingService::TrackRewardedVideoFail(const std::string& trigger, const std::string& errorCode,
                                             const std::string& funnel) {
  Track([&](ITracker& t) { t.TrackRewardedVideoFail(trigger, errorCode, funnel); });
}

void TrackingService::TrackRate() {
  Track([](ITracker& t) { t.TrackRate(); });
}

void TrackingService::TrackConsentAlertConfig() {
  Track([](ITracker& t) { t.TrackConsentAlertConfig(); });
}

void TrackingService::TrackPreConsentAlertShow(const std::string& trigger) {
  Track([&](ITracker& t) { t.TrackPreConsentAlertShow(trigger); });
}

void TrackingService::TrackPreConsentAlertOk(const std::string& trigger) {
  Track([&](ITracker& t) { t.TrackPreConsentAlertOk(trigger); });
}

void TrackingService::TrackPreConsentAlertCancel(const std::string& trigger) {
  Track([&](ITracker& t) { t.TrackPreConsentAlertCancel(trigger); });
}

void TrackingService::TrackPreConsentAlertLater(const std::string& trigger) {
  Track([&](ITracker& t) { t.TrackPreConsentAlertLater(trigger); });
}

void TrackingService::TrackConsentAlertShow(const std::string& trigger) {
  Track([&](ITracker& t) { t.TrackConsentAlertShow(trigger); });
}

void TrackingService::TrackConsentAlertOk(const std::string& trigger) {
  Track([&](ITracker& t) { t.TrackConsentAlertOk(trigger); });
}

void TrackingService::TrackConsentAlertCancel(const std::string& trigger) {
  Track([&](ITracker& t) { t.TrackConsentAlertCancel(trigger); });
}

void TrackingService::TrackDeeplinkOpen(const std::string& linkId) {
  Track([&](ITracker& t) { t.TrackDeeplinkOpen(linkId); });
}

void TrackingService::TrackNotificationOpen(const std::string& messageId) {
  Track([&](ITracker& t) { t.TrackNotificationOpen(messageId); });
}

void TrackingService::TrackGdprOptOut(bool advertising, bool analytics) {
  Track([&](ITracker& t) { t.TrackGdprOptOut(advertising, analytics); });
}

void TrackingService::TrackScreen(const std::string& game, const std::string& screen) {
  Track([&](ITracker& t) { t.TrackScreen(game, screen); });
}

void TrackingService::TrackNotificationPermission(bool granted) {
  Track([&](ITracker& t) { t.TrackNotificationPermission(granted); });
}

void TrackingService::TrackTrackingAuthorizationStatus(TrackingAuthorizationStatus status) {
  Track([&](ITracker& t) { t.TrackTrackingAuthorizationStatus(status); });
}

void TrackingService::TrackConversionValue(const LtvPredictionResponse& prediction, bool updateConversionValue,
                                           int timeSinceInstall, const std::string& countryCode,
                                           const std::string& apiVersion) {
  Track([&](ITracker& t) {
    t.TrackConversionValue(prediction, updateConversionValue, timeSinceInstall, countryCode, apiVersion);
  });
}

void TrackingService::TrackLtv(double ltv) {
  Track([&](ITracker& t) { t.TrackLtv(ltv); });
}

void TrackingService::TrackNetworkStatus(NetworkReachability status) {
  Track([&](ITracker& t) { t.TrackNetworkStatus(status); });
}

void TrackingService::TrackSafeArea(const std::string& debugString) {
  Track([&](ITracker& t) { t.TrackSafeArea(debugString); });
}

void TrackingService::TrackSessionStart() {
  Track([](ITracker& t) { t.TrackSessionStart(); });
}

void TrackingService::TracKSessionEnd(int duration) {
  Track([&](ITracker& t) { t.TrackSessionEnd(duration); });
}

void TrackingService::TrackButtonClicked(const std::string& button, const std::string& value) {
  Track([&](ITracker& t) { t.TrackButtonClicked(button, value); });
}

void TrackingService::TrackBoosterUse(const std::string& boostType, int balance, int level) {
  Track([&](ITracker& t) { t.TrackBoosterUse(boostType, balance, level); });
}

void TrackingService::TrackBoosterCollect(const std::string& boostType, const std::string& unlockType, int balance,
                                          int amount) {
  Track([&](ITracker& t) { t.TrackBoosterCollect(boostType, unlockType, balance, amount); });
}

// Level 0 is reported as 1, as in the level flow.
void TrackingService::TrackTutorialComplete(int level) {
  Track([&](ITracker& t) { t.TrackTutorialComplete(IntExtensions::SaturatingAdd(level, 1)); });
}

// --- cross-promotion ---------------------------------------------------------------------

void TrackingService::TrackXpromo(const XpromoEntry& entry, std::function<void()> onComplete) {
  Track([&](ITracker& t) { t.TrackXpromo(entry); });
  // The link is built after the event has gone out, and only from the entry's AndroidTracker.
  const XpromoLink link = BuildAttributedXpromoLink(entry.AndroidTracker);
  // The instance of the run sends, as for every other caller of the ping.
  TrackingService& sender = Instance ? *Instance : *this;
  // The consent tested for the ping is the sender's, so when Instance is set its flag decides,
  // while the event above was gated by this object's flag. RequestUrl is used rather than Text
  // because the device values may hold characters that need escaping.
  sender.TrackAndRun(link.RequestUrl(), std::move(onComplete));
}

XpromoLink TrackingService::BuildAttributedXpromoLink(const std::string& tracker) const {
  const engine::DeviceInfo& device = device_.info();
  GameContext& game = contexts_.game();
  // A player without the component is reported with zero completed levels.
  const int completedLevels = game.hasCompletedLevels() ? game.completedLevels().Value : 0;

  XpromoLink link;
  link.baseUrl = xpromo_.baseUrl;
  link.tracker = tracker;
  // The vector keeps this order and JoinLink writes it out unchanged. With 12 completed levels the
  // third pair becomes creative=12.
  link.query = {
      {"campaign", "xpromo"},
      {"adgroup", device.appIdentifier + "_" + device.version},
      {"creative", std::to_string(completedLevels)},
  };

  // The advertising id goes out only while the player has not refused advertising consent.
  AppContext& app = contexts_.app();
  // Only a stored OptOut counts as a refusal; a missing component or another status does not.
  const bool advertisingRefused = app.hasGdprAdvertising() && app.gdprAdvertising().Value == GdprStatus::OptOut;
  // Without an AdService the id is empty, which leads to the device branch below.
  const std::string advertisingId = AdService::Instance ? AdService::Instance->AdvertisingId() : std::string();
  // The link carries either the advertising id or the device type and system name, never both. An
  // id together with an OptOut takes the second branch, so the id stays out of the link.
  if (!advertisingId.empty() && !advertisingRefused) {
    link.query.emplace_back("gps_adid", advertisingId);
  } else {
    link.query.emplace_back("device_type", device.deviceType);
    link.query.emplace_back("os_name", device.operatingSystem);
  }
  return link;
}

// Gives the unescaped form. TrackXpromo sends RequestUrl instead, so use this text for display or
// comparison, not for a request.
std::string TrackingService::BuildAttributedXpromoUrl(const std::string& tracker) const {
  return BuildAttributedXpromoLink(tracker).Text();
}

void TrackingService::TrackAndRun(const std::string& url, std::function<void()> onComplete) {
  if (!consent_) {
    // Here the completion runs inside the call, before TrackAndRun returns, so callers must have
    // their state ready beforehand. An empty completion is allowed.
    if (onComplete) onComplete();
    return;
  }
  SilentTrackAndRun(url, std::move(onComplete));
}

// Does not test consent, being static and without access to the flag; TrackAndRun is the entry
// that does.
void TrackingService::SilentTrackAndRun(const std::string& url, std::function<void()> onComplete) {
  WebRequestHelper::SendWebRequest(url, "GET", {},
                                   [url, onComplete = std::move(onComplete)](const WebResponse& response) {
                                     // A failure is only logged and control falls through to the
                                     // completion, so a flow that waits for it continues when the
                                     // network is down.
                                     if (!response.Success) engine::logWarning("Track and Run failed: {}", url);
                                     if (onComplete) onComplete();
                                   });
}
