#pragma once
// Start-up of the attribution (Adjust), engine-analytics and social (Facebook) SDKs under the
// user's consent, and what follows once every service is up: the attribution SDK's first
// packages, its "game" session parameter and the advertising-id poll.
//
// Each start-up system holds the service start-up gate from Initialize until its SDK is up.
// They start when the consent stage sets InitializeServices, reading the consent once, then:
// the attribution and engine-analytics gates open in the same frame; the social SDK's opens
// when its initialisation completes (the completion may come on any thread and is queued on
// the main-thread dispatcher). A social SDK that has not completed after
// InitTimeoutSeconds is given up on with a warning: its settings are applied, the ad
// back-end is started and the gate opens, so the app never stays on its start-up path for
// good; a completion that comes later changes nothing.
//
// The attribution SDK's app token and app secret are deployment secrets (SdkSecrets); they
// are never logged, and the SDK's own log lines are forwarded with them blanked out.
#include "entity/app/feature.h"
#include "entity/app/generated/App.h"
#include "frame/core/app_systems_rows.h"
#include "platform/ecs/systems.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Contexts;
class IServiceConfig;
namespace engine {
class Engine;
class Routines;
}  // namespace engine
namespace sdk {
struct AttributionConfig;
}

// The attribution SDK's app token and app secret of this deployment. They come from the
// environment: TWINSPOT_ADJUST_APP_TOKEN and TWINSPOT_ADJUST_APP_SECRET (the secret's id
// and its four parts as five decimal numbers separated by commas), or from the first line of
// the files named by TWINSPOT_ADJUST_APP_TOKEN_FILE and TWINSPOT_ADJUST_APP_SECRET_FILE.
// What the environment leaves out keeps the "Service Config" value.
struct SdkSecrets {
  static constexpr const char* AppTokenVariable = "TWINSPOT_ADJUST_APP_TOKEN";
  static constexpr const char* AppTokenFileVariable = "TWINSPOT_ADJUST_APP_TOKEN_FILE";
  static constexpr const char* AppSecretVariable = "TWINSPOT_ADJUST_APP_SECRET";
  static constexpr const char* AppSecretFileVariable = "TWINSPOT_ADJUST_APP_SECRET_FILE";

  std::string appToken;
  std::int64_t secretId = 0;
  std::int64_t secretInfo[4] = {0, 0, 0, 0};

  // The service configuration's values, replaced by the environment's where it has them. A
  // secret that is not five decimal numbers is logged (without its value) and not taken.
  static SdkSecrets FromEnvironment(const IServiceConfig& config);
  // "id,info1,info2,info3,info4"; none when it is not that.
  static std::optional<SdkSecrets> ParseAppSecret(const std::string& text);

  // The line with every occurrence of the token and of the secret's numbers (as written in
  // decimal, numbers of at least four digits) replaced by "[redacted]".
  std::string Redact(std::string line) const;
};

// Holds the service gate from Initialize; starts the attribution SDK on InitializeServices:
// enabled unless analytics was refused, sharing with other parties off when advertising was
// refused, production environment, first packages held (up to 10 s, until all services are
// up), the SDK's log lines forwarded at debug level, redacted. Releases the gate at once.
class InitAdjustSystem final : public ecs::ReactiveSystem<AppEntity>, public ecs::IInitializeSystem {
 public:
  static constexpr double StartDelaySeconds = 10.0;
  static constexpr const char* TemplateName = "Adjust";

  explicit InitAdjustSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(AppEntity* entity) override { return entity->doInitializeServices(); }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

  // The SDK configuration for these secrets and this log level (its log delegate included).
  static sdk::AttributionConfig BuildConfig(const SdkSecrets& secrets, int logLevel);

 private:
  Contexts& contexts_;
};

