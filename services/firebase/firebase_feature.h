#pragma once
// FirebaseFeature: brings up the analytics platform's SDK and turns its Remote Config value
// "config" (one JSON object) into the app's configuration, then listens for deep links and
// push messages once the game is ready.
//
// - The dependency check runs once for the app and answers every InitializeFirebase request
//   (an App entity holding only that component, destroyed once answered), on the main thread.
// - The remote-configuration start holds the pre-initialisation gate until the fetch and its
//   activation have ended or failed; every configuration object held in a Config
//   component's field "value" that can refresh itself (IRemoteConfig) is registered and
//   re-reads its keys whenever Config RemoteConfig changes.
// - On InitializeServices the analytics and crash-report collection follow analytics
//   consent; the analytics user id and the advertising id reach the SDK only with consent.
// - The user properties "device_ram", "ad_id" and "noads" follow the app's state.
//
// Threads: the SDK answers the dependency check and the defaults on a worker thread, and
// links, tokens and messages on any thread; every such answer is handed to the main-thread
// dispatcher (App MainThreadDispatcher) and only there touches the contexts.
#include "entity/app/feature.h"
#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "frame/core/app_systems_rows.h"
#include "platform/ecs/systems.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Contexts;
namespace engine {
class Engine;
}

// How a remote "config" text reads: an object, text that is no JSON (or is beyond the limits
// below), or JSON that is not an object.
struct RemoteConfigParse {
  enum class Kind { Object, Invalid, NotObject } kind = Kind::Invalid;
  RemoteConfigValues values;  // the object, for Kind::Object
  std::string error;          // why it is not one
};

class FirebaseRemoteConfigService {
 public:
  // Outside input is read within these bounds; beyond them the text counts as invalid.
  static constexpr std::size_t MaxTextBytes = 1024 * 1024;
  static constexpr int MaxDepth = 32;

  static inline std::shared_ptr<FirebaseRemoteConfigService> Instance;

  explicit FirebaseRemoteConfigService(Contexts& contexts) : contexts_(contexts) {}

  // Reads "config": empty text changes nothing; invalid JSON replaces Config RemoteConfig with
  // no map (every key read then fails and keeps its value); JSON other than an object is
  // refused with an error and leaves RemoteConfig as it is; an object replaces it.
  void UpdateRemoteConfig();

  // Whole numbers become 64-bit integers (beyond that range, doubles); numbers with a
  // decimal point or an exponent become doubles.
  static RemoteConfigParse Parse(std::string_view text);

  Contexts& contexts() const noexcept { return contexts_; }

 private:
  Contexts& contexts_;
};

// Creates FirebaseRemoteConfigService::Instance and reads the value held from earlier runs.
class InitializeRemoteConfigServiceSystem final : public ecs::IInitializeSystem, public ecs::ITearDownSystem {
 public:
  explicit InitializeRemoteConfigServiceSystem(Contexts& contexts) : contexts_(contexts) {}
  void Initialize() override;
  void TearDown() override { FirebaseRemoteConfigService::Instance.reset(); }

 private:
  Contexts& contexts_;
};

// Holds the pre-initialisation gate from Initialize; after a successful dependency check
// registers the configuration objects, sets the defaults from the text resource
// "RemoteConfig", fetches and activates, then releases the gate.
class InitializeFirebaseRemoteConfigSystem final : public ecs::IInitializeSystem, public ecs::ITearDownSystem {
 public:
  static constexpr const char* DefaultsResource = "RemoteConfig";

  InitializeFirebaseRemoteConfigSystem(Contexts& contexts, engine::Engine& engine);
  ~InitializeFirebaseRemoteConfigSystem() override;
  void Initialize() override;
  void TearDown() override;

  // Fetches with the given cache expiration and activates; onComplete(false) when the fetch
  // failed, else UpdateRemoteConfig() runs and onComplete(true). onComplete may be empty
  // (the debug options fetch at once with no callback).
  static void FetchConfigs(std::chrono::seconds cacheExpiration, std::function<void(bool fetched)> onComplete);

 private:
  struct State;
  void InitializeRemoteConfigAsync(std::function<void(bool fetched)> onComplete);
  std::shared_ptr<State> state_;
};

// Initialize does nothing: installations need no start here.
class InitializeFirebaseInstallationsSystem final : public ecs::IInitializeSystem {
 public:
  void Initialize() override {}
};

