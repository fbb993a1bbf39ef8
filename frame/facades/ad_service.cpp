/*
 * Stands between the game and the ad back-end: it decides whether an advert may show, covers the
 * game with the loading overlay, and records the times and counts that pace the next advert. A
 * show request passes its checks, raises the overlay, waits for the fade-in and calls the
 * back-end. The answer is queued to the main thread, where the records are updated, the overlay is
 * lifted and the caller's callback runs last. Construction holds the service start-up gate until
 * both the advertising id and the back-end have reported, so start-up also depends on SetConsent
 * being called.
 */
#include "frame/facades/ad_service.h"

#include "entity/app/listener_context_extension.h"
#include "entity/game/contexts.h"
#include "frame/core/startup_gates.h"
#include "frame/core/time_service.h"
#include "frame/facades/ad_service_config.h"
#include "frame/util/int_extensions.h"
#include "frame/view/view_game_context_extension.h"
#include "platform/ecs/dispatcher.h"
#include "platform/ecs/logging.h"
#include "platform/engine/device.h"
#include "platform/engine/log.h"
#include "platform/tween/tween.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <type_traits>

namespace {

const ecs::Logger& AdServiceLog() { return ecs::GetLogger("AdService"); }

constexpr const char* kNoAdsPopup = "NoAdsPopup";

// A back-end answer: at most one answer of a request counts when `answered` is given (a
// second one would count the advert twice); what counts runs on the main thread, and not at
// all once the facade is gone.
template <class... A>
std::function<void(A...)> OnMainThreadOnce(std::shared_ptr<ecs::MainThreadDispatcher> dispatcher,
                                           std::weak_ptr<int> alive, std::shared_ptr<std::atomic<bool>> answered,
                                           std::type_identity_t<std::function<void(A...)>> body) {
  return [dispatcher = std::move(dispatcher), alive = std::move(alive), answered = std::move(answered),
          body = std::move(body)](A... args) {
    // The exchange is atomic, so when two answers race on different threads just one reads false
    // and goes on. Callbacks that share one flag exclude each other; with a null flag every call
    // passes.
    if (answered && answered->exchange(true)) return;
    dispatcher->Queue([alive, body, args...] {
      // Tested when the queued work runs, not when it is queued, because the facade may go in
      // between. The test protects the body only if the facade is destroyed on the thread that
      // runs the queue.
      if (alive.lock()) body(args...);
    });
  };
}

}  // namespace

AdService::AdService(Contexts& contexts, std::shared_ptr<IAdProvider> adProvider, engine::Device& device)
    : contexts_(contexts), adProvider_(std::move(adProvider)) {
  AppContext& app = contexts_.app();
  // Both requirements are tested before the gate is held: an exception after that point would
  // leave a hold behind that keeps AllServicesInitialized from being set.
  if (!adProvider_) throw std::invalid_argument("AdService needs an ad provider");
  if (!app.hasMainThreadDispatcher() || !app.mainThreadDispatcher().Value)
    throw std::logic_error("AdService needs the App unique MainThreadDispatcher");
  dispatcher_ = app.mainThreadDispatcher().Value;

  // 1. The start-up gate.
  StartupGate::HoldInitialization(app, this);

  // 2. The back-end's initialisation, on the main thread.
  adProvider_->AddOnInitialized(
      Action(this, "OnAdProviderInitialized", OnMainThread([this] { OnAdProviderInitialized(); })));

  // 3. and 4. The listeners.
  appListener_ = ListenerContextExtension::CreateListenerEntity(app, this);
  appListener_->AddAnyAppInitializedListener(static_cast<IAnyAppInitializedListener*>(this));
  appListener_->AddAnyAppPausedListener(static_cast<IAnyAppPausedListener*>(this));
  appListener_->AddAnyAppPausedRemovedListener(static_cast<IAnyAppPausedRemovedListener*>(this));
  appListener_->AddAnyAdsDisabledListener(static_cast<IAnyAdsDisabledListener*>(this));
  appListener_->AddAnyAdsDisabledRemovedListener(static_cast<IAnyAdsDisabledRemovedListener*>(this));
  appListener_->AddAnyGameReadyListener(static_cast<IAnyGameReadyListener*>(this));
  configListener_ = ListenerContextExtension::CreateListenerEntity(contexts_.config(), this);
  configListener_->AddAnyThemeConfigListener(static_cast<IAnyThemeConfigListener*>(this));

  // 5. The advertising id. The answer may come on any thread; it is handled on the main one.
  auto onId = OnMainThreadOnce<std::string>(dispatcher_, alive_, nullptr,
                                            [this](const std::string& id) { OnAdvertisingId(id); });
  const bool answered =
      device.requestAdvertisingId([onId](const std::string& advertisingId, bool, const std::string& error) {
        // A failed request is passed on as an empty id, which still counts as an answer, so
        // start-up goes on without an id.
        onId(error.empty() ? advertisingId : std::string());
      });
  // A false return is taken to mean that no callback will follow, so the empty id is recorded
  // directly; otherwise the gate would wait for it without end.
  if (!answered) OnAdvertisingId({});
}

