/*
 * Brings Firebase up and feeds remote configuration into the Config context. Code that needs
 * Firebase creates a request entity through RequestFirebase; InitializeFirebaseSystem answers all
 * waiting requests from one dependency check. After a positive answer the remote config path sets
 * defaults, fetches, activates, parses the JSON and replaces the RemoteConfig component, whereupon
 * UpdateRemoteConfigSystem updates the registered configuration objects. The start-up gates are
 * held until these answers arrive, whether good or bad. SDK answers pass through MainThread, and
 * the callbacks hold weak pointers so that late answers do not touch a system that is gone.
 */
#include "services/firebase/firebase_feature.h"

#include "entity/app/config_remote.h"
#include "entity/app/generated/ConfigComponentsLookup.h"
#include "entity/game/contexts.h"
#include "frame/core/startup_gates.h"
#include "platform/ecs/dispatcher.h"
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"
#include "platform/engine/json_reader.h"
#include "platform/engine/resources.h"
#include "platform/sdk/firebase.h"
#include "platform/sdk/sdks.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <limits>
#include <map>
#include <utility>

namespace {

const ecs::Logger& Log(const char* name) { return ecs::GetLogger(name); }

// Null when no SDK set is current. Callers look it up again after each asynchronous step instead
// of keeping the pointer, because the set may have changed in between.
const sdk::Sdks* Sdks() { return sdk::Sdks::Current(); }

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

// Analytics consent as every reader takes it: anything but OptOut, an absent value included.
bool AnalyticsConsent(AppContext& app) {
  return !app.hasGdprAnalytics() || app.gdprAnalytics().Value != GdprStatus::OptOut;
}

// Where answers from other threads go: the app's main-thread dispatcher, which runs an action
// at once on the main thread and otherwise at the next run of its queue. A list built
// without a dispatcher (some tests) runs the action at once. An answer that comes after the
// dispatcher is gone is dropped.
struct MainThread {
  // Weak, so an SDK answer still pending does not keep the dispatcher alive.
  std::weak_ptr<ecs::MainThreadDispatcher> queue;
  // Tells "there never was a dispatcher" from "the dispatcher is gone". An empty and an expired
  // weak pointer both fail to lock, yet the first case must run the action and the second must
  // drop it.
  bool none = true;

  static MainThread Of(AppContext& app) {
    MainThread result;
    if (app.hasMainThreadDispatcher() && app.mainThreadDispatcher().Value) {
      result.queue = app.mainThreadDispatcher().Value;
      result.none = false;
    }
    return result;
  }

