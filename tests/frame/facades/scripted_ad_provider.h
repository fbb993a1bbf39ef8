#pragma once
// An ad back-end that records every call in order and keeps the answer callbacks of show
// requests, so a test answers them when it wants, from the main thread or from a worker.
#include "frame/facades/ad_provider.h"

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

namespace facade_test {

class ScriptedAdProvider final : public AdProviderBase {
 public:
  std::vector<std::string> calls;
  bool interstitialReady = true;
  bool rewardedVideoReady = true;
  // The consent given, when SetConsent was called.
  std::vector<bool> consents;

  // The pending answers of the latest show requests.
  OnComplete interstitialAnswer;
  OnRewardedVideo rewardedAnswer;
  OnRewardedVideoFailed rewardedFailed;

  // Raises OnInitialized, as the SDK does once it is up.
  void Initialized() { RaiseOnInitialized(); }

  void SetConsent(bool consent) override {
    consents.push_back(consent);
    calls.push_back(fmt::format("SetConsent({})", consent));
  }
  void PreloadAds() override { calls.push_back("PreloadAds"); }
  void ShowBanner() override { calls.push_back("ShowBanner"); }
  void SetBannerBackgroundColor(const math::Color& c) override {
    calls.push_back(fmt::format("SetBannerBackgroundColor({}, {}, {}, {})", c.r, c.g, c.b, c.a));
  }
  void DestroyBanner() override { calls.push_back("DestroyBanner"); }
  bool IsInterstitialReady() const override { return interstitialReady; }
  void ShowInterstitial(const std::string& trigger, OnComplete onComplete) override {
    calls.push_back("ShowInterstitial(" + trigger + ")");
    interstitialAnswer = std::move(onComplete);
  }
  bool IsRewardedVideoReady() const override { return rewardedVideoReady; }
  void ShowRewardedVideo(const std::string& trigger, OnRewardedVideo onRewardedVideo,
                         OnRewardedVideoFailed onRewardedVideoFailed) override {
    calls.push_back("ShowRewardedVideo(" + trigger + ")");
    rewardedAnswer = std::move(onRewardedVideo);
    rewardedFailed = std::move(onRewardedVideoFailed);
  }
  void OnApplicationPause(bool pauseStatus) override {
    calls.push_back(fmt::format("OnApplicationPause({})", pauseStatus));
  }
};

}  // namespace facade_test
