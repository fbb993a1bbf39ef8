#pragma once
// The ad back-end contract, and the null back-end the app runs with until an ad SDK is
// attached.
//
// Threads: AdService calls every operation on the main thread. The back-end may raise
// OnInitialized and call the answer callbacks on any thread; AdService moves them to the
// main thread through the main-thread dispatcher before it touches any state. A callback
// must not be called from inside the operation's own call while the back-end holds a lock
// of its own.
//
// Order and count: OnInitialized is raised once, after SetConsent has started the SDK.
// ShowInterstitial's onComplete is called exactly once per request: true after an advert
// was shown and closed, false when none could be shown. For ShowRewardedVideo exactly one
// of the two callbacks is called per request: onRewardedVideo(earned) when the video has
// closed, or onRewardedVideoFailed when none could be shown.
#include "entity/app/app_types.h"
#include "platform/math/math.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

class IAdProvider {
 public:
  using OnComplete = std::function<void(bool success)>;
  using OnRewardedVideo = std::function<void(bool earned)>;
  using OnRewardedVideoFailed = std::function<void()>;

  virtual ~IAdProvider() = default;

  // The OnInitialized event; handlers are told apart by their identity (Action's target and
  // method).
  virtual void AddOnInitialized(Action handler) = 0;
  virtual void RemoveOnInitialized(const Action& handler) = 0;
  // Starts the SDK with the player's advertising consent; ends in OnInitialized.
  virtual void SetConsent(bool consent) = 0;
  // Starts loading adverts; called once the app is initialised.
  virtual void PreloadAds() = 0;
  virtual void ShowBanner() = 0;
  // Ignored while no banner is shown.
  virtual void SetBannerBackgroundColor(const math::Color& color) = 0;
  virtual void DestroyBanner() = 0;
  virtual bool IsInterstitialReady() const = 0;
  // trigger: the caller's analytics label.
  virtual void ShowInterstitial(const std::string& trigger, OnComplete onComplete) = 0;
  virtual bool IsRewardedVideoReady() const = 0;
  virtual void ShowRewardedVideo(const std::string& trigger, OnRewardedVideo onRewardedVideo,
                                 OnRewardedVideoFailed onRewardedVideoFailed) = 0;
  // True when the app pauses, false when it resumes.
  virtual void OnApplicationPause(bool pauseStatus) = 0;
};

// The OnInitialized event for back-ends: a handler list that may be raised from any thread.
class AdProviderBase : public IAdProvider {
 public:
  void AddOnInitialized(Action handler) override;
  void RemoveOnInitialized(const Action& handler) override;

 protected:
  // Calls every handler, on the calling thread, outside the lock.
  void RaiseOnInitialized();

 private:
  mutable std::mutex mutex_;
  std::vector<Action> onInitialized_;
};

// No ad SDK: initialised as soon as it is started, never has an advert ready, and answers
// every show request at once with "nothing shown".
class NullAdProvider final : public AdProviderBase {
 public:
  void SetConsent(bool) override { RaiseOnInitialized(); }
  void PreloadAds() override {}
  void ShowBanner() override {}
  void SetBannerBackgroundColor(const math::Color&) override {}
  void DestroyBanner() override {}
  bool IsInterstitialReady() const override { return false; }
  void ShowInterstitial(const std::string&, OnComplete onComplete) override {
    if (onComplete) onComplete(false);
  }
  bool IsRewardedVideoReady() const override { return false; }
  void ShowRewardedVideo(const std::string&, OnRewardedVideo, OnRewardedVideoFailed onRewardedVideoFailed) override {
    if (onRewardedVideoFailed) onRewardedVideoFailed();
  }
  void OnApplicationPause(bool) override {}
};
