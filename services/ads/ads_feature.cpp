/*
 * Connects the App context to the ad service and the settings store. InitAdsSystem picks a
 * provider and publishes the shared AdService, which EnableBannerSystem later calls when a game
 * starts or ends. The settings systems load their value in Initialize and write it back from
 * ExecuteEntities when their collector has seen a change. The four counters run the same code and
 * differ only in the Counter table each passes to the base class. SetAdsRows registers factories,
 * so no system exists until its row is built.
 */
#include "services/ads/ads_feature.h"

#include "entity/game/contexts.h"
#include "frame/config/user_settings.h"
#include "frame/facades/ad_service.h"
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings_store.h"
#include "platform/sdk/sdks.h"
#include "services/ads/max_ad_provider.h"

namespace {

const ecs::Logger& AdsFeatureLog() { return ecs::GetLogger("AdsFeature"); }

// The systems keep the returned reference, so the chosen store must outlive them.
engine::SettingsStore& SettingsOf(const AppSystemsEnvironment& environment) {
  return environment.services.settings != nullptr ? *environment.services.settings : UserSettings::Store();
}

}  // namespace

// --- InitAdsSystem -------------------------------------------------------------------------

InitAdsSystem::InitAdsSystem(Contexts& contexts, engine::Device& device, bool startAtOnce)
    : contexts_(contexts), device_(device), startAtOnce_(startAtOnce) {}

void InitAdsSystem::Initialize() {
  std::shared_ptr<IAdProvider> provider;
  const sdk::Sdks* sdks = sdk::Sdks::Current();
  // Both checks are needed: there may be no SDK set at all, or a set without an ad SDK.
  if (sdks != nullptr && sdks->ads != nullptr) {
    provider = std::make_shared<MaxAdProvider>(contexts_, *sdks->ads);
  } else {
    AdsFeatureLog().Warn("No ad SDK in this run: every advert request is answered as not ready");
    provider = std::make_shared<NullAdProvider>();
  }
  made_ = std::make_shared<AdService>(contexts_, std::move(provider), device_);
  // Published before SetConsent, so anything that call triggers at once already finds the
  // instance.
  AdService::Instance = made_;
  if (startAtOnce_) made_->SetConsent();
}

void InitAdsSystem::TearDown() {
  // Clears the shared pointer only while it still holds this system's service; one installed since
  // by someone else stays.
  if (AdService::Instance == made_) AdService::Instance.reset();
  made_.reset();
}

// --- AdsDisabledUserDataSystem -------------------------------------------------------------

AdsDisabledUserDataSystem::AdsDisabledUserDataSystem(Contexts& contexts, engine::SettingsStore& settings)
    : ReactiveSystem(contexts.app().CreateCollector(AppMatcher::AdsDisabled().AddedOrRemoved())),
      app_(contexts.app()),
      settings_(settings) {}

// A missing key reads as 0 and leaves the flag as it is; this method never clears it.
void AdsDisabledUserDataSystem::Initialize() {
  // Only 1 means disabled; any other stored value reads as adverts enabled.
  if (settings_.getInt(kKey, 0) == 1) app_.areAdsDisabled(true);
}

// Reads the context, not the collected entities, so the final state is what gets stored: added and
// then removed before this runs writes 0.
void AdsDisabledUserDataSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  settings_.setInt(kKey, app_.areAdsDisabled() ? 1 : 0);
}

// --- counters ------------------------------------------------------------------------------

AdCounterUserDataSystem::AdCounterUserDataSystem(Contexts& contexts, engine::SettingsStore& settings,
                                                 const Counter& counter)
    : ReactiveSystem(contexts.app().CreateCollector(counter.matcher().Added())),
      app_(contexts.app()),
      settings_(settings),
      counter_(counter) {}

// Sets the component even when nothing is stored, so the counter exists with value 0 after this. A
// stored 7 becomes 7 in the context, and a later change to 8 is written back by ExecuteEntities.
void AdCounterUserDataSystem::Initialize() { counter_.replace(app_, settings_.getInt(counter_.key, 0)); }

void AdCounterUserDataSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  // The value comes from the context, so it is the latest one however many changes were collected.
  settings_.setInt(counter_.key, counter_.read(app_));
}

// The lambdas capture nothing, which lets them convert to the plain function pointers in Counter.
// Their order must match its fields: key, matcher, has, read, replace. The matcher is passed
// uncalled; the base constructor calls it to build the collector.
TotalInterstitialsUserDataSystem::TotalInterstitialsUserDataSystem(Contexts& contexts, engine::SettingsStore& settings)
    : AdCounterUserDataSystem(
          contexts, settings,
          {kKey, &AppMatcher::TotalInterstitials, [](AppEntity& e) { return e.hasTotalInterstitials(); },
           [](AppContext& a) { return a.hasTotalInterstitials() ? a.totalInterstitials().Value : 0; },
           [](AppContext& a, int v) { a.ReplaceTotalInterstitials(v); }}) {}

