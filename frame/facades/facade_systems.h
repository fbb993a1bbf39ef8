#pragma once
// The start-up of the two facades: InitTrackingFacadeSystem creates TrackingService::Instance
// (row "InitTrackingSystem"), AdsFacadeFeature creates AdService::Instance (row "AdsFeature"). The
// service integrations attach their trackers and their ad back-end through the factories;
// without them there is no tracker and the back-end is NullAdProvider, so every advert
// request takes the "not ready" path.
#include "entity/app/feature.h"
#include "frame/core/app_systems_rows.h"
#include "frame/facades/ad_provider.h"
#include "frame/facades/tracker.h"
#include "frame/facades/tracking_service.h"
#include "platform/ecs/systems.h"

#include <functional>
#include <memory>
#include <vector>

class AdService;
namespace engine {
class Device;
}

using TrackerFactory = std::function<std::vector<std::shared_ptr<ITracker>>(const AppSystemsEnvironment&)>;
using AdProviderFactory = std::function<std::shared_ptr<IAdProvider>(const AppSystemsEnvironment&)>;

// Initialize sets TrackingService::Instance to a facade over the factory's trackers (made at
// construction), in their order; TearDown resets it.
class InitTrackingFacadeSystem final : public ecs::IInitializeSystem, public ecs::ITearDownSystem {
 public:
  InitTrackingFacadeSystem(const AppSystemsEnvironment& environment, const TrackerFactory& trackers,
                           XpromoLinkSettings xpromo = {});
  void Initialize() override;
  void TearDown() override;

 private:
  Contexts& contexts_;
  engine::Device& device_;
  std::vector<std::shared_ptr<ITracker>> trackers_;
  XpromoLinkSettings xpromo_;
  std::shared_ptr<TrackingService> made_;
};

// Initialize sets AdService::Instance to a facade over the factory's back-end (which holds
// the service start-up gate from then on); TearDown resets it while the contexts still
// exist. startAtOnce starts the back-end right after (SetConsent) for runs without the social
// SDK, whose start-up callback starts it in the full app.
class InitAdsFacadeSystem final : public ecs::IInitializeSystem, public ecs::ITearDownSystem {
 public:
  InitAdsFacadeSystem(const AppSystemsEnvironment& environment, const AdProviderFactory& provider, bool startAtOnce);
  void Initialize() override;
  void TearDown() override;

 private:
  Contexts& contexts_;
  engine::Device& device_;
  std::shared_ptr<IAdProvider> provider_;
  bool startAtOnce_;
  std::shared_ptr<AdService> made_;
};

// The row "AdsFeature" with the facade alone (SetFacadeRows): the advertising start-up over a
// given back-end, for runs and tests without the service integrations' AdsFeature.
class AdsFacadeFeature final : public Feature {
 public:
  AdsFacadeFeature(const AppSystemsEnvironment& environment, const AdProviderFactory& provider, bool startAtOnce);
};
