/*
 * Starts three SDKs with the user's consent applied while app start-up waits, then runs the work
 * that needs the services up. The three start systems take a gate hold in Initialize under their
 * own address and must release it under that same address. Attribution and engine analytics
 * release at the end of their handler. The social SDK leaves this to a shared Start record,
 * finished by its completion, by a time-out or at once when the SDK is absent. The row functions
 * at the end supply the factories that build these systems and the device services.
 */
#include "services/misc/sdk_startup.h"

#include "entity/game/contexts.h"
#include "frame/config/config_systems.h"
#include "frame/core/startup_gates.h"
#include "frame/facades/ad_service.h"
#include "frame/localization/locale_service.h"
#include "frame/view/assets.h"
#include "platform/ecs/dispatcher.h"
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"
#include "platform/engine/routines.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/settings_store.h"
#include "platform/sdk/attribution.h"
#include "platform/sdk/engine_analytics.h"
#include "platform/sdk/sdks.h"
#include "platform/sdk/social.h"
#include "services/misc/app_store.h"

#include <charconv>
#include <sstream>
#include <utility>

namespace {

// Consent as every reader takes it: anything but OptOut, an absent value included.
bool Consents(bool has, GdprStatus status) { return !has || status != GdprStatus::OptOut; }
// The NotAffected given for an absent component is a filler, since Consents already answers true
// when the first argument is false; it keeps the value from being read where there is none.
bool AnalyticsConsent(AppContext& app) {
  return Consents(app.hasGdprAnalytics(), app.hasGdprAnalytics() ? app.gdprAnalytics().Value : GdprStatus::NotAffected);
}
bool AdvertisingConsent(AppContext& app) {
  return Consents(app.hasGdprAdvertising(),
                  app.hasGdprAdvertising() ? app.gdprAdvertising().Value : GdprStatus::NotAffected);
}

// Looked up again at each use and possibly null, as is each SDK pointer inside it, so callers test
// both before a call.
const sdk::Sdks* Sdks() { return sdk::Sdks::Current(); }

}  // namespace

// --- SdkSecrets ------------------------------------------------------------------------------

std::optional<SdkSecrets> SdkSecrets::ParseAppSecret(const std::string& text) {
  SdkSecrets secrets;
  // The slots follow the order of the text: the id first, then the four parts.
  std::int64_t* slots[5] = {&secrets.secretId, &secrets.secretInfo[0], &secrets.secretInfo[1], &secrets.secretInfo[2],
                            &secrets.secretInfo[3]};
  std::size_t start = 0;
  for (int i = 0; i < 5; ++i) {
    const std::size_t comma = text.find(',', start);
    // The first four pieces must end in a comma and the fifth must not. "1,2,3,4" fails at the
    // fourth piece, which has no comma, and "1,2,3,4,5,6" fails at the fifth, which has one.
    if ((i < 4) != (comma != std::string::npos)) return std::nullopt;
    std::string_view piece(text.data() + start, (comma == std::string::npos ? text.size() : comma) - start);
    while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
    while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
    // The number is written straight into its slot, but a failure discards the whole record, so no
    // half-filled secret gets out.
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), *slots[i]);
    // The number must fill the piece: "12x" stops before the x and is refused, as are an empty
    // piece and a value too large for 64 bits.
    if (piece.empty() || error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    // After the fifth piece comma is npos and this wraps to 0, which does no harm because the loop
    // ends there.
    start = comma + 1;
  }
  return secrets;
}

