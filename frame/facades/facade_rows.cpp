/*
 * Builds the tracking and advertising facades at start-up and publishes each through its static
 * Instance. SetFacadeRows stores the factories in two named rows; a row, when called, makes a
 * system or feature, and the system's Initialize calls the factory, builds the facade and sets
 * Instance. TearDown gives the facade up and has to run while the contexts still exist.
 */
#include "frame/facades/facade_rows.h"

#include "frame/facades/ad_service.h"

#include "entity/game/contexts.h"
#include "platform/engine/engine.h"

InitTrackingFacadeSystem::InitTrackingFacadeSystem(const AppSystemsEnvironment& environment, TrackerFactory trackers,
                                                   XpromoLinkSettings xpromo)
    : environment_(environment), trackers_(std::move(trackers)), xpromo_(std::move(xpromo)) {}

void InitTrackingFacadeSystem::Initialize() {
  std::vector<std::shared_ptr<ITracker>> trackers;
  // Calling an empty std::function throws, so without a factory the list simply stays empty.
  if (trackers_) trackers = trackers_(environment_);
  made_ = std::make_shared<TrackingService>(environment_.contexts, std::move(trackers), environment_.engine.device(),
                                            xpromo_);
  TrackingService::Instance = made_;
}

void InitTrackingFacadeSystem::TearDown() {
  // Instance may have been replaced since Initialize; a facade made elsewhere stays in place.
  if (TrackingService::Instance == made_) TrackingService::Instance.reset();
  made_.reset();
}

InitAdsFacadeSystem::InitAdsFacadeSystem(const AppSystemsEnvironment& environment, AdProviderFactory provider,
                                         bool startAtOnce)
    : environment_(environment), provider_(std::move(provider)), startAtOnce_(startAtOnce) {}

void InitAdsFacadeSystem::Initialize() {
  std::shared_ptr<IAdProvider> provider = provider_ ? provider_(environment_) : nullptr;
  // Covers both an empty factory and one that returned null.
  if (!provider) provider = std::make_shared<NullAdProvider>();
  made_ = std::make_shared<AdService>(environment_.contexts, std::move(provider), environment_.engine.device());
  AdService::Instance = made_;
  // Runs after Instance is set, so code reached from the back-end's start already finds the
  // facade.
  if (startAtOnce_) made_->SetConsent();
}

void InitAdsFacadeSystem::TearDown() {
  if (AdService::Instance == made_) AdService::Instance.reset();
  made_.reset();
}

AdsFeature::AdsFeature(const AppSystemsEnvironment& environment, AdProviderFactory provider, bool startAtOnce)
    : Feature("AdsFeature") {
  Add(std::make_shared<InitAdsFacadeSystem>(environment, std::move(provider), startAtOnce));
}

void SetFacadeRows(AppSystemsRows& rows, TrackerFactory trackers, AdProviderFactory provider,
                   bool startProviderAtOnce) {
  rows.Set("InitTrackingSystem",
           [trackers = std::move(trackers)](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
             // The factory is copied, not moved, so the row can be called again.
             return std::make_shared<InitTrackingFacadeSystem>(env, trackers);
           });
  rows.Set("AdsFeature", [provider = std::move(provider), startProviderAtOnce](
                             const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    return std::make_shared<AdsFeature>(env, provider, startProviderAtOnce);
  });
}