// Turns the engine analytics' automatic start off when built; on InitializeServices resumes
// it with consent and sets its four switches; the gate opens at once.
class InitEngineAnalyticsSystem final : public ecs::ReactiveSystem<AppEntity>, public ecs::IInitializeSystem {
 public:
  explicit InitEngineAnalyticsSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(AppEntity* entity) override { return entity->doInitializeServices(); }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// Starts the social SDK on InitializeServices; on its completion (main thread) releases the
// gate, sets advertiser-id collection and automatic event logging to the analytics consent,
// advertiser tracking to the tracking consent, the data-processing options to [] with
// advertising consent or ["LDU"] without (for the SDK and its audience network), and starts
// the ad back-end through AdService::SetConsent.
class InitFacebookSystem final : public ecs::ReactiveSystem<AppEntity>, public ecs::IInitializeSystem {
 public:
  static constexpr double InitTimeoutSeconds = 10.0;

  // A completion or time-out that comes after the system is gone does nothing.
  InitFacebookSystem(Contexts& contexts, engine::Routines& routines);
  void Initialize() override;
  bool Filter(AppEntity* entity) override { return entity->doInitializeServices(); }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

  // The options for the social SDK and its audience network.
  static std::vector<std::string> DataProcessingOptions(bool advertisingConsent);

 private:
  struct Start;
  Contexts& contexts_;
  engine::Routines& routines_;
  std::shared_ptr<Start> start_;
  std::uint64_t timeoutId_ = 0;
};

// On AllServicesInitialized: the attribution SDK sends its held first packages.
class AddAdjustSessionCallbackParameterSystem final : public ecs::ReactiveSystem<AppEntity> {
 public:
  explicit AddAdjustSessionCallbackParameterSystem(Contexts& contexts);
  bool Filter(AppEntity* entity) override { return entity->areAllServicesInitialized(); }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;
};

// On AllServicesInitialized, and on ActiveGame added or removed once all services are up:
// the session parameter "game" is removed, then added with the active game's name.
class AddAdjustGameSwitchSessionCallbackParameterSystem final : public ecs::ReactiveSystem<AppEntity> {
 public:
  explicit AddAdjustGameSwitchSessionCallbackParameterSystem(Contexts& contexts);
  bool Filter(AppEntity* entity) override;
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  AppContext& app_;
};

// On AllServicesInitialized: reads the attribution SDK's advertising id once per second until
// it has one, then replaces App AdId with it.
class GetAdjustAdIdSystem final : public ecs::ReactiveSystem<AppEntity>, public ecs::ITearDownSystem {
 public:
  static constexpr double PollSeconds = 1.0;
  GetAdjustAdIdSystem(Contexts& contexts, engine::Routines& routines);
  bool Filter(AppEntity* entity) override { return entity->areAllServicesInitialized(); }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;
  void TearDown() override;

 private:
  AppContext& app_;
  engine::Routines& routines_;
  std::uint64_t pollId_ = 0;
};

// A class with no members but its instance; nothing calls it.
class NativeUiService {
 public:
  static inline std::shared_ptr<NativeUiService> Instance;
};

// Create AppStoreService::Instance and NativeUiService::Instance.
class InitAppStoreSystem final : public ecs::IInitializeSystem {
 public:
  explicit InitAppStoreSystem(engine::Engine& engine) : engine_(engine) {}
  void Initialize() override;

 private:
  engine::Engine& engine_;
};

class InitNativeUiSystem final : public ecs::IInitializeSystem {
 public:
  void Initialize() override { NativeUiService::Instance = std::make_shared<NativeUiService>(); }
};

// Registers the attribution SDK's scene object template "Adjust" (an object that lives for
// the whole run).
void RegisterAdjustTemplate(engine::Engine& engine);

// Sets the rows of the three SDK start-ups and of the three systems after all services.
void SetSdkStartupRows(AppSystemsRows& rows);
// Sets the rows of the rating and vibration settings, the store page and native UI services
// and the haptic feedback.
void SetDeviceServiceRows(AppSystemsRows& rows);
