/*
 * Runs interstitials, rewarded videos and a banner on the ad SDK and turns its events into caller
 * callbacks, tracking calls and App context state. SetConsent starts the SDK, whose initialized
 * event installs the format handlers and then notifies listeners. PreloadAds starts the first
 * loads; from then on a closed advert loads the next one and a failure schedules a retry. SDK
 * events reach the members only through MainThreadPoster. Interstitials and rewarded videos each
 * have one set of trigger, funnel and callbacks, which the later events of a show read.
 */
#include "services/ads/max_ad_provider.h"

#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "frame/facades/tracking_service.h"
#include "frame/util/random_service.h"
#include "platform/ecs/dispatcher.h"
#include "platform/ecs/logging.h"
#include "platform/tween/tween.h"

#include <string>
#include <utility>

namespace {

const ecs::Logger& MaxAdProviderLog() { return ecs::GetLogger("MaxAdProvider"); }

const char* MaxBoolText(bool value) { return value ? "True" : "False"; }

// Without a random service the funnel is an empty string and the advert flow goes on.
std::string Funnel(const std::shared_ptr<RandomService>& random) { return random ? random->String(16) : std::string(); }

// Every position other than Top maps to the bottom centre.
sdk::AdViewPosition ToSdkPosition(::BannerPosition position) {
  return position == ::BannerPosition::Top ? sdk::AdViewPosition::TopCenter : sdk::AdViewPosition::BottomCenter;
}

// The call runs at once, so lambdas passed here may capture locals by reference. It is skipped
// when there is no tracking service, so nothing the advert flow depends on belongs inside it.
template <class F>
void Track(F&& call) {
  if (TrackingService::Instance) call(*TrackingService::Instance);
}

}  // namespace

int MaxAdProvider::RetryDelaySeconds(int retries) {
  // 2^(n+2) passes 30 from n = 3 on; the exponent is never shifted past that, so the delay
  // cannot overflow however many failures come.
  if (retries < 0) retries = 0;
  // Retry counts 0, 1 and 2 give 4, 8 and 16 seconds. A count of 3 would give 32, so the cap
  // applies from there.
  if (retries >= 3) return kMaxRetryDelaySeconds;
  return 1 << (retries + 2);
}

// The dispatcher, ad unit ids and banner position are read once, here. They must be in the
// contexts before the provider is made, and later changes are not picked up.
MaxAdProvider::MaxAdProvider(Contexts& contexts, sdk::IAdMediationSdk& sdk) : contexts_(contexts), sdk_(sdk) {
  AppContext& app = contexts_.app();
  if (app.hasMainThreadDispatcher()) dispatcher_ = app.mainThreadDispatcher().Value;
  ConfigContext& config = contexts_.config();
  // The component can be present while its pointer is null, so both are checked.
  if (config.hasServiceConfig() && config.serviceConfig().value) {
    const IServiceConfig& service = *config.serviceConfig().value;
    bannerAdUnitId_ = MaxConfigExtension::BannerAdUnitId(service);
    interstitialAdUnitId_ = MaxConfigExtension::InterstitialAdUnitId(service);
    rewardedAdUnitId_ = MaxConfigExtension::RewardedAdUnitId(service);
    bannerPosition_ = service.BannerPosition();
  } else {
    MaxAdProviderLog().Error("No service configuration: the ad units are empty and no advert will load");
  }
}

// Handlers are not unregistered from the SDK here. alive_ expires with the provider, and their
// posted work checks it first.
MaxAdProvider::~MaxAdProvider() = default;

// Returns a function that moves SDK events to the main thread. It captures the dispatcher and a
// weak handle by value and never the provider itself, so the SDK may hold it for longer than the
// provider lives.
MaxAdProvider::Poster MaxAdProvider::MainThreadPoster() const {
  std::weak_ptr<int> alive = alive_;
  std::shared_ptr<ecs::MainThreadDispatcher> dispatcher = dispatcher_;
  return [alive, dispatcher](std::function<void()> work) {
    if (alive.expired()) return;
    auto guarded = [alive, work = std::move(work)] {
      // Checked a second time because the provider can go away between queueing and running.
      if (!alive.expired()) work();
    };
    if (dispatcher) {
      dispatcher->Queue(std::move(guarded));
    } else {
      // With no dispatcher the work runs immediately, on whatever thread the SDK called from.
      guarded();
    }
  };
}

