#pragma once
// The ad-mediation SDK (AppLovin MAX) as the ad provider uses it: start-up with consent,
// interstitials, rewarded videos and the banner.
//
// Order of use: SetSdkInitializedHandler, SetSdkKey, InitializeSdk; when the SDK reports
// that it is up, SetIsAgeRestrictedUser, SetHasUserConsent, SetDoNotSell (CCPA users only)
// and the format handlers; then loads and shows. SetUserId may come at any time.
//
// Threads: call from the main thread. Handlers are called on the main thread unless the
// SDK's test script delivers them from a worker thread; a handler must not call back into
// the SDK while holding a lock the main thread waits for.
#include <functional>
#include <string>
#include <string_view>

namespace sdk {

struct AdSdkConfiguration {
  std::string countryCode;
};

struct AdInfo {
  std::string adUnitIdentifier;
  std::string format;  // "INTER", "REWARDED", "BANNER"
  std::string networkName;
  std::string placement;
  double revenue = 0.0;  // in US dollars
};

struct AdError {
  int code = 0;
  std::string message;
};

struct AdReward {
  std::string label;
  int amount = 0;
  std::string ToString() const;  // "Reward: 1 coins"
};

enum class AdViewPosition { TopCenter, BottomCenter };
std::string_view AdViewPositionName(AdViewPosition position);  // "TopCenter", "BottomCenter"

struct AdColor {
  float r = 0, g = 0, b = 0, a = 1;
};

struct InterstitialHandlers {
  std::function<void(const std::string& adUnitId, const AdInfo&)> loaded;
  std::function<void(const std::string& adUnitId, const AdInfo&)> displayed;
  std::function<void(const std::string& adUnitId, const AdInfo&)> clicked;
  std::function<void(const std::string& adUnitId, const AdInfo&)> hidden;
  std::function<void(const std::string& adUnitId, const AdError&)> loadFailed;
  std::function<void(const std::string& adUnitId, const AdError&, const AdInfo&)> displayFailed;
};

struct RewardedHandlers {
  std::function<void(const std::string& adUnitId, const AdInfo&)> loaded;
  std::function<void(const std::string& adUnitId, const AdInfo&)> displayed;
  std::function<void(const std::string& adUnitId, const AdInfo&)> clicked;
  std::function<void(const std::string& adUnitId, const AdReward&, const AdInfo&)> rewardReceived;
  std::function<void(const std::string& adUnitId, const AdInfo&)> hidden;
  std::function<void(const std::string& adUnitId, const AdError&)> loadFailed;
  std::function<void(const std::string& adUnitId, const AdError&, const AdInfo&)> displayFailed;
};

struct BannerHandlers {
  std::function<void(const std::string& adUnitId, const AdInfo&)> clicked;
};

class IAdMediationSdk {
 public:
  virtual ~IAdMediationSdk() = default;

  // --- start-up ---
  virtual void SetSdkInitializedHandler(std::function<void(const AdSdkConfiguration&)> handler) = 0;
  virtual void SetSdkKey(const std::string& sdkKey) = 0;
  virtual void InitializeSdk() = 0;
  virtual void SetIsAgeRestrictedUser(bool ageRestricted) = 0;
  virtual void SetHasUserConsent(bool consent) = 0;
  virtual void SetDoNotSell(bool doNotSell) = 0;
  virtual void SetInterstitialHandlers(InterstitialHandlers handlers) = 0;
  virtual void SetBannerHandlers(BannerHandlers handlers) = 0;
  virtual void SetRewardedHandlers(RewardedHandlers handlers) = 0;
  virtual void SetUserId(const std::string& userId) = 0;

  // --- interstitials ---
  virtual void LoadInterstitial(const std::string& adUnitId) = 0;
  virtual bool IsInterstitialReady(const std::string& adUnitId) = 0;
  virtual void ShowInterstitial(const std::string& adUnitId) = 0;

  // --- rewarded videos ---
  virtual void LoadRewardedAd(const std::string& adUnitId) = 0;
  virtual bool IsRewardedAdReady(const std::string& adUnitId) = 0;
  virtual void ShowRewardedAd(const std::string& adUnitId) = 0;

  // --- banner ---
  virtual void CreateBanner(const std::string& adUnitId, AdViewPosition position) = 0;
  virtual void ShowBanner(const std::string& adUnitId) = 0;
  virtual void SetBannerBackgroundColor(const std::string& adUnitId, AdColor color) = 0;
  virtual void HideBanner(const std::string& adUnitId) = 0;
  virtual void DestroyBanner(const std::string& adUnitId) = 0;

  // --- developer tools ---
  // Opens the SDK's own mediation debugger; false when this SDK has none.
  virtual bool ShowMediationDebugger() { return false; }
};

}  // namespace sdk