SdkSecrets SdkSecrets::FromEnvironment(const IServiceConfig& config) {
  SdkSecrets secrets;
  secrets.appToken = config.AdjustAppToken();
  secrets.secretId = config.AdjustSecretId();
  secrets.secretInfo[0] = config.AdjustSecretInfo1();
  secrets.secretInfo[1] = config.AdjustSecretInfo2();
  secrets.secretInfo[2] = config.AdjustSecretInfo3();
  secrets.secretInfo[3] = config.AdjustSecretInfo4();
  // The token and the secret are replaced independently, so a deployment may supply one and keep
  // the configured value of the other.
  if (std::string token = ReadDeploymentSecret(AppTokenVariable, AppTokenFileVariable); !token.empty())
    secrets.appToken = std::move(token);
  if (std::string text = ReadDeploymentSecret(AppSecretVariable, AppSecretFileVariable); !text.empty()) {
    // Parsed into a separate record first, so malformed text leaves the configured id and parts
    // together as they were, not a mix of two secrets.
    if (auto parsed = ParseAppSecret(text)) {
      secrets.secretId = parsed->secretId;
      for (int i = 0; i < 4; ++i) secrets.secretInfo[i] = parsed->secretInfo[i];
    } else {
      // The message names the variable but does not quote the text, which may hold most of a real
      // secret.
      ecs::GetLogger("InitAdjustSystem")
          .Errorf("The attribution app secret from {} is not five decimal numbers separated by commas; it is not used",
                  AppSecretVariable);
    }
  }
  return secrets;
}

std::string SdkSecrets::Redact(std::string line) const {
  auto blank = [&line](const std::string& secret) {
    // An empty string is found at every position, so without this test an unset token would make
    // the loop insert markers without end.
    if (secret.empty()) return;
    for (std::size_t at = line.find(secret); at != std::string::npos; at = line.find(secret, at)) {
      line.replace(at, secret.size(), "[redacted]");
      // Steps over the marker just written, whose length is 10, so the search goes on behind it
      // and cannot match inside it. Changing the marker text means changing this number.
      at += 10;
    }
  };
  blank(appToken);
  // Short numbers (a secret id of 1, say) would blank every digit of a line; real secret
  // parts are long.
  auto number = [&blank](std::int64_t value) {
    const std::string text = std::to_string(value);
    // The length counts the written characters: 123 stays in the line, 1234 is blanked.
    if (text.size() >= 4) blank(text);
  };
  number(secretId);
  for (std::int64_t part : secretInfo) number(part);
  return line;
}

// --- InitAdjustSystem ------------------------------------------------------------------------

InitAdjustSystem::InitAdjustSystem(Contexts& contexts)
    : ecs::ReactiveSystem<AppEntity>(contexts.app().CreateCollector(AppMatcher::InitializeServices().Added())),
      contexts_(contexts) {}

void InitAdjustSystem::Initialize() {
  AppContext& app = contexts_.app();
  // Must come before the services are initialised, or start-up could pass this system by. The key
  // is this object, and ExecuteEntities releases with the same one.
  StartupGate::HoldInitialization(app, this);
  // Without a locale service the country is empty, and IsLimitedAdjustTracking decides on that
  // empty string.
  const std::string country = LocaleService::Instance ? LocaleService::Instance->CountryCode() : std::string();
  app.isUserAffectedByLimitedAdjustTracking(LocaleService::IsLimitedAdjustTracking(country));
  if (Assets::Instantiate(false, TemplateName) == nullptr)
    ecs::GetLogger("InitAdjustSystem").Warnf("No template {}", TemplateName);
}

// Only fills in a configuration and starts nothing; ExecuteEntities passes the result to the SDK.
sdk::AttributionConfig InitAdjustSystem::BuildConfig(const SdkSecrets& secrets, int logLevel) {
  sdk::AttributionConfig config;
  config.appToken = secrets.appToken;
  config.environment = sdk::AttributionEnvironment::Production;
  config.allowSuppressLogLevel = true;
  config.delayStartSeconds = StartDelaySeconds;
  config.logLevel = static_cast<sdk::AttributionLogLevel>(logLevel);
  // The SDK's lines may quote the token or the secret: they are blanked before they reach
  // the log.
  config.logDelegate = [secrets](const std::string& line) {
    ecs::GetLogger("InitAdjustSystem").Debug(secrets.Redact(line));
  };
  config.SetAppSecret(secrets.secretId, secrets.secretInfo[0], secrets.secretInfo[1], secrets.secretInfo[2],
                      secrets.secretInfo[3]);
  return config;
}

void InitAdjustSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  const ecs::Logger& log = ecs::GetLogger("InitAdjustSystem");
  log.Info("Initialize Adjust");
  log.Info(std::string(sdk::AttributionEnvironmentName(sdk::AttributionEnvironment::Production)));
  AppContext& app = contexts_.app();
  sdk::IAttributionSdk* attribution = Sdks() ? Sdks()->attribution : nullptr;
  // Both the SDK and the service configuration are needed, as the fallback token, the secret and
  // the log level come from the latter; lacking either leads to the warning below.
  if (attribution != nullptr && contexts_.config().hasServiceConfig()) {
    const IServiceConfig& service = *contexts_.config().service();
    const SdkSecrets secrets = SdkSecrets::FromEnvironment(service);
    const sdk::AttributionConfig config = BuildConfig(secrets, static_cast<int>(service.AdjustLogLevel()));
    // Both consent settings are handed over before Start, so the SDK does not begin with sharing
    // or tracking in a state the user refused.
    attribution->SetEnabled(AnalyticsConsent(app));
    if (!AdvertisingConsent(app)) attribution->DisableThirdPartySharing();
    attribution->Start(config);
  } else {
    log.Warn("The attribution SDK is not available; it is not started");
  }
  // Outside the branches on purpose: a device without the SDK must release the gate too, or
  // start-up would wait on this hold.
  StartupGate::ReleaseInitialization(app, this);
}

// --- InitEngineAnalyticsSystem ---------------------------------------------------------------

InitEngineAnalyticsSystem::InitEngineAnalyticsSystem(Contexts& contexts)
    : ecs::ReactiveSystem<AppEntity>(contexts.app().CreateCollector(AppMatcher::InitializeServices().Added())),
      contexts_(contexts) {
  // Held back when the app loads, before anything else runs; resumed only with consent.
  if (Sdks() && Sdks()->engineAnalytics) Sdks()->engineAnalytics->SetInitializeOnStartup(false);
}

// Pairs with the release at the end of ExecuteEntities, which runs with or without the SDK.
void InitEngineAnalyticsSystem::Initialize() { StartupGate::HoldInitialization(contexts_.app(), this); }

void InitEngineAnalyticsSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  const ecs::Logger& log = ecs::GetLogger("InitEngineAnalyticsSystem");
  log.Info("Initialize Engine Analytics");
  AppContext& app = contexts_.app();
  if (sdk::IEngineAnalytics* analytics = Sdks() ? Sdks()->engineAnalytics : nullptr) {
    const bool consent = AnalyticsConsent(app);
    // Without consent the hold set in the constructor stays in place, and the switches below are
    // still set to their refusing values.
    if (consent) analytics->ResumeInitialization();
    analytics->SetEnabled(consent);
    analytics->SetDeviceStatsEnabled(consent);
    // The one switch with the opposite sense: consent given means tracking is not limited.
    analytics->SetLimitUserTracking(!consent);
    analytics->SetPerformanceReportingEnabled(consent);
  } else {
    log.Warn("The engine analytics are not available; they are not started");
  }
  StartupGate::ReleaseInitialization(app, this);
}

// --- InitFacebookSystem ----------------------------------------------------------------------

// One start of the social SDK: the consent taken at the start, and whether its completion
// (or the time-out in its place) has been handled.
struct InitFacebookSystem::Start {
  Contexts* contexts = nullptr;
  // The address of the owning system, under which Initialize took the hold. This record's own
  // address would not match it.
  const void* gateKey = nullptr;
  bool advertising = true;
  bool analytics = true;
  bool tracking = true;
  // Set by whichever ending comes first; the later one finds it true and does nothing.
  bool done = false;