AdService::~AdService() {
  // Goes first, so that queued answers and delayed overlay steps find the token expired and do not
  // touch this object.
  alive_.reset();
  // Handlers are matched by target and method name, so an empty function is enough to find the one
  // added in the constructor.
  if (adProvider_) adProvider_->RemoveOnInitialized(Action(this, "OnAdProviderInitialized", {}));
  ListenerContextExtension::DestroyListenerEntity(appListener_, this);
  ListenerContextExtension::DestroyListenerEntity(configListener_, this);
}

std::function<void()> AdService::OnMainThread(std::function<void()> work) {
  // No answered flag is passed: this work may run as often as it is raised, unlike the answer to a
  // show request.
  return OnMainThreadOnce<>(dispatcher_, alive_, nullptr, std::move(work));
}

// --- start-up gate ---------------------------------------------------------------------------

void AdService::OnAdvertisingId(const std::string& advertisingId) {
  advertisingId_ = advertisingId;
  didSetAdvertisingId_ = true;
  CheckGate();
}

void AdService::OnAdProviderInitialized() {
  didInitializeAdProvider_ = true;
  CheckGate();
}

void AdService::CheckGate() {
  // The two answers may come in either order, and the later one releases the hold. A repeated
  // answer finds no hold left and changes nothing.
  if (didSetAdvertisingId_ && didInitializeAdProvider_) StartupGate::ReleaseInitialization(contexts_.app(), this);
}

void AdService::SetConsent() {
  AppContext& app = contexts_.app();
  // Only a stored OptOut withholds consent; with no stored choice, or any other value, the
  // back-end is started with true.
  const bool optOut = app.hasGdprAdvertising() && app.gdprAdvertising().Value == GdprStatus::OptOut;
  adProvider_->SetConsent(!optOut);
}

// --- pacing ----------------------------------------------------------------------------------

void AdService::OnAnyAppInitialized(AppEntity*) {
  AdServiceLog().Debug("OnAnyAppInitialized");
  AppContext& app = contexts_.app();
  const DateTime now = TimeService::Instance->UtcNow();
  const AdPacing pacing = ReadAdPacing(contexts_.config());
  // The pacing in force for the run (remote configuration has been read by now).
  engine::logInfo("Interstitial pacing: at most one every {} s or after {} skipped, the first {} s after start",
                  pacing.AdFreeSeconds, pacing.AdFreeSkips,
                  app.isFirstSession() ? pacing.FirstAdFreeSeconds : pacing.AdFreeSeconds);
  // The first session gets its longer wait by moving the reference time into the future. With
  // FirstAdFreeSeconds 300 and AdFreeSeconds 120 the delay is 180 s, so the elapsed time reaches
  // 120 s only 300 s from now. If the first value is the smaller one, the delay is 0 and the
  // normal wait applies.
  if (app.isFirstSession()) {
    // Configured values come from the remote configuration: their difference is taken where
    // it cannot overflow, and the time it gives stops at the latest a time point holds.
    const int64_t delay = std::max<int64_t>(0, int64_t{pacing.FirstAdFreeSeconds} - int64_t{pacing.AdFreeSeconds});
    const int64_t room = std::chrono::duration_cast<std::chrono::seconds>(DateTime::max() - now).count();
    app.ReplaceLastInterstitial(delay >= room ? DateTime::max() : now + std::chrono::seconds(delay));
  } else {
    app.ReplaceLastInterstitial(now);
  }
  // Requests refused before this point may have been counted already; the skip rule starts afresh
  // here.
  app.ReplaceSkippedInterstitial(0);
  adProvider_->PreloadAds();
}

