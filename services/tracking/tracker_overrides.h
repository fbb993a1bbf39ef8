/*
 * Lets a tracker class declare the full set of tracking operations by naming one macro in its
 * body. The header brings in ITracker, the base such a class must derive from. The macro only
 * declares: a class that uses it has to define each operation in its own source, if only with an
 * empty body, or the program fails to link. Because the declarations all say override, a signature
 * that drifts from ITracker stops the trackers from compiling instead of quietly adding an
 * unrelated function. A new operation therefore means a change to ITracker, to this list and to
 * each class that expands it.
 */
#pragma once
// The declarations of every ITracker operation as overrides, for the trackers' class bodies:
// each tracker implements the whole contract, and this keeps the 51 signatures in one place
// next to the contract's order.
#include "frame/facades/tracker.h"

#include <memory>
#include <string>

// Expand it under the access label the operations should have: the macro sets none, and
// FirebaseTracker places it after public. The last declaration brings its own semicolon, so the
// use needs none. Lines before the last must end in a backslash, and a // comment between them
// would swallow the rest, because lines are joined before comments are removed. level and
// shownLevel are neighbouring ints, so a swapped pair compiles unnoticed. Level data comes as a
// shared_ptr, which can be null; TrackerSupport::Data turns a null record into an exception.
#define TRACKER_OPERATION_OVERRIDES                                                                                    \
  void TrackCurrencyReceived(const std::string& trigger, int amount, int balance) override;                            \
  void TrackCompleteAllLevels(int level, bool reused) override;                                                        \
  void TrackLevelStart(int level, int shownLevel, bool reused) override;                                               \
  void TrackLevelComplete(int level, int shownLevel, bool reused, const std::shared_ptr<LevelMetaData>& data)          \
      override;                                                                                                        \
  void TrackLevelRetry(int level, int shownLevel, bool reused, const std::shared_ptr<LevelMetaData>& levelMetaData)    \
      override;                                                                                                        \
  void TrackLevelFail(int level, int shownLevel, bool reused, const std::shared_ptr<LevelMetaData>& levelMetaData)     \
      override;                                                                                                        \
  void TrackLevelHint(int level, int shownLevel, bool reused) override;                                                \
  void TrackLevelSkip(int level, int shownLevel, bool reused, const std::shared_ptr<LevelMetaData>& data) override;    \
  void TrackSkinUnlocked(const std::string& skinType, const std::string& skinId, int level) override;                  \
  void TrackSkinSelected(const std::string& skinType, const std::string& skinId, int level) override;                  \
  void TrackSkinSelectorButton() override;                                                                             \
  void TrackInstagramSkin() override;                                                                                  \
  void TrackInterstitials10() override;                                                                                \
  void TrackInterstitial25() override;                                                                                 \
  void TrackInterstitial50() override;                                                                                 \
  void TrackInterstitial75() override;                                                                                 \
  void TrackInterstitials100() override;                                                                               \
  void TrackInterstitialShow(const std::string& trigger, int total, const std::string& funnel, double revenue,         \
                             const std::string& country, const std::string& network, const std::string& adUnitId)      \
      override;                                                                                                        \
  void TrackInterstitialClick(const std::string& trigger, const std::string& funnel) override;                         \
  void TrackInterstitialFail(const std::string& trigger, const std::string& errorCode, const std::string& funnel)      \
      override;                                                                                                        \
  void TrackBannerClick(const std::string& trigger, const std::string& funnel) override;                               \
  void TrackRewardedVideoShow(const std::string& trigger, const std::string& funnel) override;                         \
  void TrackRewardedVideoComplete(const std::string& trigger, int total, const std::string& funnel, double revenue,    \
                                  const std::string& country, const std::string& network, const std::string& adUnitId) \
      override;                                                                                                        \
  void TrackRewardedVideoClick(const std::string& trigger, const std::string& funnel) override;                        \
  void TrackRewardedVideoFail(const std::string& trigger, const std::string& errorCode, const std::string& funnel)     \
      override;                                                                                                        \
  void TrackRate() override;                                                                                           \
  void TrackConsentAlertConfig() override;                                                                             \
  void TrackPreConsentAlertShow(const std::string& trigger) override;                                                  \
  void TrackPreConsentAlertOk(const std::string& trigger) override;                                                    \
  void TrackPreConsentAlertCancel(const std::string& trigger) override;                                                \
  void TrackPreConsentAlertLater(const std::string& trigger) override;                                                 \
  void TrackConsentAlertShow(const std::string& trigger) override;                                                     \
  void TrackConsentAlertOk(const std::string& trigger) override;                                                       \
  void TrackConsentAlertCancel(const std::string& trigger) override;                                                   \
  void TrackDeeplinkOpen(const std::string& linkId) override;                                                          \
  void TrackNotificationOpen(const std::string& messageId) override;                                                   \
  void TrackGdprOptOut(bool advertising, bool analytics) override;                                                     \
  void TrackScreen(const std::string& game, const std::string& screen) override;                                       \
  void TrackNotificationPermission(bool granted) override;                                                             \
  void TrackTrackingAuthorizationStatus(TrackingAuthorizationStatus status) override;                                  \
  void TrackConversionValue(const LtvPredictionResponse& prediction, bool updateConversionValue, int timeSinceInstall, \
                            const std::string& countryCode, const std::string& apiVersion) override;                   \
  void TrackLtv(double ltv) override;                                                                                  \
  void TrackNetworkStatus(NetworkReachability status) override;                                                        \
  void TrackSafeArea(const std::string& debugString) override;                                                         \
  void TrackSessionStart() override;                                                                                   \
  void TrackSessionEnd(int duration) override;                                                                         \
  void TrackButtonClicked(const std::string& button, const std::string& value) override;                               \
  void TrackXpromo(const XpromoEntry& entry) override;                                                                 \
  void TrackBoosterUse(const std::string& boostType, int balance, int level) override;                                 \
  void TrackBoosterCollect(const std::string& boostType, const std::string& unlockType, int balance, int amount)       \
      override;                                                                                                        \
  void TrackTutorialComplete(int level) override;
