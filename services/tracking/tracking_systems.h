#pragma once
// The tracking start-up, the consent switch and the feeders that turn state changes into
// tracking calls:
//  - InitTrackingSystem (row "InitTrackingSystem") makes TrackingService::Instance over the
//    five trackers, in this order: debug, Facebook, Firebase, attribution, engine analytics;
//  - TrackingConsentSystem (row "TrackingConsentSystem") turns the facade on when the
//    services are up, unless the analytics consent is OptOut; it is fixed for the run;
//  - the feeders report the network status, deep links, notification messages, skin
//    selections and unlocks, and the screen on top of the modal stacks;
//  - TrackingAuthorizationStatusSystem and TrackTrackingAuthorizationStatusSystem are ready
//    for a platform that asks for tracking authorisation; the app does not create them.
//
// Main thread only. A feeder whose unique component is gone when it runs reports nothing.
#include "entity/app/generated/App.h"
#include "entity/game/generated/Game.h"
#include "frame/core/app_systems_rows.h"
#include "frame/facades/tracking_service.h"
#include "platform/ecs/collector.h"
#include "platform/ecs/systems.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Contexts;
namespace engine {
class Device;
class SettingsStore;
}  // namespace engine

// The stored analytics consent, for runs where no system holds GdprAnalytics yet: the int
// under "Velmar.Gdpr.Consent.Analytics"; missing reads as OptOut for a user under the GDPR
// (UserAffectedByGdpr), else NotAffected.
inline constexpr std::string_view kGdprAnalyticsKey = "Velmar.Gdpr.Consent.Analytics";

class InitTrackingSystem final : public ecs::IInitializeSystem, public ecs::ITearDownSystem {
 public:
  explicit InitTrackingSystem(const AppSystemsEnvironment& environment, XpromoLinkSettings xpromo = {});
  // Builds the trackers (the attribution tracker with the Config ServiceConfig) and sets
  // TrackingService::Instance.
  void Initialize() override;
  // Resets the instance it made.
  void TearDown() override;

  // The five trackers in their fixed order.
  static std::vector<std::shared_ptr<ITracker>> MakeTrackers(Contexts& contexts);

 private:
  Contexts& contexts_;
  engine::Device& device_;
  XpromoLinkSettings xpromo_;
  std::shared_ptr<TrackingService> made_;
};

class TrackingConsentSystem final : public ecs::ReactiveSystem<AppEntity> {
 public:
  // store: where the stored consent is read when GdprAnalytics is absent; null reads the
  // defaults.
  TrackingConsentSystem(Contexts& contexts, const engine::SettingsStore* store);
  explicit TrackingConsentSystem(const AppSystemsEnvironment& environment);
  bool Filter(AppEntity* entity) override;
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

  // The analytics consent as the app holds it: App GdprAnalytics, else the stored value.
  static GdprStatus AnalyticsConsent(AppContext& app, const engine::SettingsStore* store);

 private:
  AppContext& app_;
  const engine::SettingsStore* store_;
};

// First system of the consent-alert feature; reacts to AllServicesInitialized and does
// nothing.
class TrackConsentAlertConfigSystem final : public ecs::ReactiveSystem<AppEntity> {
 public:
  explicit TrackConsentAlertConfigSystem(Contexts& contexts);
  bool Filter(AppEntity* entity) override;
  void ExecuteEntities(std::vector<AppEntity*>&) override {}
};

// Last system of the reachability feature: reports NetworkStatus once per execution, once the
// services are up and a status is known.
class TrackNetworkStatusSystem final : public ecs::ReactiveSystem<AppEntity> {
 public:
  explicit TrackNetworkStatusSystem(Contexts& contexts);
  bool Filter(AppEntity* entity) override;
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  AppContext& app_;
};

// First member of DynamicLinkSystems: reports the link's "id" query value (empty when
// absent). A link whose query repeats a key is reported as nothing, with a warning.
class TrackDynamicLinkSystem final : public ecs::ReactiveSystem<AppEntity> {
 public:
  explicit TrackDynamicLinkSystem(Contexts& contexts);
  bool Filter(AppEntity* entity) override;
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  AppContext& app_;
};

// Only member of NotificationSystems: reports the message's data entry "id" (empty when
// absent).
class TrackNotificationSystem final : public ecs::ReactiveSystem<AppEntity> {
 public:
  explicit TrackNotificationSystem(Contexts& contexts);
  bool Filter(AppEntity* entity) override;
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  AppContext& app_;
};

// Skin feature: reports each changed skin selection once per skin type, against the Game
// entities with SkinPreviousSelected (made here for a type that has none, without a report).
// Runs the check at start and whenever a SkinChangedTrackRequest arrives (the skin screen
// closing); the requests are destroyed.
class TrackSkinSelectedSystem final : public ecs::ReactiveSystem<GameEntity>, public ecs::IInitializeSystem {
 public:
  explicit TrackSkinSelectedSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(GameEntity* entity) override;
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  void CheckPending();

  GameContext& game_;
  ecs::Group<GameEntity>& selections_;
};

// Last system of the skin feature: reports each skin unlocked outside its initialisation.
class TrackSkinUnlockedSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit TrackSkinUnlockedSystem(Contexts& contexts);
  bool Filter(GameEntity* entity) override;
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

 private:
  GameContext& game_;
};

// Modal feature: reports the screen on top once in each frame in which the modal history
// changed or an advert started or ended.
class TrackTopModalSystem final : public ecs::IReactiveSystem {
 public:
  // The words cut out of screen names, in this order.
  static const std::vector<std::string> ScreenNameFilters;

  explicit TrackTopModalSystem(Contexts& contexts);
  void Execute() override;
  void Activate() override;
  void Deactivate() override;
  void Clear() override;

  // The screen name for a top modal's asset name (none: no modal) and the active game's name
  // (empty: none), with no advert showing.
  static std::string ScreenName(const std::string* topAsset, const std::string& gameName);

 private:
  Contexts& contexts_;
  std::unique_ptr<ecs::Collector<GameEntity>> history_;
  std::unique_ptr<ecs::Collector<AppEntity>> ads_;
};

// Sets App TrackingAuthorizationStatus from the platform's answer. Not created by the app.
class TrackingAuthorizationStatusSystem final : public ecs::IInitializeSystem {
 public:
  TrackingAuthorizationStatusSystem(Contexts& contexts, std::function<TrackingAuthorizationStatus()> status);
  void Initialize() override;

 private:
  AppContext& app_;
  std::function<TrackingAuthorizationStatus()> status_;
};

// Reports App TrackingAuthorizationStatus once the services are up. Not created by the app.
class TrackTrackingAuthorizationStatusSystem final : public ecs::ReactiveSystem<AppEntity> {
 public:
  explicit TrackTrackingAuthorizationStatusSystem(Contexts& contexts);
  bool Filter(AppEntity* entity) override;
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  AppContext& app_;
};
