/*
 * Runs the tracker and back-end factories while the systems are being constructed and keeps the
 * results as members; Initialize then only wraps them in a facade and publishes it as Instance.
 * The trackers and the back-end therefore exist before Initialize and stay with the system after
 * TearDown has released the facade.
 */
#include "frame/facades/facade_systems.h"

#include "entity/game/contexts.h"
#include "frame/facades/ad_service.h"
#include "platform/engine/engine.h"

InitTrackingFacadeSystem::InitTrackingFacadeSystem(const AppSystemsEnvironment& environment,
                                                   const TrackerFactory& trackers, XpromoLinkSettings xpromo)
    : contexts_(environment.contexts),
      device_(environment.engine.device()),
      trackers_(trackers ? trackers(environment) : std::vector<std::shared_ptr<ITracker>>{}),
      xpromo_(std::move(xpromo)) {}

void InitTrackingFacadeSystem::Initialize() {
  made_ = std::make_shared<TrackingService>(contexts_, trackers_, device_, xpromo_);
  TrackingService::Instance = made_;
}

void InitTrackingFacadeSystem::TearDown() {
  // When Instance already points to another facade, only this system's own reference is dropped.
  if (TrackingService::Instance == made_) TrackingService::Instance.reset();
  made_.reset();
}

InitAdsFacadeSystem::InitAdsFacadeSystem(const AppSystemsEnvironment& environment, const AdProviderFactory& provider,
                                         bool startAtOnce)
    : contexts_(environment.contexts),
      device_(environment.engine.device()),
      provider_(provider ? provider(environment) : nullptr),
      startAtOnce_(startAtOnce) {
  if (!provider_) provider_ = std::make_shared<NullAdProvider>();
}

void InitAdsFacadeSystem::Initialize() {
  // provider_ is shared with the facade rather than moved into it, so a later Initialize would use
  // the same back-end.
  made_ = std::make_shared<AdService>(contexts_, provider_, device_);
  AdService::Instance = made_;
  if (startAtOnce_) made_->SetConsent();
}

void InitAdsFacadeSystem::TearDown() {
  if (AdService::Instance == made_) AdService::Instance.reset();
  made_.reset();
}

AdsFacadeFeature::AdsFacadeFeature(const AppSystemsEnvironment& environment, const AdProviderFactory& provider,
                                   bool startAtOnce)
    : Feature("AdsFeature") {
  // Constructing the system here runs the back-end factory at once, so the environment must be
  // ready by then.
  Add(std::make_shared<InitAdsFacadeSystem>(environment, provider, startAtOnce));
}