  // Reached from the queued completion, the time-out or the path without an SDK. It takes no lock,
  // so it must run on the main thread.
  void Complete() {
    if (done) return;
    // Set before the calls below, so a call that led back here would return at once and not
    // release the gate twice.
    done = true;
    AppContext& app = contexts->app();
    StartupGate::ReleaseInitialization(app, gateKey);
    // The SDK may be absent here, since the path without it also ends in this method; the ad
    // service is told about consent either way.
    if (sdk::ISocialSdk* social = Sdks() ? Sdks()->social : nullptr) {
      social->SetAdvertiserIdCollectionEnabled(analytics);
      social->SetAutoLogAppEventsEnabled(analytics);
      social->SetAdvertiserTrackingEnabled(tracking);
      const std::vector<std::string> options = DataProcessingOptions(advertising);
      social->SetDataProcessingOptions(options);
      social->SetAudienceNetworkDataProcessingOptions(options);
    }
    if (AdService::Instance) AdService::Instance->SetConsent();
  }
};

InitFacebookSystem::InitFacebookSystem(Contexts& contexts, engine::Routines& routines)
    : ecs::ReactiveSystem<AppEntity>(contexts.app().CreateCollector(AppMatcher::InitializeServices().Added())),
      contexts_(contexts),
      routines_(routines) {}

void InitFacebookSystem::Initialize() { StartupGate::HoldInitialization(contexts_.app(), this); }

// With consent the list is empty but is still passed to the SDK, so both answers are set
// explicitly.
std::vector<std::string> InitFacebookSystem::DataProcessingOptions(bool advertisingConsent) {
  if (advertisingConsent) return {};
  return {"LDU"};
}

void InitFacebookSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  // The record is kept after completion, so a repeated InitializeServices cannot start the SDK
  // again or release the gate a second time.
  if (start_) return;  // started once per run
  ecs::GetLogger("InitFacebookSystem").Info("Initialize Facebook");
  AppContext& app = contexts_.app();
  auto start = std::make_shared<Start>();
  start->contexts = &contexts_;
  start->gateKey = this;
  // Consent is copied now and applied in Complete, so a change made while the SDK initialises does
  // not affect this start.
  start->advertising = AdvertisingConsent(app);
  start->analytics = AnalyticsConsent(app);
  const TrackingAuthorizationStatus status = app.hasTrackingAuthorizationStatus()
                                                 ? app.trackingAuthorizationStatus().Value
                                                 : TrackingAuthorizationStatus::NotRequired;
  // Just Restricted and Denied count as refusal; a missing status is read as NotRequired and
  // therefore allows tracking.
  start->tracking = status != TrackingAuthorizationStatus::Restricted && status != TrackingAuthorizationStatus::Denied;
  // This member is the lasting owner of the record. The callbacks below hold weak pointers, so
  // they find nothing once the system is destroyed.
  start_ = start;

  sdk::ISocialSdk* social = Sdks() ? Sdks()->social : nullptr;
  std::shared_ptr<ecs::MainThreadDispatcher> dispatcher =
      app.hasMainThreadDispatcher() ? app.mainThreadDispatcher().Value : nullptr;
  // The dispatcher is as necessary as the SDK: without it a completion from another thread could
  // not be brought to the main thread. Complete is then called directly, so the gate still opens.
  if (social == nullptr || dispatcher == nullptr) {
    ecs::GetLogger("InitFacebookSystem").Warn("The social SDK is not available; start-up goes on without it");
    start->Complete();
    return;
  }
  std::weak_ptr<Start> weak = start;
  std::weak_ptr<ecs::MainThreadDispatcher> weakDispatcher = dispatcher;
  // The callback may run on any thread, so it does no more than queue; the record is locked and
  // changed inside the queued function, on the main thread.
  social->Init([weak, weakDispatcher] {
    auto queue = weakDispatcher.lock();
    if (!queue) return;
    queue->Queue([weak] {
      if (auto s = weak.lock()) s->Complete();
    });
  });

  // The time-out, in real time so a slowed game clock does not stretch it.
  auto waited = std::make_shared<bool>(false);
  // The routine's function is called twice: the first call returns the wait, the second acts after
  // it. If the SDK completes after 3 s, the second call at 10 s sees done set and just ends. The
  // waited flag sits behind a pointer because a lambda's captured copies are read-only in its
  // body.
  timeoutId_ = routines_.start(engine::makeRoutine([weak, waited]() -> std::optional<std::any> {
    if (!*waited) {
      *waited = true;
      return std::any(engine::WaitSeconds{InitTimeoutSeconds, /*realtime=*/true});
    }
    if (auto s = weak.lock(); s && !s->done) {
      ecs::GetLogger("InitFacebookSystem")
          .Warnf("Facebook did not finish its initialisation within {} s; start-up goes on without waiting for it",
                 InitTimeoutSeconds);
      s->Complete();
    }
    return std::nullopt;
  }));
}

