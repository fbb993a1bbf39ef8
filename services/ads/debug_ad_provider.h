#pragma once
// DebugAdProvider: a stand-in back-end for trying the advert flows without the ad SDK. Both
// formats are always ready; an interstitial completes with success 1 s after it is asked
// for, a rewarded video grants its reward 1 s after, and RewardedVideoAvailable is cleared
// for 3 s after each rewarded video. The app's start-up does not construct it.
//
// Main thread only; its delays are delayed calls in unscaled time, dropped once it is gone.
#include "frame/facades/ad_provider.h"

#include <memory>
#include <string>

class Contexts;

class DebugAdProvider final : public AdProviderBase {
 public:
  // Sets RewardedVideoAvailable.
  explicit DebugAdProvider(Contexts& contexts);

  void SetConsent(bool consent) override;
  void PreloadAds() override;
  void ShowBanner() override;
  void SetBannerBackgroundColor(const math::Color& color) override;
  void DestroyBanner() override;
  bool IsInterstitialReady() const override { return true; }
  void ShowInterstitial(const std::string& trigger, OnComplete onComplete) override;
  bool IsRewardedVideoReady() const override { return true; }
  void ShowRewardedVideo(const std::string& trigger, OnRewardedVideo onRewardedVideo,
                         OnRewardedVideoFailed onRewardedVideoFailed) override;
  void OnApplicationPause(bool pauseStatus) override;

 private:
  // Runs work after `seconds` of unscaled time while the provider lives.
  void After(float seconds, std::function<void()> work);

  Contexts& contexts_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
