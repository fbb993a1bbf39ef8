#pragma once
// The analytics back-end contract. Every analytics event of the app reaches each back-end
// through one of these operations, called by TrackingService in the order the trackers were
// given to it.
//
// Threads: called synchronously on the caller's thread (the main thread for every caller in
// the app). An operation may throw; TrackingService logs the message as a warning and goes
// on with the next tracker. Operations must not call back into TrackingService.
//
// Level numbers arrive one-based (TrackingService adds one to the zero-based numbers of the
// level flow), except in TrackSkinUnlocked, TrackSkinSelected and TrackBoosterUse, whose
// level is the number of completed levels as the caller gave it.
#include "entity/app/app_types.h"

#include <memory>
#include <string>

// Records of the layers above, passed through unchanged.
class LevelMetaData;           // per-level statistics of the level flow (level_meta_data.h); may be null
struct LtvPredictionResponse;  // the lifetime-value prediction answer
struct XpromoEntry;            // one cross-promotion record (see xpromo_entry.h)

class ITracker {
 public:
  virtual ~ITracker() = default;

  virtual void TrackCurrencyReceived(const std::string& trigger, int amount, int balance) = 0;
  virtual void TrackCompleteAllLevels(int level, bool reused) = 0;
  virtual void TrackLevelStart(int level, int shownLevel, bool reused) = 0;
  virtual void TrackLevelComplete(int level, int shownLevel, bool reused,
                                  const std::shared_ptr<LevelMetaData>& data) = 0;
  virtual void TrackLevelRetry(int level, int shownLevel, bool reused,
                               const std::shared_ptr<LevelMetaData>& levelMetaData) = 0;
  virtual void TrackLevelFail(int level, int shownLevel, bool reused,
                              const std::shared_ptr<LevelMetaData>& levelMetaData) = 0;
  virtual void TrackLevelHint(int level, int shownLevel, bool reused) = 0;
  virtual void TrackLevelSkip(int level, int shownLevel, bool reused, const std::shared_ptr<LevelMetaData>& data) = 0;
  virtual void TrackSkinUnlocked(const std::string& skinType, const std::string& skinId, int level) = 0;
  virtual void TrackSkinSelected(const std::string& skinType, const std::string& skinId, int level) = 0;
  virtual void TrackSkinSelectorButton() = 0;
  virtual void TrackInstagramSkin() = 0;
  virtual void TrackInterstitials10() = 0;
  virtual void TrackInterstitial25() = 0;
  virtual void TrackInterstitial50() = 0;
  virtual void TrackInterstitial75() = 0;
  virtual void TrackInterstitials100() = 0;
  virtual void TrackInterstitialShow(const std::string& trigger, int total, const std::string& funnel, double revenue,
                                     const std::string& country, const std::string& network,
                                     const std::string& adUnitId) = 0;
  virtual void TrackInterstitialClick(const std::string& trigger, const std::string& funnel) = 0;
  virtual void TrackInterstitialFail(const std::string& trigger, const std::string& errorCode,
                                     const std::string& funnel) = 0;
  virtual void TrackBannerClick(const std::string& trigger, const std::string& funnel) = 0;
  virtual void TrackRewardedVideoShow(const std::string& trigger, const std::string& funnel) = 0;
  virtual void TrackRewardedVideoComplete(const std::string& trigger, int total, const std::string& funnel,
                                          double revenue, const std::string& country, const std::string& network,
                                          const std::string& adUnitId) = 0;
  virtual void TrackRewardedVideoClick(const std::string& trigger, const std::string& funnel) = 0;
  virtual void TrackRewardedVideoFail(const std::string& trigger, const std::string& errorCode,
                                      const std::string& funnel) = 0;
  virtual void TrackRate() = 0;
  virtual void TrackConsentAlertConfig() = 0;
  virtual void TrackPreConsentAlertShow(const std::string& trigger) = 0;
  virtual void TrackPreConsentAlertOk(const std::string& trigger) = 0;
  virtual void TrackPreConsentAlertCancel(const std::string& trigger) = 0;
  virtual void TrackPreConsentAlertLater(const std::string& trigger) = 0;
  virtual void TrackConsentAlertShow(const std::string& trigger) = 0;
  virtual void TrackConsentAlertOk(const std::string& trigger) = 0;
  virtual void TrackConsentAlertCancel(const std::string& trigger) = 0;
  virtual void TrackDeeplinkOpen(const std::string& linkId) = 0;
  virtual void TrackNotificationOpen(const std::string& messageId) = 0;
  virtual void TrackGdprOptOut(bool advertising, bool analytics) = 0;
  virtual void TrackScreen(const std::string& game, const std::string& screen) = 0;
  virtual void TrackNotificationPermission(bool granted) = 0;
  virtual void TrackTrackingAuthorizationStatus(TrackingAuthorizationStatus status) = 0;
  virtual void TrackConversionValue(const LtvPredictionResponse& prediction, bool updateConversionValue,
                                    int timeSinceInstall, const std::string& countryCode,
                                    const std::string& apiVersion) = 0;
  virtual void TrackLtv(double ltv) = 0;
  virtual void TrackNetworkStatus(NetworkReachability status) = 0;
  virtual void TrackSafeArea(const std::string& debugString) = 0;
  virtual void TrackSessionStart() = 0;
  virtual void TrackSessionEnd(int duration) = 0;
  virtual void TrackButtonClicked(const std::string& button, const std::string& value) = 0;
  virtual void TrackXpromo(const XpromoEntry& entry) = 0;
  virtual void TrackBoosterUse(const std::string& boostType, int balance, int level) = 0;
  virtual void TrackBoosterCollect(const std::string& boostType, const std::string& unlockType, int balance,
                                   int amount) = 0;
  virtual void TrackTutorialComplete(int level) = 0;
};