// What starts the analytics modules: InitializeServices, which the consent stage sets; a list
// without that stage starts them once the pre-service gate has opened instead.
enum class FirebaseModulesStart { OnInitializeServices, OnAllPreServicesInitialized };

// Holds the service gate from Initialize; when started asks for the dependency check and
// then sets the collection switches by analytics consent, the analytics user id (with
// consent only) and "device_ram", and releases the gate.
class InitializeFirebaseModulesSystem final : public ecs::ReactiveSystem<AppEntity>, public ecs::IInitializeSystem {
 public:
  InitializeFirebaseModulesSystem(Contexts& contexts, engine::Engine& engine,
                                  FirebaseModulesStart start = FirebaseModulesStart::OnInitializeServices);
  void Initialize() override;
  bool Filter(AppEntity* entity) override;
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  Contexts& contexts_;
  engine::Engine& engine_;
  FirebaseModulesStart start_;
  bool started_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Answers InitializeFirebase requests: at once once a check has succeeded, else through one
// dependency check; requests that come while a check runs wait for that check.
class InitializeFirebaseSystem final : public ecs::ReactiveSystem<AppEntity>, public ecs::ITearDownSystem {
 public:
  explicit InitializeFirebaseSystem(Contexts& contexts);
  ~InitializeFirebaseSystem() override;
  bool Filter(AppEntity* entity) override { return entity->hasInitializeFirebase(); }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;
  void TearDown() override;

  bool initialized() const noexcept { return _initialized; }

 private:
  struct Check;
  void Finish(bool available, const std::string& statusName);
  void Answer(std::vector<AppEntity*>& requests, bool result);

  Contexts& contexts_;
  bool _initialized = false;
  std::shared_ptr<Check> check_;  // the check that runs now, with the requests it answers
};

// Calls Update on every registered configuration object when Config RemoteConfig is added
// or replaced.
class UpdateRemoteConfigSystem final : public ecs::ReactiveSystem<ConfigEntity> {
 public:
  explicit UpdateRemoteConfigSystem(Contexts& contexts);
  bool Filter(ConfigEntity* entity) override { return entity->hasRemoteConfig(); }
  void ExecuteEntities(std::vector<ConfigEntity*>& entities) override;

 private:
  ecs::Group<ConfigEntity>& configs_;
};

// The user property "ad_id" on App AdId added or replaced, while analytics consent allows.
class SetFirebaseAdIdSystem final : public ecs::ReactiveSystem<AppEntity> {
 public:
  explicit SetFirebaseAdIdSystem(Contexts& contexts);
  bool Filter(AppEntity* entity) override { return entity->hasAdId(); }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  AppContext& app_;
};

// The user property "noads" ("true" while AdsDisabled, else "false") once all services are
// up and on every change of AdsDisabled after that.
class SetFirebaseAdsDisabledSystem final : public ecs::ReactiveSystem<AppEntity> {
 public:
  explicit SetFirebaseAdsDisabledSystem(Contexts& contexts);
  bool Filter(AppEntity* entity) override;
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  AppContext& app_;
};

// From the first GameReady: each link received replaces App DynamicLink.
class InitFirebaseDynamicLinksSystem final : public ecs::ReactiveSystem<AppEntity> {
 public:
  explicit InitFirebaseDynamicLinksSystem(Contexts& contexts);
  bool Filter(AppEntity* entity) override { return entity->isGameReady(); }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  Contexts& contexts_;
  bool registered_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// From the first GameReady: tokens replace App FirebaseMessagingToken, messages replace App
// FirebaseMessagingMessage; automatic token registration is switched on. The token is
// written to the log only in developer builds.
class InitFirebaseMessagingSystem final : public ecs::ReactiveSystem<AppEntity> {
 public:
  explicit InitFirebaseMessagingSystem(Contexts& contexts);
  bool Filter(AppEntity* entity) override { return entity->isGameReady(); }
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  Contexts& contexts_;
  bool registered_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The systems in their order.
class FirebaseFeature : public Feature {
 public:
  FirebaseFeature(Contexts& contexts, engine::Engine& engine,
                  FirebaseModulesStart modulesStart = FirebaseModulesStart::OnInitializeServices);
};

// Makes an InitializeFirebase request: a new App entity holding only the callback.
void RequestFirebase(AppContext& app, std::function<void(bool available)> onComplete);

// Sets the row FirebaseFeature.
void SetFirebaseRows(AppSystemsRows& rows, FirebaseModulesStart modulesStart);