bool AdService::ShouldShowInterstitial() {
  return !contexts_.app().areAdsDisabled() && adProvider_->IsInterstitialReady();
}

void AdService::ShowInterstitial(const std::string& trigger, std::function<void()> onComplete) {
  // Completes at once and does not count as a skip, so the caller's flow goes on and the pacing is
  // unchanged. The same holds for the refusal below.
  if (!ShouldShowInterstitial()) {
    if (onComplete) onComplete();
    return;
  }
  if (RefusedWhileAnotherShows("ShowInterstitial")) {
    if (onComplete) onComplete();
    return;
  }
  AppContext& app = contexts_.app();
  // Read anew for each request, so changed values apply from the next one.
  const AdPacing pacing = ReadAdPacing(contexts_.config());
  const int skipped = app.hasSkippedInterstitial() ? app.skippedInterstitial().Value : 0;
  // Before AppInitialized there is no reference time: the time rule is not met.
  bool timeRuleMet = false;
  if (app.hasLastInterstitial()) {
    const double elapsed =
        std::chrono::duration<double>(TimeService::Instance->UtcNow() - app.lastInterstitial().Value).count();
    // While the reference time lies in the future, elapsed is negative and the rule stays unmet.
    timeRuleMet = elapsed >= pacing.AdFreeSeconds;
  }
  // Either rule is enough, but a blocker overrules both. With AdFreeSkips 3 and AdFreeSeconds 120,
  // a request after 40 s with 2 skips is refused and raises the count to 3; the next one is
  // allowed although the time rule is still unmet. Requests refused because of a blocker are
  // counted as skips too.
  const bool allowed = (skipped >= pacing.AdFreeSkips || timeRuleMet) && !app.areAdsBlocked();
  if (!allowed) {
    AdServiceLog().Debug("ShowInterstitial - skip " + std::to_string(skipped));
    app.ReplaceSkippedInterstitial(IntExtensions::SaturatingAdd(skipped, 1));
    if (onComplete) onComplete();
    return;
  }
  AdServiceLog().Debug("ShowInterstitial");
  StartInterstitial(trigger, std::move(onComplete), InterstitialKind::Paced);
}

void AdService::ForceShowInterstitial(const std::string& trigger, std::function<void()> onComplete) {
  // Pacing and blockers are not consulted here and no skip is counted; disabled adverts, a
  // back-end that is not ready and an advert under way still stop the request.
  if (!ShouldShowInterstitial() || RefusedWhileAnotherShows("ForceShowInterstitial")) {
    if (onComplete) onComplete();
    return;
  }
  AdServiceLog().Debug("ForceShowInterstitial");
  StartInterstitial(trigger, std::move(onComplete), InterstitialKind::Forced);
}

void AdService::StartInterstitial(const std::string& trigger, std::function<void()> onComplete, InterstitialKind kind) {
  // Raised before the fade-in wait, so a second request in the same frame already sees an advert
  // under way and is refused.
  BeginOverlay();
  AfterFadeIn([this, trigger, onComplete = std::move(onComplete), kind] {
    adProvider_->ShowInterstitial(
        trigger, OnMainThreadOnce<bool>(
                     dispatcher_, alive_, std::make_shared<std::atomic<bool>>(false),
                     [this, onComplete, kind](bool success) { OnInterstitialAnswer(success, onComplete, kind); }));
  });
}

void AdService::OnInterstitialAnswer(bool success, const std::function<void()>& onComplete, InterstitialKind kind) {
  AdServiceLog().Debug(kind == InterstitialKind::Paced ? "ShowInterstitial - onComplete" : "Interstitial - onComplete");
  AppContext& app = contexts_.app();
  if (success) {
    const DateTime now = TimeService::Instance->UtcNow();
    app.ReplaceInterstitial(now);
    // A forced advert counts in the totals and in the last-shown time, but leaves the reference
    // time and the skip count alone, so it does not delay the next paced one.
    if (kind == InterstitialKind::Paced) {
      app.ReplaceLastInterstitial(now);
      app.ReplaceSkippedInterstitial(0);
    }
    const int total = IntExtensions::SaturatingAdd(app.hasTotalInterstitials() ? app.totalInterstitials().Value : 0, 1);
    app.ReplaceTotalInterstitials(total);
    // Copies the running total while the first session lasts, so the value stops at the last
    // advert shown in that session.
    if (app.isFirstSession()) app.ReplaceTotalInterstitialsFirstSession(total);
  }
  // Lifted before the callback runs, because the callback may ask for another advert, which would
  // otherwise be refused as overlapping. This happens after a failed advert as well.
  EndOverlay();
  if (onComplete) onComplete();
}