// Has its own key, so this count is stored apart from the overall total. The system only loads and
// saves; what counts as a first session is decided by whoever changes the component.
TotalInterstitialsFirstSessionUserDataSystem::TotalInterstitialsFirstSessionUserDataSystem(
    Contexts& contexts, engine::SettingsStore& settings)
    : AdCounterUserDataSystem(contexts, settings,
                              {kKey, &AppMatcher::TotalInterstitialsFirstSession,
                               [](AppEntity& e) { return e.hasTotalInterstitialsFirstSession(); },
                               [](AppContext& a) {
                                 // The component is checked before its value is read; without it
                                 // the counter reads as 0.
                                 return a.hasTotalInterstitialsFirstSession() ? a.totalInterstitialsFirstSession().Value
                                                                              : 0;
                               },
                               [](AppContext& a, int v) { a.ReplaceTotalInterstitialsFirstSession(v); }}) {}

TotalRewardedVideosUserDataSystem::TotalRewardedVideosUserDataSystem(Contexts& contexts,
                                                                     engine::SettingsStore& settings)
    : AdCounterUserDataSystem(
          contexts, settings,
          {kKey, &AppMatcher::TotalRewardedVideos, [](AppEntity& e) { return e.hasTotalRewardedVideos(); },
           [](AppContext& a) { return a.hasTotalRewardedVideos() ? a.totalRewardedVideos().Value : 0; },
           [](AppContext& a, int v) { a.ReplaceTotalRewardedVideos(v); }}) {}

// Same pattern as the interstitial pair: a separate component and key, so neither rewarded count
// overwrites the other.
TotalRewardedVideosFirstSessionUserDataSystem::TotalRewardedVideosFirstSessionUserDataSystem(
    Contexts& contexts, engine::SettingsStore& settings)
    : AdCounterUserDataSystem(
          contexts, settings,
          {kKey, &AppMatcher::TotalRewardedVideosFirstSession,
           [](AppEntity& e) { return e.hasTotalRewardedVideosFirstSession(); },
           [](AppContext& a) {
             return a.hasTotalRewardedVideosFirstSession() ? a.totalRewardedVideosFirstSession().Value : 0;
           },
           [](AppContext& a, int v) { a.ReplaceTotalRewardedVideosFirstSession(v); }}) {}

// --- banner and user id --------------------------------------------------------------------

EnableBannerSystem::EnableBannerSystem(Contexts& contexts)
    : ReactiveSystem(contexts.app().CreateCollector(AppMatcher::ActiveGame().AddedOrRemoved())), app_(contexts.app()) {}

// Acts on the state at this moment, not on each event. A game that ended and was followed by
// another before this runs leads to ShowBanner alone.
void EnableBannerSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  // The instance is empty before InitAdsSystem has initialized and after its TearDown.
  if (!AdService::Instance) return;
  if (app_.isActiveGame()) {
    AdService::Instance->ShowBanner();
  } else {
    AdService::Instance->DestroyBanner();
  }
}

SetMaxUserIdSystem::SetMaxUserIdSystem(Contexts& contexts)
    : ReactiveSystem(contexts.app().CreateCollector(AppMatcher::AdId().Added())), app_(contexts.app()) {}

void SetMaxUserIdSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  // Filter checked the collected entity; this checks the context, whose value is read below.
  if (!app_.hasAdId()) return;
  // Only a recorded OptOut stops the id. When no advertising choice is stored, the id is passed
  // on.
  if (app_.hasGdprAdvertising() && app_.gdprAdvertising().Value == GdprStatus::OptOut) {
    AdsFeatureLog().Debug("SetMaxUserId - Ignore because advertising consent is refused");
    return;
  }
  const sdk::Sdks* sdks = sdk::Sdks::Current();
  // The SDK set is looked up on each run instead of being kept, and a run without an ad SDK ends
  // here quietly.
  if (sdks == nullptr || sdks->ads == nullptr) return;
  sdks->ads->SetUserId(app_.adId().Value);
}

// --- the feature ---------------------------------------------------------------------------

AdsFeature::AdsFeature(const AppSystemsEnvironment& environment, bool startAtOnce) : Feature("AdsFeature") {
  // The environment itself is used only during construction, but the systems keep references to
  // its contexts, device and settings store, which must outlive them.
  Contexts& contexts = environment.contexts;
  engine::SettingsStore& settings = SettingsOf(environment);
  Add(std::make_shared<InitAdsSystem>(contexts, environment.engine.device(), startAtOnce));
  Add(std::make_shared<AdsDisabledUserDataSystem>(contexts, settings));
  Add(std::make_shared<TotalInterstitialsUserDataSystem>(contexts, settings));
  Add(std::make_shared<TotalInterstitialsFirstSessionUserDataSystem>(contexts, settings));
  Add(std::make_shared<TotalRewardedVideosUserDataSystem>(contexts, settings));
  Add(std::make_shared<TotalRewardedVideosFirstSessionUserDataSystem>(contexts, settings));
  Add(std::make_shared<EnableBannerSystem>(contexts));
}

// The flag is captured by value because the factory runs after this function has returned.
void SetAdsRows(AppSystemsRows& rows, bool startProviderAtOnce) {
  rows.Set(AppRow::AdsFeature,
           [startProviderAtOnce](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
             return std::make_shared<AdsFeature>(env, startProviderAtOnce);
           });
  // Registered apart from AdsFeature, so this system can be placed in the app's order
  // independently of it.
  rows.Set(AppRow::SetMaxUserIdSystem, [](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    return std::make_shared<SetMaxUserIdSystem>(env.contexts);
  });
}