  void Run(std::function<void()> action) const {
    if (none) {
      action();
    } else if (auto dispatcher = queue.lock()) {
      dispatcher->Queue(std::move(action));
    }
  }
};

// Whole numbers beyond 64 bits are kept as doubles so that no integer setting takes a wrapped
// value.
bool KeepHugeWholeNumbersAsDoubles(int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
  // Called by the parser for each parse event; only finished values are looked at. The limit is
  // 9223372036854775807: that number stays an integer, while 9223372036854775808 still fits an
  // unsigned 64-bit value but would turn negative when read as signed, so it becomes a double.
  // Negative numbers are not stored as unsigned and pass unchanged.
  if (event == nlohmann::json::parse_event_t::value && parsed.is_number_unsigned() &&
      parsed.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    parsed = static_cast<double>(parsed.get<std::uint64_t>());
  // True keeps the value in the document; false would make the parser discard it.
  return true;
}

}  // namespace

// --- FirebaseRemoteConfigService ---------------------------------------------------------------

RemoteConfigParse FirebaseRemoteConfigService::Parse(std::string_view text) {
  // A text that is too large or unreadable returns with kind at its default and the reason in
  // error. Only the two cases further down set kind.
  RemoteConfigParse result;
  // Checked before parsing, so an oversized text costs no parsing work or memory.
  if (text.size() > MaxTextBytes) {
    result.error = "the value is larger than " + std::to_string(MaxTextBytes) + " bytes";
    return result;
  }
  std::optional<nlohmann::json> json =
      engine::readJson(text, &result.error, static_cast<std::size_t>(MaxDepth), KeepHugeWholeNumbersAsDoubles);
  if (!json) return result;
  // Valid JSON of another type gets its own kind, since UpdateRemoteConfig treats it differently
  // from broken JSON. The text [1,2] gives "the value is a JSON array, not an object".
  if (!json->is_object()) {
    result.kind = RemoteConfigParse::Kind::NotObject;
    result.error = std::string("the value is a JSON ") + json->type_name() + ", not an object";
    return result;
  }
  result.kind = RemoteConfigParse::Kind::Object;
  // Readers share one immutable document, and the move avoids copying the tree.
  result.values = std::make_shared<const nlohmann::json>(std::move(*json));
  return result;
}

// Reads the whole configuration from the single key "config" and publishes it as the RemoteConfig
// component. With no SDK or an empty value the component stays as it was. The failures differ:
// invalid JSON replaces the document with null, while JSON that is not an object leaves the
// previous document in place.
void FirebaseRemoteConfigService::UpdateRemoteConfig() {
  sdk::IFirebaseRemoteConfig* remote = Sdks() ? Sdks()->remoteConfig : nullptr;
  if (remote == nullptr) return;
  const std::string text = remote->GetValueString("config");
  if (text.empty()) return;
  RemoteConfigParse parsed = Parse(text);
  switch (parsed.kind) {
    case RemoteConfigParse::Kind::Object:
      contexts_.config().ReplaceRemoteConfig(std::move(parsed.values));
      break;
    case RemoteConfigParse::Kind::Invalid:
      // Every key read fails and keeps its value.
      Log("FirebaseRemoteConfigService").Error("The remote config is not valid JSON: " + parsed.error);
      contexts_.config().ReplaceRemoteConfig(nullptr);
      break;
    case RemoteConfigParse::Kind::NotObject:
      Log("FirebaseRemoteConfigService").Error("The remote config is ignored: " + parsed.error);
      break;
  }
}

void InitializeRemoteConfigServiceSystem::Initialize() {
  // The instance has to exist before the fetch path runs: FetchConfigs takes the dispatcher from
  // it, and the activation step publishes through it. The read that follows publishes whatever
  // value the SDK already holds, without waiting for a fetch.
  FirebaseRemoteConfigService::Instance = std::make_shared<FirebaseRemoteConfigService>(contexts_);
  FirebaseRemoteConfigService::Instance->UpdateRemoteConfig();
}

// --- requests --------------------------------------------------------------------------------

void RequestFirebase(AppContext& app, std::function<void(bool available)> onComplete) {
  // The new entity is the request itself. InitializeFirebaseSystem collects it, calls onComplete
  // and destroys it, so the answer comes when that system runs and not inside this call.
  app.CreateEntity()->AddInitializeFirebase(std::move(onComplete));
}

// --- InitializeFirebaseRemoteConfigSystem ----------------------------------------------------------

struct InitializeFirebaseRemoteConfigSystem::State {
  Contexts* contexts = nullptr;
  engine::Engine* engine = nullptr;
  const void* gateKey = nullptr;
  ecs::SubscriptionId created = 0;
  bool subscribed = false;

