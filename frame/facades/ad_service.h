#pragma once
// The advertising facade: every advert of the app goes through it, over one ad back-end.
//
// - Start-up gate: holds a PendingInitialization entity (keyed by itself) until the device's
//   advertising id has arrived (or is known to be unavailable) and the back-end has reported
//   OnInitialized.
// - Pacing: at AppInitialized, LastInterstitial becomes now (in the first session: now plus
//   max(0, FirstAdFreeSeconds - AdFreeSeconds)) and SkippedInterstitial 0. An interstitial is
//   allowed when (SkippedInterstitial >= AdFreeSkips or AdFreeSeconds have passed since
//   LastInterstitial) and no blocker is set; a request that is not allowed counts as a skip.
//   Asked before AppInitialized, the time rule counts as not met.
// - Every advert is covered by the loading overlay (AsyncLoading, Cancelable, AsyncLoadingFadeIn)
//   and flagged ShowingAd; the back-end is called once the theme's fade-in has passed
//   (unscaled time), and its answer is handled on the main thread.
// - A rewarded video that is not ready or fails opens the game popup "NoAdsPopup".
// - While an advert is under way and its overlay stands, a further request is refused without
//   reaching the back-end: an interstitial completes at once, a rewarded video fails (with no
//   popup), and the advert on screen keeps its overlay and ShowingAd.
// - The banner shows while a game is active and adverts are not disabled.
// Every line it logs is at debug level on the "AdService" logger.
//
// Threads: every operation on the main thread. Back-end answers (OnInitialized, show results)
// and the advertising-id answer may come on any thread; they reach the entities and the
// callers' callbacks only through the App unique MainThreadDispatcher, which must exist when
// the facade is made. Callbacks given to the facade run on the main thread.
//
// Lifetime: the facade holds listener entities in the App and Config contexts and must be
// destroyed before the contexts are. Answers that arrive after it is gone are dropped.
#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "frame/facades/ad_provider.h"
#include "platform/math/math.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>

class Contexts;
namespace ecs {
class MainThreadDispatcher;
}
namespace engine {
class Device;
}

class AdService final : public IAnyAppInitializedListener,
                        public IAnyAppPausedListener,
                        public IAnyAppPausedRemovedListener,
                        public IAnyAdsDisabledListener,
                        public IAnyAdsDisabledRemovedListener,
                        public IAnyGameReadyListener,
                        public IAnyThemeConfigListener {
 public:
  // The facade of the run, set once by the advertising start-up; tests set and reset it.
  static inline std::shared_ptr<AdService> Instance;

  // device answers the advertising-id request.
  AdService(Contexts& contexts, std::shared_ptr<IAdProvider> adProvider, engine::Device& device);
  ~AdService() override;
  AdService(const AdService&) = delete;
  AdService& operator=(const AdService&) = delete;

  // The device's advertising id; empty until it arrived, and when the platform has none.
  const std::string& AdvertisingId() const { return advertisingId_; }

  // Starts the back-end with consent unless GdprAdvertising is OptOut.
  void SetConsent();

  // onComplete, when given, runs exactly once in every case.
  void ShowInterstitial(const std::string& trigger, std::function<void()> onComplete);
  // Without pacing; the pacing state is left as it is.
  void ForceShowInterstitial(const std::string& trigger, std::function<void()> onComplete);
  // Exactly one of the two callbacks runs (each only when given).
  void ShowRewardedVideo(const std::string& trigger, std::function<void(bool earned)> onRewardedVideo,
                         std::function<void()> onRewardedVideoFailed);

  void ShowBanner();
  void DestroyBanner();
  void SetBannerBackgroundColor(const math::Color& color);

  // Blockers are compared by identity; blocking twice with one object needs one unblock.
  void Block(const void* blocker);
  void Unblock(const void* blocker);

  // AdsDisabled is not set and the back-end has an interstitial ready.
  bool ShouldShowInterstitial();

  // Calls onComplete, when given, at once.
  void AssertConsentAlert(std::function<void()> onComplete);

  // --- listeners (called by the generated event systems) -------------------------------
  void OnAnyAppInitialized(AppEntity* entity) override;
  void OnAnyAppPaused(AppEntity* entity) override;
  void OnAnyAppPausedRemoved(AppEntity* entity) override;
  void OnAnyAdsDisabled(AppEntity* entity) override;
  void OnAnyAdsDisabledRemoved(AppEntity* entity) override;
  void OnAnyGameReady(AppEntity* entity) override;
  void OnAnyThemeConfig(ConfigEntity* entity, const std::shared_ptr<IThemeConfig>& value) override;

 private:
  enum class InterstitialKind { Paced, Forced };

  void OnAdvertisingId(const std::string& advertisingId);
  void OnAdProviderInitialized();
  void CheckGate();

  void StartInterstitial(const std::string& trigger, std::function<void()> onComplete, InterstitialKind kind);
  void OnInterstitialAnswer(bool success, const std::function<void()>& onComplete, InterstitialKind kind);
  void OnRewardedVideoAnswer(bool earned, const std::function<void(bool)>& onRewardedVideo);
  void OnRewardedVideoFailedAnswer(const std::function<void()>& onRewardedVideoFailed);

  // True (and logged) while an advert of this facade is under way under its overlay.
  bool RefusedWhileAnotherShows(const char* request);
  void BeginOverlay();
  void EndOverlay();
  // Runs step once the theme's fade-in duration has passed in unscaled time; at once when
  // the duration is 0 or less.
  void AfterFadeIn(std::function<void()> step);
  // Wraps work so that it runs on the main thread, and not at all once the facade is gone.
  std::function<void()> OnMainThread(std::function<void()> work);
  void RequestNoAdsPopup();

  Contexts& contexts_;
  std::shared_ptr<IAdProvider> adProvider_;
  std::shared_ptr<ecs::MainThreadDispatcher> dispatcher_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::unordered_set<const void*> adBlockers_;
  std::string advertisingId_;
  bool didSetAdvertisingId_ = false;
  bool didInitializeAdProvider_ = false;
  // From BeginOverlay to EndOverlay.
  bool advertUnderWay_ = false;
  AppEntity* appListener_ = nullptr;
  ConfigEntity* configListener_ = nullptr;
};
