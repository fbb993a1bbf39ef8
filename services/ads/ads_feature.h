#pragma once
// The advertising start-up and its stored state:
//  - InitAdsSystem makes AdService::Instance over MaxAdProvider on the run's ad SDK;
//  - AdsDisabled ("Velmar.Ads.AreAdsDisabled", 1 = set) and the four advert counters are
//    restored at start and written in the frame they change;
//  - EnableBannerSystem shows the banner while a game is active;
//  - SetMaxUserIdSystem (its own row) hands the attribution advertising id to the ad SDK.
//
// Main thread only.
#include "entity/app/feature.h"
#include "entity/app/generated/App.h"
#include "frame/core/app_systems_rows.h"
#include "platform/ecs/systems.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class AdService;
class Contexts;
namespace engine {
class Device;
class SettingsStore;
}  // namespace engine

// Initialize: a MaxAdProvider over the current SDK set's ad SDK (none: NullAdProvider, logged)
// and AdService::Instance over it. startAtOnce starts the provider at once (SetConsent) for
// runs in which no social-SDK start-up does it. TearDown resets the instance.
class InitAdsSystem final : public ecs::IInitializeSystem, public ecs::ITearDownSystem {
 public:
  InitAdsSystem(Contexts& contexts, engine::Device& device, bool startAtOnce);
  void Initialize() override;
  void TearDown() override;

 private:
  Contexts& contexts_;
  engine::Device& device_;
  bool startAtOnce_;
  std::shared_ptr<AdService> made_;
};

// AdsDisabled from and to "Velmar.Ads.AreAdsDisabled": set only by a stored 1.
class AdsDisabledUserDataSystem final : public ecs::ReactiveSystem<AppEntity>, public ecs::IInitializeSystem {
 public:
  static constexpr const char* kKey = "Velmar.Ads.AreAdsDisabled";
  AdsDisabledUserDataSystem(Contexts& contexts, engine::SettingsStore& settings);
  void Initialize() override;
  bool Filter(AppEntity*) override { return true; }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  AppContext& app_;
  engine::SettingsStore& settings_;
};

// One App unique int counter from and to its key (0 when missing).
class AdCounterUserDataSystem : public ecs::ReactiveSystem<AppEntity>, public ecs::IInitializeSystem {
 public:
  struct Counter {
    const char* key;
    const ecs::Matcher& (*matcher)();
    bool (*has)(AppEntity&);
    int (*read)(AppContext&);
    void (*replace)(AppContext&, int);
  };
  AdCounterUserDataSystem(Contexts& contexts, engine::SettingsStore& settings, const Counter& counter);
  void Initialize() override;
  bool Filter(AppEntity* entity) override { return counter_.has(*entity); }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  AppContext& app_;
  engine::SettingsStore& settings_;
  Counter counter_;
};

class TotalInterstitialsUserDataSystem final : public AdCounterUserDataSystem {
 public:
  static constexpr const char* kKey = "Velmar.Ads.TotalInterstitials";
  TotalInterstitialsUserDataSystem(Contexts& contexts, engine::SettingsStore& settings);
};
class TotalInterstitialsFirstSessionUserDataSystem final : public AdCounterUserDataSystem {
 public:
  static constexpr const char* kKey = "Velmar.Ads.TotalInterstitialsFirstSession";
  TotalInterstitialsFirstSessionUserDataSystem(Contexts& contexts, engine::SettingsStore& settings);
};
class TotalRewardedVideosUserDataSystem final : public AdCounterUserDataSystem {
 public:
  static constexpr const char* kKey = "Velmar.Ads.TotalRewardedVideos";
  TotalRewardedVideosUserDataSystem(Contexts& contexts, engine::SettingsStore& settings);
};
class TotalRewardedVideosFirstSessionUserDataSystem final : public AdCounterUserDataSystem {
 public:
  static constexpr const char* kKey = "Velmar.Ads.TotalRewardedVideosFirstSession";
  TotalRewardedVideosFirstSessionUserDataSystem(Contexts& contexts, engine::SettingsStore& settings);
};

// ActiveGame added: AdService ShowBanner; removed: DestroyBanner.
class EnableBannerSystem final : public ecs::ReactiveSystem<AppEntity> {
 public:
  explicit EnableBannerSystem(Contexts& contexts);
  bool Filter(AppEntity*) override { return true; }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  AppContext& app_;
};

// AdId added or replaced: the id becomes the ad SDK's user id, unless the player refused
// advertising consent (GdprAdvertising OptOut), when it is kept from the ad SDK.
class SetMaxUserIdSystem final : public ecs::ReactiveSystem<AppEntity> {
 public:
  explicit SetMaxUserIdSystem(Contexts& contexts);
  bool Filter(AppEntity* entity) override { return entity->hasAdId(); }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  AppContext& app_;
};

// "AdsFeature": InitAdsSystem, the five stored-state systems, EnableBannerSystem. Settings:
// the run's store (environment.services.settings), else the in-memory one.
class AdsFeature final : public Feature {
 public:
  AdsFeature(const AppSystemsEnvironment& environment, bool startAtOnce);
};

// Sets the rows "AdsFeature" and "SetMaxUserIdSystem".
void SetAdsRows(AppSystemsRows& rows, bool startProviderAtOnce);