  // Registers the configuration object in the field "value" of the component, if any.
  void AddConfig(ConfigEntity* entity, int index) {
    std::shared_ptr<IRemoteConfig> object = RemoteConfigInValueField(*entity, index);
    // Components whose field yields no remote configuration object are passed over.
    if (!object) return;
    const auto& types = ConfigComponentsLookup::componentTypes();
    Log("InitializeFirebaseRemoteConfigSystem")
        .Info("Found remote config: " + entity->ToString() + " " + types[static_cast<std::size_t>(index)].name);
    if (entity->hasIRemoteConfig())
      entity->ReplaceIRemoteConfig(object);
    else
      entity->AddIRemoteConfig(object);
    // An object that arrives after the remote values were published would otherwise wait for the
    // next change of RemoteConfig. One that arrives earlier is updated by UpdateRemoteConfigSystem
    // once the values come.
    if (contexts->config().hasRemoteConfig()) object->Update();
  }
};

InitializeFirebaseRemoteConfigSystem::InitializeFirebaseRemoteConfigSystem(Contexts& contexts, engine::Engine& engine)
    : state_(std::make_shared<State>()) {
  state_->contexts = &contexts;
  state_->engine = &engine;
  // The system's address serves only as a key, so a hold and its release match; it is not
  // dereferenced.
  state_->gateKey = this;
}

InitializeFirebaseRemoteConfigSystem::~InitializeFirebaseRemoteConfigSystem() { TearDown(); }

void InitializeFirebaseRemoteConfigSystem::TearDown() {
  // The destructor calls this as well, so a second call must do nothing.
  if (!state_) return;
  if (state_->subscribed) state_->contexts->config().OnEntityCreated.Remove(state_->created);
  state_->subscribed = false;
  state_.reset();  // answers that come later find nothing to act on
}

void InitializeFirebaseRemoteConfigSystem::Initialize() {
  Log("InitializeFirebaseRemoteConfigSystem").Info("Initialize Firebase Remote Config");
  AppContext& app = state_->contexts->app();
  // Held before the request is made, so start-up cannot pass this gate while Firebase or the fetch
  // is pending. A failed start, a skipped fetch and a finished fetch all lead to a release.
  StartupGate::HoldPreInitialization(app, state_->gateKey);
  std::weak_ptr<State> weak = state_;
  // The captured system pointer is used only after the state locks. The destructor resets the
  // state first, so a late answer returns before reaching a dead system.
  RequestFirebase(app, [this, weak](bool available) {
    std::shared_ptr<State> state = weak.lock();
    if (!state) return;
    AppContext& current = state->contexts->app();
    if (!available) {
      Log("InitializeFirebaseRemoteConfigSystem")
          .Error("Could not initialize Firebase Remote Config due to failed Firebase initialization");
      StartupGate::ReleasePreInitialization(current, state->gateKey);
      return;
    }
    InitializeRemoteConfigAsync([weak](bool fetched) {
      std::shared_ptr<State> live = weak.lock();
      if (!live) return;
      Log("InitializeFirebaseRemoteConfigSystem")
          .Info(std::string("Firebase Remote Config initialized (Fetched: ") + TrueFalse(fetched) + ")");
      StartupGate::ReleasePreInitialization(live->contexts->app(), live->gateKey);
    });
  });
}

void InitializeFirebaseRemoteConfigSystem::InitializeRemoteConfigAsync(std::function<void(bool fetched)> onComplete) {
  Contexts& contexts = *state_->contexts;
  ConfigContext& config = contexts.config();
  const bool useRemoteConfig =
      config.hasAppConfig() && config.appConfig().value && config.appConfig().value->UseRemoteConfig();
  // With remote configuration switched off nothing is registered or fetched, and false goes back
  // at once so that the gate opens. Here false means "not fetched", not an error.
  if (!useRemoteConfig) {
    onComplete(false);
    return;
  }
  // Configuration objects made from now on are registered as their components arrive.
  std::weak_ptr<State> weak = state_;
  state_->created = config.OnEntityCreated.Add([weak](ecs::Context<ConfigEntity>&, ConfigEntity* entity) {
    // A new entity has no components yet when OnEntityCreated fires, so the handler listens for
    // each component as it is added. TearDown removes only the outer subscription; these inner
    // ones stay on their entities and do nothing once the state is gone.
    entity->OnComponentAdded.Add([weak](ecs::Entity* added, int index, ecs::IComponent*) {
      if (auto state = weak.lock()) state->AddConfig(static_cast<ConfigEntity*>(added), index);
    });
  });
  state_->subscribed = true;
  // Entities made before the subscription did not reach the handler, so their present components
  // are scanned here. The index runs over all component slots, and empty ones are skipped.
  for (ConfigEntity* entity : config.GetEntities()) {
    for (int index = 0; index < entity->totalComponents(); ++index)
      if (entity->HasComponent(index)) state_->AddConfig(entity, index);
  }

  sdk::IFirebaseRemoteConfig* remote = Sdks() ? Sdks()->remoteConfig : nullptr;
  // Quiet, because a missing resource is reported below together with its consequence.
  std::shared_ptr<engine::TextAsset> defaults =
      state_->engine->resources().load<engine::TextAsset>(DefaultsResource, engine::Resources::Missing::Quiet);
  if (remote == nullptr || !defaults) {
    Log("InitializeFirebaseRemoteConfigSystem")
        .Error(remote == nullptr ? "Remote Config is not available; the remote config is not fetched"
                                 : std::string("The text resource \"") + DefaultsResource +
                                       "\" is missing; the remote config is not fetched");
    onComplete(false);
    return;
  }
  // The defaults' answer comes on a worker thread and only starts the fetch, which the SDK
  // takes from the main thread.
  const MainThread onMain = MainThread::Of(contexts.app());
  // The entire defaults text is stored as one string under "config", the same key
  // UpdateRemoteConfig reads, so defaults and fetched values go through the same parser.
  remote->SetDefaultsAsync({{"config", defaults->text}}, [onMain, onComplete = std::move(onComplete)] {
    onMain.Run([onComplete] {
      sdk::IFirebaseRemoteConfig* live = Sdks() ? Sdks()->remoteConfig : nullptr;
      // If Remote Config has gone by now, the zero expiration starts no fetch as long as it stays
      // absent: FetchConfigs looks it up again and completes with false.
      FetchConfigs(live ? live->DefaultCacheExpiration() : std::chrono::seconds(0), onComplete);
    });
  });
}

void InitializeFirebaseRemoteConfigSystem::FetchConfigs(std::chrono::seconds cacheExpiration,
                                                        std::function<void(bool fetched)> onComplete) {
  // Lets the paths below report without each checking for an empty callback.
  const auto complete = [onComplete](bool fetched) {
    if (onComplete) onComplete(fetched);
  };
  sdk::IFirebaseRemoteConfig* remote = Sdks() ? Sdks()->remoteConfig : nullptr;
  if (remote == nullptr) {
    Log("InitializeFirebaseRemoteConfigSystem").Warn("Could not fetch remote config: Remote Config is not available");
    complete(false);
    return;
  }
  // Contexts are reached only through the service instance here. Without an instance the default
  // value runs the answers at once, on whatever thread delivers them.
  MainThread onMain;
  if (FirebaseRemoteConfigService::Instance)
    onMain = MainThread::Of(FirebaseRemoteConfigService::Instance->contexts().app());
  remote->FetchAsync(cacheExpiration, [onMain, complete](const sdk::FetchResult& result) {
    // The result is copied into the action because the reference may not outlive the SDK's
    // callback, while the action may run later from the queue.
    onMain.Run([onMain, complete, result] {
      if (!result.succeeded) {
        Log("InitializeFirebaseRemoteConfigSystem").Warn("Could not fetch remote config: " + result.error);
        // A failed fetch skips activation and leaves the RemoteConfig component as it was;
        // start-up goes on with those values.
        complete(false);
        return;
      }
      sdk::IFirebaseRemoteConfig* config = Sdks() ? Sdks()->remoteConfig : nullptr;
      if (config == nullptr) {
        complete(false);
        return;
      }
      config->ActivateAsync([onMain, complete](bool activated) {
        onMain.Run([complete, activated] {
          // Published whether or not activation reported a change. The values must be in place
          // before complete(true), because completion releases the start-up gate.
          if (FirebaseRemoteConfigService::Instance) FirebaseRemoteConfigService::Instance->UpdateRemoteConfig();
          Log("InitializeFirebaseRemoteConfigSystem")
              .Info(std::string("Fetched remote config: ") + TrueFalse(activated));
          // True says that the fetch succeeded, even when activated is false; that flag goes only
          // to the log.
          complete(true);
        });
      });
    });
  });
}

// --- InitializeFirebaseSystem ------------------------------------------------------------------

struct InitializeFirebaseSystem::Check {
  InitializeFirebaseSystem* system = nullptr;
  std::vector<AppEntity*> requests;  // retained by the check until answered
};

InitializeFirebaseSystem::InitializeFirebaseSystem(Contexts& contexts)
    : ReactiveSystem(contexts.app().CreateCollector(AppMatcher::InitializeFirebase().Added())), contexts_(contexts) {}

InitializeFirebaseSystem::~InitializeFirebaseSystem() { TearDown(); }

void InitializeFirebaseSystem::TearDown() {
  if (!check_) return;
  // Requests still waiting are released without an answer, so their callbacks are not called.
  // Clearing the system pointer also stops an answer that has already locked the check.
  for (AppEntity* entity : check_->requests) entity->Release(check_.get(), "InitializeFirebaseSystem");
  check_->requests.clear();
  check_->system = nullptr;
  check_.reset();
}

void InitializeFirebaseSystem::ExecuteEntities(std::vector<AppEntity*>& entities) {
  // A copy, since the list is passed on to Answer or kept by the check beyond this call.
  std::vector<AppEntity*> requests(entities.begin(), entities.end());
  if (_initialized) {
    Log("InitializeFirebaseSystem").Info("Firebase already initialized, skipping");
    Answer(requests, true);
    return;
  }
  if (check_) {
    // A check runs already: its answer serves these requests too.
    for (AppEntity* entity : requests) {
      // The requester may destroy its entity while the check runs; the hold keeps the pointer
      // valid until Finish or TearDown releases it.
      entity->Retain(check_.get(), "InitializeFirebaseSystem");
      check_->requests.push_back(entity);
    }
    return;
  }
  Log("InitializeFirebaseSystem").Info("Initialize Firebase");
  sdk::IFirebaseApp* firebase = Sdks() ? Sdks()->firebaseApp : nullptr;
  if (firebase == nullptr) {
    Log("InitializeFirebaseSystem").Error("Could not resolve all Firebase dependencies: UnavailableOther");
    Answer(requests, false);
    return;
  }
  auto check = std::make_shared<Check>();
  check->system = this;
  for (AppEntity* entity : requests) {
    entity->Retain(check.get(), "InitializeFirebaseSystem");
    check->requests.push_back(entity);
  }
  // Stored before the SDK is called, because Finish takes the check from here and the answer may
  // come at once when already on the main thread.
  check_ = check;
  std::weak_ptr<Check> weak = check;
  const MainThread onMain = MainThread::Of(contexts_.app());
  firebase->CheckAndFixDependenciesAsync([weak, onMain](sdk::DependencyStatus status) {
    onMain.Run([weak, status] {
      std::shared_ptr<Check> live = weak.lock();
      if (!live || live->system == nullptr) return;
      live->system->Finish(status == sdk::DependencyStatus::Available, std::string(sdk::DependencyStatusName(status)));
    });
  });
}

void InitializeFirebaseSystem::Finish(bool available, const std::string& statusName) {
  // Emptied before any callback runs, so a request made after a failure starts a new check instead
  // of joining the finished one. The local pointer keeps the owner key valid for the releases at
  // the end.
  std::shared_ptr<Check> check = std::move(check_);
  std::vector<AppEntity*> requests = std::move(check->requests);
  check->requests.clear();
  if (available) {
    _initialized = true;
    Log("InitializeFirebaseSystem").Debug("Firebase initialized");
    // Done before the requests are answered, so the default instance has been asked for by the
    // time their callbacks use Firebase modules.
    if (sdk::IFirebaseApp* firebase = Sdks() ? Sdks()->firebaseApp : nullptr) firebase->DefaultInstance();
  } else {
    Log("InitializeFirebaseSystem").Error("Could not resolve all Firebase dependencies: " + statusName);
  }
  // The check's own hold on the requests ends once they are answered.
  std::vector<AppEntity*> live;
  // Requests destroyed during the check get no answer but are still released. With three retained
  // and one destroyed meanwhile, two are passed to Answer and three are released.
  for (AppEntity* entity : requests) {
    if (entity->isEnabled()) live.push_back(entity);
  }
  Answer(live, available);
  for (AppEntity* entity : requests) entity->Release(check.get(), "InitializeFirebaseSystem");
}

void InitializeFirebaseSystem::Answer(std::vector<AppEntity*>& requests, bool result) {
  for (AppEntity* entity : requests) {
    // Tested again for each entity because the callback of an earlier request may have destroyed a
    // later one.
    if (!entity->isEnabled() || !entity->hasInitializeFirebase()) continue;
    // Copied out of the component: the callback may destroy its own entity, which could otherwise
    // free the function while it is running.
    const std::function<void(bool)> onComplete = entity->initializeFirebase().OnComplete;
    if (onComplete) {
      // An exception from one callback is logged and goes no further, so this request is still
      // destroyed and the remaining ones still get their answer.
      try {
        onComplete(result);
      } catch (const std::exception& e) {
        Log("InitializeFirebaseSystem").Error(std::string("A Firebase start-up callback failed: ") + e.what());
      }
    }
    if (entity->isEnabled()) entity->Destroy();
  }
}

// --- InitializeFirebaseModulesSystem ---------------------------------------------------------------

InitializeFirebaseModulesSystem::InitializeFirebaseModulesSystem(Contexts& contexts, engine::Engine& engine,
                                                                 FirebaseModulesStart start)
    : ReactiveSystem(contexts.app().CreateCollector(start == FirebaseModulesStart::OnInitializeServices
                                                        ? AppMatcher::InitializeServices().Added()
                                                        : AppMatcher::AllPreServicesInitialized().Added())),
      contexts_(contexts),
      engine_(engine),
      start_(start) {}

// Held from the initialize phase, well before the trigger component arrives, and released in the
// answer to the Firebase request.
void InitializeFirebaseModulesSystem::Initialize() { StartupGate::HoldInitialization(contexts_.app(), this); }

// Has to match the trigger chosen in the constructor: it confirms that the component is still set
// when the collected entity is processed.
bool InitializeFirebaseModulesSystem::Filter(AppEntity* entity) {
  return start_ == FirebaseModulesStart::OnInitializeServices ? entity->doInitializeServices()
                                                              : entity->areAllPreServicesInitialized();
}

void InitializeFirebaseModulesSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  if (started_) return;  // once per run
  started_ = true;
  Log("InitializeFirebaseModulesSystem").Info("Initialize Firebase Modules");
  AppContext& app = contexts_.app();
  // Consent and the device values are read now and captured by value, so the answer needs nothing
  // from this system when it arrives.
  const bool consent = AnalyticsConsent(app);
  const std::string userId = engine_.device().info().uniqueId;
  const int memoryMb = engine_.device().info().systemMemoryMb;
  // Expires together with the system. The answer checks it before using the contexts pointer or
  // the gate key.
  std::weak_ptr<bool> alive = alive_;
  const void* gateKey = this;
  Contexts* contexts = &contexts_;
  RequestFirebase(app, [alive, gateKey, contexts, consent, userId, memoryMb](bool available) {
    if (alive.expired()) return;
    if (available) {
      if (sdk::IFirebaseAnalytics* analytics = Sdks() ? Sdks()->firebaseAnalytics : nullptr) {
        analytics->SetAnalyticsCollectionEnabled(consent);
        // The device id identifies the player: it goes to the SDK only with consent.
        if (consent) analytics->SetUserId(userId);
        analytics->SetUserProperty("device_ram", std::to_string(memoryMb));
      }
      if (sdk::ICrashReporting* crashes = Sdks() ? Sdks()->crashReporting : nullptr)
        crashes->SetCrashlyticsCollectionEnabled(consent);
      Log("InitializeFirebaseModulesSystem").Info("Firebase Modules initialized");
    } else {
      Log("InitializeFirebaseModulesSystem")
          .Error("Could not initialize Firebase Module due to failed Firebase initialization");
    }
    // Reached on success and failure alike, so an unavailable Firebase does not hold up start-up.
    StartupGate::ReleaseInitialization(contexts->app(), gateKey);
  });
}

