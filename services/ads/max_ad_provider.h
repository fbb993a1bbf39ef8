#pragma once
// MaxAdProvider: the ad back-end the app runs with, over the ad-mediation SDK. It starts the
// SDK with the player's advertising consent, keeps one interstitial and one rewarded video
// loaded (loading the next after each show, retrying failures with a growing back-off),
// adds each shown advert's revenue to the App Ltv and reports every advert event to
// TrackingService with the caller's trigger and the advert's funnel id.
//
// Threads: every operation on the main thread (AdService calls them). The SDK's handlers
// may be called on any thread; each is moved to the main thread through the App unique
// MainThreadDispatcher (at once when already there), because they write App components and
// call TrackingService. Delayed reloads run on the tween clock in unscaled time.
//
// Lifetime: handlers and delayed reloads that arrive after the provider is gone are dropped.
#include "entity/app/config_types.h"
#include "frame/facades/ad_provider.h"
#include "platform/sdk/ads.h"

#include <functional>
#include <memory>
#include <string>

class Contexts;
namespace ecs {
class MainThreadDispatcher;
}

// The ad-unit ids of the service configuration (the Android ones; the iOS ids are not read).
struct MaxConfigExtension {
  MaxConfigExtension() = delete;
  static const std::string& BannerAdUnitId(const IServiceConfig& config) { return config.AndroidBannerAdUnitId(); }
  static const std::string& InterstitialAdUnitId(const IServiceConfig& config) {
    return config.AndroidInterstitialAdUnitId();
  }
  static const std::string& RewardedAdUnitId(const IServiceConfig& config) { return config.AndroidRewardedAdUnitId(); }
};

class MaxAdProvider final : public AdProviderBase {
 public:
  static constexpr int kMaxRetryDelaySeconds = 30;
  // Seconds before the reload after a failure, with `retries` failures counted before it:
  // 4, 8, 16, then 30 for ever.
  static int RetryDelaySeconds(int retries);

  // Reads the ad-unit ids and the banner position from the Config unique ServiceConfig once
  // (empty ids when it is not loaded, logged). `sdk` must outlive the provider.
  MaxAdProvider(Contexts& contexts, sdk::IAdMediationSdk& sdk);
  ~MaxAdProvider() override;

  void SetConsent(bool consent) override;
  void PreloadAds() override;
  void ShowBanner() override;
  void SetBannerBackgroundColor(const math::Color& color) override;
  void DestroyBanner() override;
  bool IsInterstitialReady() const override;
  void ShowInterstitial(const std::string& trigger, OnComplete onComplete) override;
  bool IsRewardedVideoReady() const override;
  void ShowRewardedVideo(const std::string& trigger, OnRewardedVideo onRewardedVideo,
                         OnRewardedVideoFailed onRewardedVideoFailed) override;
  void OnApplicationPause(bool pauseStatus) override;

  // For tests: the retry counters and the funnel ids of the current loads.
  int interstitialRetries() const { return interstitialRetries_; }
  int rewardedVideoRetries() const { return rewardedVideoRetries_; }
  const std::string& lastFunnel() const { return lastFunnel_; }
  const std::string& lastRewardedFunnel() const { return lastRewardedFunnel_; }

 private:
  enum class Kind { Interstitial, Rewarded };

  void OnSdkInitialized(const sdk::AdSdkConfiguration& configuration, bool consent);
  void InitializeInterstitialAds();
  void InitializeRewardedAds();
  void LoadInterstitial();
  void LoadRewardedAd();

  void OnInterstitialDisplayed(const sdk::AdInfo& info);
  void OnInterstitialHidden();
  void OnInterstitialFailed(int code);
  void OnRewardedHidden(const sdk::AdInfo& info);
  void OnRewardedFailed(int code);
  void OnBannerClicked();

  // Ltv += revenue, then TrackLtv with the new total.
  void AddRevenue(double revenue);
  void ScheduleReload(Kind kind);
  // What an SDK handler hands its work to: the work runs on the main thread, and not at all
  // once the provider is gone. It holds no pointer to the provider.
  using Poster = std::function<void(std::function<void()>)>;
  Poster MainThreadPoster() const;

  Contexts& contexts_;
  sdk::IAdMediationSdk& sdk_;
  std::shared_ptr<ecs::MainThreadDispatcher> dispatcher_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::string countryCode_;

  std::string bannerAdUnitId_;
  ::BannerPosition bannerPosition_ = ::BannerPosition::Bottom;
  bool bannerShown_ = false;

  std::string interstitialAdUnitId_;
  std::string interstitialTrigger_;
  OnComplete onInterstitialComplete_;
  int interstitialRetries_ = 0;
  std::string lastFunnel_;

  std::string rewardedAdUnitId_;
  std::string rewardedVideoTrigger_;
  OnRewardedVideo onRewardedVideo_;
  OnRewardedVideoFailed onRewardedVideoFailed_;
  bool receivedReward_ = false;
  int rewardedVideoRetries_ = 0;
  std::string lastRewardedFunnel_;
};