// --- start-up ------------------------------------------------------------------------------

void MaxAdProvider::SetConsent(bool consent) {
  MaxAdProviderLog().Info(std::string("MaxAdProvider has consent: ") + MaxBoolText(consent));
  // Installed before InitializeSdk so that the event cannot be missed. The consent value travels
  // inside the closure to OnSdkInitialized.
  sdk_.SetSdkInitializedHandler(
      [this, consent, post = MainThreadPoster()](const sdk::AdSdkConfiguration& configuration) {
        // The configuration is copied into the work, since the reference need not last until the
        // queue runs.
        post([this, consent, configuration] { OnSdkInitialized(configuration, consent); });
      });
  ConfigContext& config = contexts_.config();
  // Checked again here because the constructor stores the ad units but not the key.
  const bool hasConfig = config.hasServiceConfig() && config.serviceConfig().value;
  // The key goes to the SDK only; it is never logged.
  sdk_.SetSdkKey(hasConfig ? config.serviceConfig().value->MaxSdkKey() : std::string());
  // Comes last: the handler and key must be in place when the SDK starts.
  sdk_.InitializeSdk();
}

// Passes the privacy settings to the SDK first, then installs handlers, then notifies listeners. A
// listener that starts loading at once therefore loads with consent applied and handlers ready.
void MaxAdProvider::OnSdkInitialized(const sdk::AdSdkConfiguration& configuration, bool consent) {
  MaxAdProviderLog().Debug("Initialize");
  countryCode_ = configuration.countryCode;
  AppContext& app = contexts_.app();
  sdk_.SetIsAgeRestrictedUser(false);
  sdk_.SetHasUserConsent(consent);
  // Do-not-sell is the reverse of consent: consent given sends false, consent refused sends true.
  // It is sent only for users the CCPA flag marks.
  if (app.isUserAffectedByCcpa()) sdk_.SetDoNotSell(!consent);
  // Disabled adverts leave out the interstitial and banner handlers only; rewarded videos are set
  // up below in either case.
  if (app.areAdsDisabled()) {
    MaxAdProviderLog().Debug("Initialize interstitials and banners - Ignore because ads are disabled");
  } else {
    MaxAdProviderLog().Debug("Initialize interstitials");
    InitializeInterstitialAds();
    MaxAdProviderLog().Debug("Initialize banners");
    sdk::BannerHandlers banner;
    banner.clicked = [this, post = MainThreadPoster()](const std::string&, const sdk::AdInfo&) {
      post([this] { OnBannerClicked(); });
    };
    sdk_.SetBannerHandlers(std::move(banner));
  }
  MaxAdProviderLog().Debug("Initialize rewarded video");
  InitializeRewardedAds();
  RaiseOnInitialized();
}

// Each handler copies what it needs and posts the rest, so members are touched only in the posted
// work.
void MaxAdProvider::InitializeInterstitialAds() {
  MaxAdProviderLog().Debug("InitializeInterstitialAds");
  sdk::InterstitialHandlers h;
  h.loaded = [this, post = MainThreadPoster()](const std::string&, const sdk::AdInfo&) {
    post([this] {
      MaxAdProviderLog().Debug("OnInterstitialLoadedEvent");
      // A successful load ends the run of failures, so the next one waits 4 seconds again.
      interstitialRetries_ = 0;
    });
  };
  h.displayed = [this, post = MainThreadPoster()](const std::string&, const sdk::AdInfo& info) {
    post([this, info] { OnInterstitialDisplayed(info); });
  };
  h.clicked = [this, post = MainThreadPoster()](const std::string&, const sdk::AdInfo&) {
    post([this] {
      MaxAdProviderLog().Debug("OnInterstitialClickedEvent");
      Track([&](TrackingService& t) { t.TrackInterstitialClick(interstitialTrigger_, lastFunnel_); });
    });
  };
  h.hidden = [this, post = MainThreadPoster()](const std::string&, const sdk::AdInfo&) {
    post([this] { OnInterstitialHidden(); });
  };
  h.loadFailed = [this, post = MainThreadPoster()](const std::string&, const sdk::AdError& error) {
    // Only the code is used later, so it is copied out instead of keeping the SDK's error object.
    const int code = error.code;
    post([this, code] {
      MaxAdProviderLog().Debug("OnInterstitialLoadFailedEvent: " + std::to_string(code));
      OnInterstitialFailed(code);
    });
  };
  // A failed display is handled like a failed load: the waiting caller gets false and a delayed
  // reload follows.
  h.displayFailed = [this, post = MainThreadPoster()](const std::string&, const sdk::AdError& error,
                                                      const sdk::AdInfo&) {
    const int code = error.code;
    post([this, code] {
      MaxAdProviderLog().Debug("OnInterstitialAdFailedToDisplayEvent: " + std::to_string(code));
      OnInterstitialFailed(code);
    });
  };
  sdk_.SetInterstitialHandlers(std::move(h));
}