// --- rewarded videos -------------------------------------------------------------------------

void AdService::ShowRewardedVideo(const std::string& trigger, std::function<void(bool)> onRewardedVideo,
                                  std::function<void()> onRewardedVideoFailed) {
  // Tested before readiness: the not-ready path opens the popup, which must not appear over an
  // advert that is already showing.
  if (RefusedWhileAnotherShows("ShowRewardedVideo")) {
    if (onRewardedVideoFailed) onRewardedVideoFailed();
    return;
  }
  // Neither disabled adverts nor blockers are consulted for rewarded videos; only readiness
  // decides.
  if (!adProvider_->IsRewardedVideoReady()) {
    AdServiceLog().Debug("ShowRewardedVideo - not ready");
    RequestNoAdsPopup();
    if (onRewardedVideoFailed) onRewardedVideoFailed();
    return;
  }
  AdServiceLog().Debug("ShowRewardedVideo");
  BeginOverlay();
  AfterFadeIn([this, trigger, onRewardedVideo = std::move(onRewardedVideo),
               onRewardedVideoFailed = std::move(onRewardedVideoFailed)] {
    // Exactly one of the two answers counts.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    adProvider_->ShowRewardedVideo(trigger,
                                   OnMainThreadOnce<bool>(dispatcher_, alive_, answered,
                                                          [this, onRewardedVideo](bool earned) {
                                                            OnRewardedVideoAnswer(earned, onRewardedVideo);
                                                          }),
                                   OnMainThreadOnce<>(dispatcher_, alive_, answered, [this, onRewardedVideoFailed] {
                                     OnRewardedVideoFailedAnswer(onRewardedVideoFailed);
                                   }));
  });
}

void AdService::OnRewardedVideoAnswer(bool earned, const std::function<void(bool)>& onRewardedVideo) {
  AdServiceLog().Debug(std::string("OnRewardedVideo - ") + (earned ? "True" : "False"));
  AppContext& app = contexts_.app();
  // A video that closes without a reward leaves totals and pacing untouched. An earned one
  // restarts the pacing like a paced interstitial: with AdFreeSeconds 120, the time rule is met
  // again 120 s later.
  if (earned) {
    const DateTime now = TimeService::Instance->UtcNow();
    app.ReplaceRewardedVideo(now);
    app.ReplaceLastInterstitial(now);
    app.ReplaceSkippedInterstitial(0);
    const int total =
        IntExtensions::SaturatingAdd(app.hasTotalRewardedVideos() ? app.totalRewardedVideos().Value : 0, 1);
    app.ReplaceTotalRewardedVideos(total);
    if (app.isFirstSession()) app.ReplaceTotalRewardedVideosFirstSession(total);
  }
  EndOverlay();
  if (onRewardedVideo) onRewardedVideo(earned);
}

void AdService::OnRewardedVideoFailedAnswer(const std::function<void()>& onRewardedVideoFailed) {
  AdServiceLog().Debug("ShowRewardedVideo - fail");
  EndOverlay();
  RequestNoAdsPopup();
  if (onRewardedVideoFailed) onRewardedVideoFailed();
}

void AdService::RequestNoAdsPopup() { ViewGameContextExtension::CreateGamePopup(contexts_.game(), kNoAdsPopup, false); }

// --- overlay ---------------------------------------------------------------------------------

bool AdService::RefusedWhileAnotherShows(const char* request) {
  // The back-end shows one advert at a time: asked again (two buttons in one frame), it would
  // fail, and that failure would lift the overlay and ShowingAd of the advert on screen and
  // offer the no-adverts popup over it. Once the player has cancelled the overlay, a new
  // request is heard again.
  if (!advertUnderWay_ || !contexts_.app().isAsyncLoading()) return false;
  AdServiceLog().Debug(std::string(request) + " - refused: another advert is showing");
  return true;
}

