/*
 * Answers advert requests with log lines, tracking calls and timed callbacks. Results that come
 * later go through After, which ties them to the provider's lifetime, while SetConsent reports
 * initialization before it returns.
 */
#include "services/ads/debug_ad_provider.h"

#include "entity/app/generated/App.h"
#include "entity/game/contexts.h"
#include "frame/facades/tracking_service.h"
#include "frame/localization/locale_service.h"
#include "platform/ecs/logging.h"
#include "platform/tween/tween.h"

#include <fmt/format.h>

namespace {

const ecs::Logger& DebugAdProviderLog() { return ecs::GetLogger("DebugAdProvider"); }

const char* BoolText(bool value) { return value ? "True" : "False"; }

}  // namespace

DebugAdProvider::DebugAdProvider(Contexts& contexts) : contexts_(contexts) {
  contexts_.app().isRewardedVideoAvailable(true);
}

// The tween manager holds the closure and may outlast the provider. alive_ dies with the provider,
// so the expired check has to come before work, which may use this.
void DebugAdProvider::After(float seconds, std::function<void()> work) {
  std::weak_ptr<int> alive = alive_;
  tween::delayedCall(
      seconds,
      [alive, work = std::move(work)] {
        if (!alive.expired()) work();
      },
      tween::Clock::Real);
}

void DebugAdProvider::SetConsent(bool consent) {
  DebugAdProviderLog().Info(std::string("DebugAdProvider has consent: ") + BoolText(consent));
  // Raised inside the call, so a listener must be registered before SetConsent to hear it.
  RaiseOnInitialized();
}

void DebugAdProvider::PreloadAds() { DebugAdProviderLog().Info("PreloadAds"); }

void DebugAdProvider::ShowBanner() { DebugAdProviderLog().Debug("ShowBanner"); }

void DebugAdProvider::SetBannerBackgroundColor(const math::Color& color) {
  // The colour in the form the engine prints a colour in.
  DebugAdProviderLog().Debug(
      fmt::format("SetBannerBackgroundColor RGBA({:.3f}, {:.3f}, {:.3f}, {:.3f})", color.r, color.g, color.b, color.a));
}

void DebugAdProvider::DestroyBanner() { DebugAdProviderLog().Debug("DestroyBanner"); }

void DebugAdProvider::ShowInterstitial(const std::string& trigger, OnComplete onComplete) {
  DebugAdProviderLog().Debug("ShowInterstitial " + trigger);
  const std::string country = LocaleService::Instance ? LocaleService::Instance->CountryCode() : std::string();
  // Tracked at the moment of the request, not when the completion arrives a second later. The
  // fixed values mark the entry as a debug one.
  if (TrackingService::Instance)
    TrackingService::Instance->TrackInterstitialShow(trigger, "debug", 0.1, country, "debug", "test");
  After(1.f, [onComplete = std::move(onComplete)] {
    if (onComplete) onComplete(true);
  });
}

// The failure callback has no name because this provider never calls it.
void DebugAdProvider::ShowRewardedVideo(const std::string& trigger, OnRewardedVideo onRewardedVideo,
                                        OnRewardedVideoFailed) {
  DebugAdProviderLog().Debug("ShowRewardedVideo " + trigger);
  if (TrackingService::Instance) TrackingService::Instance->TrackRewardedVideoShow(trigger, "debug");
  After(1.f, [onRewardedVideo = std::move(onRewardedVideo)] {
    if (onRewardedVideo) onRewardedVideo(true);
  });
  // Cleared at 0 s, reward granted at 1 s, set again at 3 s: the reward callback therefore runs
  // while the flag is still off.
  contexts_.app().isRewardedVideoAvailable(false);
  After(3.f, [this] { contexts_.app().isRewardedVideoAvailable(true); });
}

void DebugAdProvider::OnApplicationPause(bool pauseStatus) {
  DebugAdProviderLog().Debug(std::string("OnApplicationPause ") + BoolText(pauseStatus));
}