void MaxAdProvider::InitializeRewardedAds() {
  MaxAdProviderLog().Debug("InitializeRewardedAds");
  sdk::RewardedHandlers h;
  h.loaded = [this, post = MainThreadPoster()](const std::string&, const sdk::AdInfo&) {
    post([this] {
      MaxAdProviderLog().Debug("OnRewardedAdLoadedEvent");
      rewardedVideoRetries_ = 0;
      // Pairs with LoadRewardedAd, which clears the flag when a new load begins.
      contexts_.app().isRewardedVideoAvailable(true);
    });
  };
  h.displayed = [this, post = MainThreadPoster()](const std::string&, const sdk::AdInfo&) {
    post([this] {
      MaxAdProviderLog().Debug("OnRewardedAdDisplayedEvent");
      Track([&](TrackingService& t) { t.TrackRewardedVideoShow(rewardedVideoTrigger_, lastRewardedFunnel_); });
    });
  };
  h.clicked = [this, post = MainThreadPoster()](const std::string&, const sdk::AdInfo&) {
    post([this] {
      MaxAdProviderLog().Debug("OnRewardedAdClickedEvent");
      Track([&](TrackingService& t) { t.TrackRewardedVideoClick(rewardedVideoTrigger_, lastRewardedFunnel_); });
    });
  };
  // Receiving the reward only sets a flag; the caller is told when the video closes, in
  // OnRewardedHidden. The reward counts only if this event was handled before that one.
  h.rewardReceived = [this, post = MainThreadPoster()](const std::string&, const sdk::AdReward& reward,
                                                       const sdk::AdInfo&) {
    const std::string text = reward.ToString();
    post([this, text] {
      MaxAdProviderLog().Debug("OnRewardedAdReceivedRewardEvent " + text);
      receivedReward_ = true;
    });
  };
  h.hidden = [this, post = MainThreadPoster()](const std::string&, const sdk::AdInfo& info) {
    post([this, info] { OnRewardedHidden(info); });
  };
  h.loadFailed = [this, post = MainThreadPoster()](const std::string&, const sdk::AdError& error) {
    const int code = error.code;
    post([this, code] {
      MaxAdProviderLog().Debug("OnRewardedAdLoadFailedEvent " + std::to_string(code));
      OnRewardedFailed(code);
    });
  };
  // Shares OnRewardedFailed with load failures, so the caller's failure callback runs and a new
  // load is scheduled.
  h.displayFailed = [this, post = MainThreadPoster()](const std::string&, const sdk::AdError& error,
                                                      const sdk::AdInfo&) {
    const int code = error.code;
    post([this, code] {
      MaxAdProviderLog().Debug("OnRewardedAdFailedToDisplayEvent " + std::to_string(code));
      OnRewardedFailed(code);
    });
  };
  sdk_.SetRewardedHandlers(std::move(h));
}

// --- loading -------------------------------------------------------------------------------

void MaxAdProvider::PreloadAds() {
  // Disabled adverts stop the interstitial preload, while the rewarded video is loaded regardless.
  if (!contexts_.app().areAdsDisabled()) LoadInterstitial();
  LoadRewardedAd();
}

void MaxAdProvider::LoadInterstitial() {
  // Each load gets a new funnel, which the tracking of its show, click or failure then carries.
  // Loading replaces the old value, so events of the previous advert must be tracked before this.
  lastFunnel_ = Funnel(RandomService::App);
  MaxAdProviderLog().Debug("LoadInterstitial");
  sdk_.LoadInterstitial(interstitialAdUnitId_);
}

void MaxAdProvider::LoadRewardedAd() {
  lastRewardedFunnel_ = Funnel(RandomService::App);
  MaxAdProviderLog().Debug("LoadRewardedAd");
  // Cleared before the SDK call, so that a loaded event arriving during the call still leaves the
  // flag set.
  contexts_.app().isRewardedVideoAvailable(false);
  sdk_.LoadRewardedAd(rewardedAdUnitId_);
}