// --- UpdateRemoteConfigSystem ----------------------------------------------------------------------

UpdateRemoteConfigSystem::UpdateRemoteConfigSystem(Contexts& contexts)
    : ReactiveSystem(contexts.config().CreateCollector(ConfigMatcher::RemoteConfig().Added())),
      configs_(contexts.config().GetGroup(ConfigMatcher::IRemoteConfig())) {}

// The collected entities only signal that RemoteConfig changed. The work goes over the group of
// registered configuration objects, which live on other components.
void UpdateRemoteConfigSystem::ExecuteEntities(std::vector<ConfigEntity*>&) {
  for (ConfigEntity* entity : configs_.GetEntities()) {
    const std::shared_ptr<IRemoteConfig> object = entity->iRemoteConfig().Value;
    if (!object) continue;
    try {
      object->Update();
    } catch (const std::exception& e) {
      // One object that cannot read its keys does not keep the others from theirs.
      Log("UpdateRemoteConfigSystem").Error(std::string("A configuration could not be updated: ") + e.what());
    }
  }
}

// --- user properties -------------------------------------------------------------------------------

SetFirebaseAdIdSystem::SetFirebaseAdIdSystem(Contexts& contexts)
    : ReactiveSystem(contexts.app().CreateCollector(AppMatcher::AdId().Added())), app_(contexts.app()) {}

void SetFirebaseAdIdSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  // The current id is read from the context, not from the collected entities, and it may have been
  // removed since the trigger.
  if (!app_.hasAdId()) return;
  // The advertising id identifies the device: it goes to the SDK only with consent.
  if (!AnalyticsConsent(app_)) return;
  if (sdk::IFirebaseAnalytics* analytics = Sdks() ? Sdks()->firebaseAnalytics : nullptr)
    analytics->SetUserProperty("ad_id", app_.adId().Value);
}

SetFirebaseAdsDisabledSystem::SetFirebaseAdsDisabledSystem(Contexts& contexts)
    : ReactiveSystem(contexts.app().CreateCollector(
          {AppMatcher::AllServicesInitialized().Added(), AppMatcher::AdsDisabled().AddedOrRemoved()})),
      app_(contexts.app()) {}

// Changes of AdsDisabled before all services are ready are dropped, and the AllServicesInitialized
// trigger then sends the current state. If ads are disabled during start-up, nothing goes out at
// first, "true" follows once services are ready, and a later removal sends "false".
bool SetFirebaseAdsDisabledSystem::Filter(AppEntity*) { return app_.areAllServicesInitialized(); }

void SetFirebaseAdsDisabledSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  if (sdk::IFirebaseAnalytics* analytics = Sdks() ? Sdks()->firebaseAnalytics : nullptr)
    analytics->SetUserProperty("noads", app_.areAdsDisabled() ? "true" : "false");
}