// --- after all services ----------------------------------------------------------------------

AddAdjustSessionCallbackParameterSystem::AddAdjustSessionCallbackParameterSystem(Contexts& contexts)
    : ecs::ReactiveSystem<AppEntity>(contexts.app().CreateCollector(AppMatcher::AllServicesInitialized().Added())) {}

void AddAdjustSessionCallbackParameterSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  // Ends the hold on the first packages that BuildConfig asked for through delayStartSeconds,
  // before its 10 s are over if the services are up sooner.
  if (sdk::IAttributionSdk* attribution = Sdks() ? Sdks()->attribution : nullptr) attribution->SendFirstPackages();
}

AddAdjustGameSwitchSessionCallbackParameterSystem::AddAdjustGameSwitchSessionCallbackParameterSystem(Contexts& contexts)
    : ecs::ReactiveSystem<AppEntity>(contexts.app().CreateCollector(
          {AppMatcher::AllServicesInitialized().Added(), AppMatcher::ActiveGame().AddedOrRemoved()})),
      app_(contexts.app()) {}

// Asks the app as a whole and not the entity, because an ActiveGame change need not arrive on the
// entity that carries the services flag. A game activated too early is dropped here, then picked
// up when AllServicesInitialized triggers the system, since ExecuteEntities reads the current
// state.
bool AddAdjustGameSwitchSessionCallbackParameterSystem::Filter(AppEntity*) { return app_.areAllServicesInitialized(); }

void AddAdjustGameSwitchSessionCallbackParameterSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  sdk::IAttributionSdk* attribution = Sdks() ? Sdks()->attribution : nullptr;
  if (attribution == nullptr) return;
  // Removed first in every case: going from game A to B leaves B alone, and leaving a game without
  // entering another leaves no old name behind.
  attribution->RemoveSessionCallbackParameter("game");
  AppEntity* active = app_.activeGameEntity();
  if (active != nullptr && active->hasGame()) attribution->AddSessionCallbackParameter("game", active->game().GameName);
}

GetAdjustAdIdSystem::GetAdjustAdIdSystem(Contexts& contexts, engine::Routines& routines)
    : ecs::ReactiveSystem<AppEntity>(contexts.app().CreateCollector(AppMatcher::AllServicesInitialized().Added())),
      app_(contexts.app()),
      routines_(routines) {}

void GetAdjustAdIdSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  // An id of 0 means no poll was started. A second trigger during a running poll is ignored, so
  // there are never two polls at once.
  if (pollId_ != 0 && routines_.running(pollId_)) return;
  AppContext* app = &app_;
  // The first attempt is made without a wait, and later ones follow at PollSeconds. The SDK is
  // looked up in each round, and an absent one is handled like an empty id: wait and try again.
  pollId_ = routines_.start(engine::makeRoutine([app]() -> std::optional<std::any> {
    sdk::IAttributionSdk* attribution = Sdks() ? Sdks()->attribution : nullptr;
    if (attribution != nullptr) {
      std::string id = attribution->GetAdid();
      if (!id.empty()) {
        app->ReplaceAdId(std::move(id));
        // Returning no value ends the routine, so AdId is replaced once per poll.
        return std::nullopt;
      }
    }
    return std::any(engine::WaitSeconds{PollSeconds, /*realtime=*/true});
  }));
}

