#pragma once
// The analytics facade. Callers name an event with one of the Track... operations; the
// facade packs the arguments and hands the same event to every tracker, in the order the
// trackers were given at construction.
//
// - Consent gate: until SetGdprConsent(true), every event is dropped (not queued).
// - A tracker that throws is logged as a warning on the "TrackingService" logger; the
//   remaining trackers still get the event.
// - Level numbers of the level flow are zero-based; the trackers get them one-based, except
//   in TrackSkinUnlocked, TrackSkinSelected and TrackBoosterUse.
// - TrackInterstitialShow numbers the interstitial on screen (TotalInterstitials + 1) and
//   fans out the milestone event of 10, 25, 50, 75 or 100 before the show event.
// - TrackXpromo pings the attribution provider's tracker link and then runs its completion,
//   whether the ping succeeded or not (at once, without a request, when consent is off).
//
// Threads: no lock. Every call runs the trackers synchronously on the caller's thread; the
// app calls from the main thread only.
#include "frame/facades/tracker.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

class Contexts;
namespace engine {
class Device;
}

// Where the cross-promotion ping goes: scheme and host of the attribution provider's
// tracker-link endpoint, without a trailing slash. A deployment setting; tests point it at
// a loopback server.
struct XpromoLinkSettings {
  std::string baseUrl = "https://app.adjust.com";
};

// The attributed tracker link: the tracker token as the path, then the query keys in their
// fixed order. Text() is the link as written, values inserted verbatim; RequestUrl() is what
// is sent, with the path and each query value percent-encoded (RFC 3986 unreserved
// characters are kept), so that values with spaces or separators cannot break the request.
struct XpromoLink {
  std::string baseUrl;
  std::string tracker;
  std::vector<std::pair<std::string, std::string>> query;

  std::string Text() const;
  std::string RequestUrl() const;
};

class TrackingService {
 public:
  // The facade of the run, set once by the tracking start-up; tests set and reset it.
  static inline std::shared_ptr<TrackingService> Instance;

  // device supplies the app's identifier and version and the device type and operating
  // system for the cross-promotion link.
  TrackingService(Contexts& contexts, std::vector<std::shared_ptr<ITracker>> trackers, engine::Device& device,
                  XpromoLinkSettings xpromo = {});

  // --- the fan-out ----------------------------------------------------------------------
  void Track(const std::function<void(ITracker&)>& trackAction);
  void SetGdprConsent(bool consent) { consent_ = consent; }
  bool consent() const { return consent_; }

  // The one tracker of type T; std::logic_error when there is none or more than one.
  template <class T>
  std::shared_ptr<T> GetTracker() const;