// --- FirebaseFeature -------------------------------------------------------------------------------

FirebaseFeature::FirebaseFeature(Contexts& contexts, engine::Engine& engine, FirebaseModulesStart modulesStart)
    : Feature("FirebaseFeature") {
  // Comes first because it creates the service instance that the fetch path of the next system
  // relies on.
  Add(std::make_shared<InitializeRemoteConfigServiceSystem>(contexts));
  Add(std::make_shared<InitializeFirebaseRemoteConfigSystem>(contexts, engine));
  Add(std::make_shared<InitializeFirebaseInstallationsSystem>());
  Add(std::make_shared<InitializeFirebaseModulesSystem>(contexts, engine, modulesStart));
  // Placed after the two systems above that create Firebase requests, since this is the one that
  // answers them.
  Add(std::make_shared<InitializeFirebaseSystem>(contexts));
  Add(std::make_shared<UpdateRemoteConfigSystem>(contexts));
  Add(std::make_shared<SetFirebaseAdIdSystem>(contexts));
  Add(std::make_shared<SetFirebaseAdsDisabledSystem>(contexts));
  Add(std::make_shared<InitFirebaseDynamicLinksSystem>(contexts));
  Add(std::make_shared<InitFirebaseMessagingSystem>(contexts));
}

void SetFirebaseRows(AppSystemsRows& rows, FirebaseModulesStart modulesStart) {
  // Stores a factory, not a feature: each call builds a new one from the environment it is given.
  // The start mode is captured by value because the factory runs after this function has returned.
  rows.Set(AppRow::FirebaseFeature, [modulesStart](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
    return std::make_shared<FirebaseFeature>(env.contexts, env.engine, modulesStart);
  });
}