void AdService::BeginOverlay() {
  advertUnderWay_ = true;
  AppContext& app = contexts_.app();
  app.isAsyncLoading(true);
  // Fetched after the flag is set, because the flag is what gives the context a loading entity;
  // the pointer is used below without a null test.
  AppEntity* loading = app.asyncLoadingEntity();
  loading->isCancelable(true);
  loading->isAsyncLoadingFadeIn(true);
  // The holder of an advert that ended in this frame is destroyed at the end of it; the
  // flag of this advert needs a holder of its own, or it would go with the old one.
  if (AppEntity* holder = app.showingAdEntity(); holder != nullptr && holder->isDestroyed()) {
    holder->isShowingAd(false);
  }
  app.isShowingAd(true);
}

void AdService::EndOverlay() {
  advertUnderWay_ = false;
  AppContext& app = contexts_.app();
  app.isAsyncLoading(false);
  // Marks the holder for destruction and leaves the flag itself set, so ShowingAd can still read
  // true for the rest of the frame. BeginOverlay allows for that when a new advert starts straight
  // away.
  if (AppEntity* holder = app.showingAdEntity()) holder->isDestroyed(true);
}

void AdService::AfterFadeIn(std::function<void()> step) {
  const float duration = ReadAsyncLoadingFadeInDuration(contexts_.config());
  // Written as a negated comparison so that a NaN duration also takes this path. The step then
  // runs inside the request's own call, before the show method returns.
  if (!(duration > 0.f)) {
    step();
    return;
  }
  // The delayed call must hold the weak token: a shared one would keep it alive by itself, and the
  // test in the callback would succeed even after the facade is gone.
  std::weak_ptr<int> alive = alive_;
  tween::delayedCall(
      duration,
      [alive, step = std::move(step)] {
        if (alive.lock()) step();
      },
      tween::Clock::Real);
}

// --- banner ----------------------------------------------------------------------------------

void AdService::ShowBanner() {
  AppContext& app = contexts_.app();
  // A missing active game ends here too, under the same log message.
  if (app.areAdsDisabled() || !app.isActiveGame()) {
    AdServiceLog().Debug("ShowBanner - Ignore because ads are disabled");
    return;
  }
  AdServiceLog().Debug("ShowBanner");
  adProvider_->ShowBanner();
  // Comes after ShowBanner, because the back-end ignores a colour while no banner is shown.
  if (auto color = ReadBannerBackgroundColor(contexts_.config())) adProvider_->SetBannerBackgroundColor(*color);
}

void AdService::DestroyBanner() {
  AdServiceLog().Debug("DestroyBanner");
  adProvider_->DestroyBanner();
}

void AdService::SetBannerBackgroundColor(const math::Color& color) { adProvider_->SetBannerBackgroundColor(color); }

void AdService::OnAnyGameReady(AppEntity*) { ShowBanner(); }

void AdService::OnAnyAdsDisabled(AppEntity*) {
  AdServiceLog().Debug("OnAnyAdsDisabled");
  DestroyBanner();
}

void AdService::OnAnyAdsDisabledRemoved(AppEntity*) {
  AdServiceLog().Debug("OnAnyAdsDisabledRemoved");
  ShowBanner();
}

void AdService::OnAnyThemeConfig(ConfigEntity*, const std::shared_ptr<IThemeConfig>& value) {
  // A theme that yields no colour leaves the banner's current background as it is.
  if (auto color = BannerBackgroundColorOf(value)) adProvider_->SetBannerBackgroundColor(*color);
}

// --- blockers, pause, consent alert ----------------------------------------------------------

void AdService::Block(const void* blocker) {
  adBlockers_.insert(blocker);
  contexts_.app().areAdsBlocked(true);
}

void AdService::Unblock(const void* blocker) {
  // Removes the blocker however many times it called Block, so calls need not be paired one to
  // one.
  adBlockers_.erase(blocker);
  // The flag falls only with the last blocker: if two objects block and one unblocks, paced
  // interstitials stay blocked until the other does too.
  if (adBlockers_.empty()) contexts_.app().areAdsBlocked(false);
}

void AdService::OnAnyAppPaused(AppEntity*) {
  AdServiceLog().Debug("OnAnyAppPaused");
  adProvider_->OnApplicationPause(true);
}

void AdService::OnAnyAppPausedRemoved(AppEntity*) {
  AdServiceLog().Debug("OnAnyAppPausedRemoved");
  adProvider_->OnApplicationPause(false);
}

void AdService::AssertConsentAlert(std::function<void()> onComplete) {
  if (onComplete) onComplete();
}