  // --- events -----------------------------------------------------------------------------
  void TrackCurrencyReceived(const std::string& trigger, int amount, int balance);
  void TrackAllLevelsCompleted(int level, bool reused);
  void TrackLevelStart(int level, int shownLevel, bool reused);
  void TrackLevelComplete(int level, int shownLevel, bool reused, const std::shared_ptr<LevelMetaData>& data);
  void TrackLevelRetry(int level, int shownLevel, bool reused, const std::shared_ptr<LevelMetaData>& data);
  void TrackLevelFail(int level, int shownLevel, bool reused, const std::shared_ptr<LevelMetaData>& data);
  void TrackLevelHint(int level, int shownLevel, bool reused);
  void TrackLevelSkip(int level, int shownLevel, bool reused, const std::shared_ptr<LevelMetaData>& data);
  void TrackSkinUnlocked(const std::string& skinType, const std::string& skinId, int level);
  void TrackSkinSelected(const std::string& skinType, const std::string& skinId, int level);
  void TrackSkinSelectorButton();
  void TrackInstagramSkinButton();
  void TrackInterstitialShow(const std::string& trigger, const std::string& funnel, double revenue,
                             const std::string& country, const std::string& network, const std::string& adUnitId);
  void TrackInterstitialClick(const std::string& trigger, const std::string& funnel);
  void TrackInterstitialFail(const std::string& trigger, const std::string& errorCode, const std::string& funnel);
  void TrackBannerClick(const std::string& trigger, const std::string& funnel);
  void TrackRewardedVideoShow(const std::string& trigger, const std::string& funnel);
  void TrackRewardedVideoComplete(const std::string& trigger, const std::string& funnel, double revenue,
                                  const std::string& country, const std::string& network, const std::string& adUnitId);
  void TrackRewardedVideoClick(const std::string& trigger, const std::string& funnel);
  void TrackRewardedVideoFail(const std::string& trigger, const std::string& errorCode, const std::string& funnel);
  void TrackRate();
  void TrackConsentAlertConfig();
  void TrackPreConsentAlertShow(const std::string& trigger);
  void TrackPreConsentAlertOk(const std::string& trigger);
  void TrackPreConsentAlertCancel(const std::string& trigger);
  void TrackPreConsentAlertLater(const std::string& trigger);
  void TrackConsentAlertShow(const std::string& trigger);
  void TrackConsentAlertOk(const std::string& trigger);
  void TrackConsentAlertCancel(const std::string& trigger);
  void TrackDeeplinkOpen(const std::string& linkId);
  void TrackNotificationOpen(const std::string& messageId);
  void TrackGdprOptOut(bool advertising, bool analytics);
  void TrackScreen(const std::string& game, const std::string& screen);
  void TrackNotificationPermission(bool granted);
  void TrackTrackingAuthorizationStatus(TrackingAuthorizationStatus status);
  void TrackConversionValue(const LtvPredictionResponse& prediction, bool updateConversionValue, int timeSinceInstall,
                            const std::string& countryCode, const std::string& apiVersion);
  void TrackLtv(double ltv);
  void TrackNetworkStatus(NetworkReachability status);
  void TrackSafeArea(const std::string& debugString);
  void TrackSessionStart();
  // The session's length in whole seconds. (The name's spelling is the callers'.)
  void TracKSessionEnd(int duration);
  void TrackButtonClicked(const std::string& button, const std::string& value);
  void TrackBoosterUse(const std::string& boostType, int balance, int level);
  void TrackBoosterCollect(const std::string& boostType, const std::string& unlockType, int balance, int amount);
  void TrackTutorialComplete(int level);

  // --- cross-promotion ------------------------------------------------------------------
  // Fans out TrackXpromo(entry), then pings the entry's attributed link; onComplete runs once
  // in every case.
  void TrackXpromo(const XpromoEntry& entry, std::function<void()> onComplete);
  // The attributed link for a tracker token, as text (see XpromoLink).
  std::string BuildAttributedXpromoUrl(const std::string& tracker) const;
  XpromoLink BuildAttributedXpromoLink(const std::string& tracker) const;
  // Without consent: onComplete at once, no request. With consent: a GET of url as a timed
  // routine (SilentTrackAndRun); returns at once.
  void TrackAndRun(const std::string& url, std::function<void()> onComplete);
  // The routine's work: the GET, then the warning "Track and Run failed: <url>" on the
  // engine log when it failed, then onComplete, whether it succeeded or not.
  static void SilentTrackAndRun(const std::string& url, std::function<void()> onComplete);

 private:
  Contexts& contexts_;
  std::vector<std::shared_ptr<ITracker>> trackers_;
  engine::Device& device_;
  XpromoLinkSettings xpromo_;
  bool consent_ = false;
};

template <class T>
std::shared_ptr<T> TrackingService::GetTracker() const {
  std::shared_ptr<T> found;
  int count = 0;
  for (const auto& tracker : trackers_) {
    if (auto typed = std::dynamic_pointer_cast<T>(tracker)) {
      found = std::move(typed);
      ++count;
    }
  }
  if (count != 1)
    throw std::logic_error(std::string(count == 0 ? "No tracker of type " : "More than one tracker of type ") +
                           typeid(T).name());
  return found;
}