// The delay is taken before the count goes up: the first failure waits 4 seconds, the second 8.
// Each format has its own count, so trouble with one does not slow the other.
void MaxAdProvider::ScheduleReload(Kind kind) {
  int& retries = kind == Kind::Interstitial ? interstitialRetries_ : rewardedVideoRetries_;
  const int delay = RetryDelaySeconds(retries);
  if (retries < kMaxRetryDelaySeconds) ++retries;  // bounded: past 3 the delay no longer grows
  std::weak_ptr<int> alive = alive_;
  tween::delayedCall(
      static_cast<float>(delay),
      [this, alive, kind] {
        // The delayed call is not cancelled when the provider goes, so this check must come before
        // any use of this.
        if (alive.expired()) return;
        if (kind == Kind::Interstitial) {
          LoadInterstitial();
        } else {
          LoadRewardedAd();
        }
      },
      tween::Clock::Real);
}

// A missing total counts as 0. With 1.20 stored, an advert worth 0.05 stores 1.25, and it is this
// new total that is tracked, not the 0.05.
void MaxAdProvider::AddRevenue(double revenue) {
  AppContext& app = contexts_.app();
  const double ltv = (app.hasLtv() ? app.ltv().Value : 0.0) + revenue;
  app.ReplaceLtv(ltv);
  Track([&](TrackingService& t) { t.TrackLtv(ltv); });
}

// --- interstitials -------------------------------------------------------------------------

bool MaxAdProvider::IsInterstitialReady() const { return sdk_.IsInterstitialReady(interstitialAdUnitId_); }

// The caller hears false before this returns if nothing is loaded; otherwise the answer comes from
// the hidden or failed event. The not-ready path leaves an earlier waiting caller untouched.
void MaxAdProvider::ShowInterstitial(const std::string& trigger, OnComplete onComplete) {
  if (!IsInterstitialReady()) {
    MaxAdProviderLog().Debug("ShowInterstitial - not loaded yet");
    if (onComplete) onComplete(false);
    return;
  }
  MaxAdProviderLog().Debug("ShowInterstitial");
  // A caller still waiting for an earlier interstitial is answered, not dropped.
  if (OnComplete earlier = std::exchange(onInterstitialComplete_, nullptr)) earlier(false);
  interstitialTrigger_ = trigger;
  onInterstitialComplete_ = std::move(onComplete);
  // The trigger and callback are stored first because the SDK's events for this show read them.
  sdk_.ShowInterstitial(interstitialAdUnitId_);
}

void MaxAdProvider::OnInterstitialDisplayed(const sdk::AdInfo& info) {
  MaxAdProviderLog().Debug("OnInterstitialDisplayedEvent");
  // Interstitial revenue is added on display, whereas a rewarded video's is added when it closes
  // with its reward earned.
  AddRevenue(info.revenue);
  Track([&](TrackingService& t) {
    t.TrackInterstitialShow(interstitialTrigger_, lastFunnel_, info.revenue, countryCode_, info.networkName,
                            info.adUnitIdentifier);
  });
}

void MaxAdProvider::OnInterstitialHidden() {
  MaxAdProviderLog().Debug("OnInterstitialHiddenEvent");
  // The slot is emptied before the callback runs, so a callback that asks for another interstitial
  // does not have its new request wiped.
  if (OnComplete complete = std::exchange(onInterstitialComplete_, nullptr)) complete(true);
  LoadInterstitial();
}

// Also reached from load failures when nobody is waiting; the slot is then empty and only tracking
// and the reload happen.
void MaxAdProvider::OnInterstitialFailed(int code) {
  Track([&](TrackingService& t) { t.TrackInterstitialFail(interstitialTrigger_, std::to_string(code), lastFunnel_); });
  if (OnComplete complete = std::exchange(onInterstitialComplete_, nullptr)) complete(false);
  ScheduleReload(Kind::Interstitial);
}

// --- rewarded videos -----------------------------------------------------------------------

bool MaxAdProvider::IsRewardedVideoReady() const { return sdk_.IsRewardedAdReady(rewardedAdUnitId_); }