void GetAdjustAdIdSystem::TearDown() {
  // The poll holds a plain pointer to the app context, so it has to be stopped before that context
  // goes away.
  if (pollId_ != 0) routines_.stop(pollId_);
  pollId_ = 0;
}

// --- small start-up systems ------------------------------------------------------------------

void InitAppStoreSystem::Initialize() {
  // The service keeps a reference to this engine's plug-ins, so the shared instance must not be
  // used after the engine is gone.
  AppStoreService::Instance = std::make_shared<AppStoreService>(engine_.plugins());
}

void RegisterAdjustTemplate(engine::Engine& engine) {
  // Has to be registered before InitAdjustSystem::Initialize instantiates this name; otherwise
  // that method logs a warning and goes on without the object.
  engine.resources().registerTemplate(InitAdjustSystem::TemplateName,
                                      [](engine::SceneObject& root) { root.markSurvivesSceneLoads(); });
}

// --- rows ------------------------------------------------------------------------------------

void SetSdkStartupRows(AppSystemsRows& rows) {
  using Env = AppSystemsEnvironment;
  using System = std::shared_ptr<ecs::ISystem>;
  // A row holds a factory, not a system: the object is made when the row is called with its
  // environment.
  rows.Set(AppRow::InitAdjustSystem,
           [](const Env& env) -> System { return std::make_shared<InitAdjustSystem>(env.contexts); });
  // Building this system already has an effect, as its constructor turns off the automatic start;
  // the row must be called early enough for that to count.
  rows.Set(AppRow::InitEngineAnalyticsSystem,
           [](const Env& env) -> System { return std::make_shared<InitEngineAnalyticsSystem>(env.contexts); });
  rows.Set(AppRow::InitFacebookSystem, [](const Env& env) -> System {
    return std::make_shared<InitFacebookSystem>(env.contexts, env.engine.routines());
  });
  rows.Set(AppRow::AddAdjustSessionCallbackParameterSystem, [](const Env& env) -> System {
    return std::make_shared<AddAdjustSessionCallbackParameterSystem>(env.contexts);
  });
  rows.Set(AppRow::AddAdjustGameSwitchSessionCallbackParameterSystem, [](const Env& env) -> System {
    return std::make_shared<AddAdjustGameSwitchSessionCallbackParameterSystem>(env.contexts);
  });
  rows.Set(AppRow::GetAdjustAdIdSystem, [](const Env& env) -> System {
    return std::make_shared<GetAdjustAdIdSystem>(env.contexts, env.engine.routines());
  });
}

void SetDeviceServiceRows(AppSystemsRows& rows) {
  using Env = AppSystemsEnvironment;
  using System = std::shared_ptr<ecs::ISystem>;
  // Static because the systems keep a reference to their store beyond this call. Both settings
  // systems share it, and its values last no longer than the process.
  static engine::MemorySettingsStore memory;  // for a run that keeps no settings
  auto store = [](const Env& env) -> engine::SettingsStore& {
    return env.services.settings ? *env.services.settings : memory;
  };
  // The row takes its own copy of the store lambda, since it is called after this function has
  // returned.
  rows.Set(AppRow::AppRatingUserDataSystem, [store](const Env& env) -> System {
    return std::make_shared<AppRatingUserDataSystem>(env.contexts.app(), store(env));
  });
  rows.Set(AppRow::VibrationUserDataSystem, [store](const Env& env) -> System {
    return std::make_shared<VibrationUserDataSystem>(env.contexts.app(), store(env));
  });
  rows.Set(AppRow::InitAppStoreSystem,
           [](const Env& env) -> System { return std::make_shared<InitAppStoreSystem>(env.engine); });
  rows.Set(AppRow::InitNativeUiSystem, [](const Env&) -> System { return std::make_shared<InitNativeUiSystem>(); });
  rows.Set(AppRow::TapticFeedbackSystem, [](const Env& env) -> System {
    return std::make_shared<TapticFeedbackSystem>(env.contexts, env.engine.plugins());
  });
}