// One of the two callbacks answers the request: the reward callback with whether it was earned
// once the video closes, or the failure callback if the video is not ready, fails to load or fails
// to display.
void MaxAdProvider::ShowRewardedVideo(const std::string& trigger, OnRewardedVideo onRewardedVideo,
                                      OnRewardedVideoFailed onRewardedVideoFailed) {
  if (!IsRewardedVideoReady()) {
    MaxAdProviderLog().Debug("ShowRewardedVideo - not loaded yet");
    if (onRewardedVideoFailed) onRewardedVideoFailed();
    return;
  }
  MaxAdProviderLog().Debug("ShowRewardedVideo");
  rewardedVideoTrigger_ = trigger;
  onRewardedVideo_ = std::move(onRewardedVideo);
  onRewardedVideoFailed_ = std::move(onRewardedVideoFailed);
  // Reset for each show, so a reward from the previous video cannot count for this one.
  receivedReward_ = false;
  sdk_.ShowRewardedAd(rewardedAdUnitId_);
}

void MaxAdProvider::OnRewardedHidden(const sdk::AdInfo& info) {
  MaxAdProviderLog().Debug("OnRewardedAdHiddenEvent");
  // Copied to a local because the callback below may start another video, which resets the member.
  const bool earned = receivedReward_;
  // A video closed before its reward adds no revenue and is not tracked as complete, but its
  // caller is still told, with false.
  if (earned) {
    AddRevenue(info.revenue);
    Track([&](TrackingService& t) {
      t.TrackRewardedVideoComplete(rewardedVideoTrigger_, lastRewardedFunnel_, info.revenue, countryCode_,
                                   info.networkName, info.adUnitIdentifier);
    });
  }
  // Both are cleared before the caller runs, so a request it makes at once keeps its own.
  OnRewardedVideo done = std::exchange(onRewardedVideo_, nullptr);
  onRewardedVideoFailed_ = nullptr;
  if (done) done(earned);
  // Loads the next video after the caller has been answered, which also clears the availability
  // flag until it arrives.
  LoadRewardedAd();
}

void MaxAdProvider::OnRewardedFailed(int code) {
  // Tracked before the reload is scheduled, while the funnel is still the one the failed load was
  // given.
  Track([&](TrackingService& t) {
    t.TrackRewardedVideoFail(rewardedVideoTrigger_, std::to_string(code), lastRewardedFunnel_);
  });
  // The failure answers the request: neither callback may run for it again.
  OnRewardedVideoFailed failed = std::exchange(onRewardedVideoFailed_, nullptr);
  onRewardedVideo_ = nullptr;
  if (failed) failed();
  ScheduleReload(Kind::Rewarded);
}

// --- banner --------------------------------------------------------------------------------

void MaxAdProvider::ShowBanner() {
  // A banner already up goes first, so a repeated request never stacks two.
  if (bannerShown_) DestroyBanner();
  // Set after the call above, since DestroyBanner clears it.
  bannerShown_ = true;
  const sdk::AdViewPosition position = ToSdkPosition(bannerPosition_);
  MaxAdProviderLog().Debug("ShowBanner " + std::string(sdk::AdViewPositionName(position)));
  // The banner is created before it is shown, under the same ad unit id that the colour, hide and
  // destroy calls use.
  sdk_.CreateBanner(bannerAdUnitId_, position);
  sdk_.ShowBanner(bannerAdUnitId_);
}

void MaxAdProvider::SetBannerBackgroundColor(const math::Color& color) {
  // With no banner up the colour is dropped, not remembered, so it has to be set after ShowBanner
  // and again for each new banner.
  if (!bannerShown_) return;
  sdk_.SetBannerBackgroundColor(bannerAdUnitId_, sdk::AdColor{color.r, color.g, color.b, color.a});
}

// Does not look at bannerShown_, so each call reaches the SDK. Clearing the flag makes later
// colour changes do nothing until the next ShowBanner.
void MaxAdProvider::DestroyBanner() {
  MaxAdProviderLog().Debug("DestroyBanner");
  bannerShown_ = false;
  sdk_.HideBanner(bannerAdUnitId_);
  sdk_.DestroyBanner(bannerAdUnitId_);
}

// No funnel is stored for a banner, so a new one is drawn for each tracked click.
void MaxAdProvider::OnBannerClicked() {
  Track([&](TrackingService& t) { t.TrackBannerClick(interstitialTrigger_, Funnel(RandomService::Game)); });
}

// This provider does nothing on pause or resume.
void MaxAdProvider::OnApplicationPause(bool) {}
