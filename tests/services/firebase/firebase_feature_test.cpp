// The analytics platform's start-up over the SDK sandboxes: remote values reaching each kind
// of configuration object, bad remote text, the pre-service gate, the order of the SDK calls,
// the dependency check's batching, the consent gate of the user id and properties, and links
// and messages reaching the app from a worker thread.
#include "services/firebase/firebase_feature.h"

#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/config/app_config_asset.h"
#include "frame/core/link_processors.h"
#include "frame/core/startup_gates.h"
#include "frame/facades/recording_tracker.h"
#include "frame/facades/test_log.h"
#include "frame/facades/tracking_service.h"
#include "game/puzzle/config/puzzle_config.h"
#include "meta/skins/skin_config.h"
#include "platform/ecs/dispatcher.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "platform/sdk/sdk_test_support.h"
#include "services/tracking/tracking_systems.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace firebase_test {
namespace {

using facade_test::FacadeLog;
using nlohmann::json;

// Frames from the start to the end of a fetch with the sandboxes' default answers: the check
// and the defaults on a worker (each reaches the app the next frame), then the fetch and the
// activation a frame each, with a frame to spare.
constexpr int kFetchFrames = 7;

// What the engine log and the named loggers wrote, in one list.
struct AllLogs {
  AllLogs() {
    id = engine::Log::addListener(
        [this](engine::LogLevel, std::string_view message) { engineLines.emplace_back(message); });
  }
  ~AllLogs() { engine::Log::removeListener(id); }
  std::vector<std::string> Lines() const {
    std::vector<std::string> out = engineLines;
    for (const auto& line : ecs.lines) out.push_back(line.message);
    return out;
  }
  bool Has(const std::string& text) const {
    for (const auto& line : Lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  FacadeLog ecs;
  std::vector<std::string> engineLines;
  engine::Log::ListenerId id = 0;
};

class FirebaseFeatureTest : public sdktest::SandboxFixture {
 protected:
  FirebaseFeatureTest() {
    Contexts::sharedInstance(std::make_unique<Contexts>());
    app().ReplaceMainThreadDispatcher(dispatcher);
    engine::DeviceInfo device;
    device.uniqueId = "device-123";
    device.systemMemoryMb = 2048;
    engine.device().setInfo(device);
    engine.resources().registerText(InitializeFirebaseRemoteConfigSystem::DefaultsResource,
                                    R"({"App.AdFreeSeconds": 40})");
    appConfig = std::make_shared<AppConfigAsset>();
    from_json(json{{"adFreeSeconds", 40}, {"useRemoteConfig", true}, {"gdprDeleteDataVersion", "v1"}}, *appConfig);
    levelConfig = std::make_shared<LevelConfigTemplate>();
    skinConfig = std::make_shared<SkinConfigTemplate>();
    config().ReplaceAppConfig(appConfig);
    config().ReplaceLevelConfig(levelConfig);
    config().ReplaceSkinConfig(skinConfig);
  }
  ~FirebaseFeatureTest() override {
    if (feature) feature->TearDown();
    feature.reset();
    sdk::Sdks::Use(nullptr);
    sandboxes.reset();
    Contexts::sharedInstance(nullptr);
  }

  Contexts& contexts() { return Contexts::sharedInstance(); }
  AppContext& app() { return contexts().app(); }
  ConfigContext& config() { return contexts().config(); }

  // A fetch source whose "config" parameter is `text`.
  std::filesystem::path Source(const std::string& text) {
    const auto path = dataDir / "remote.json";
    sdktest::WriteFile(path, json{{"config", text}}.dump());
    return path;
  }

  // Builds the feature over sandboxes answering as `script` says and initialises it.
  void Start(const std::string& script = "{}", std::filesystem::path source = {},
             FirebaseModulesStart modules = FirebaseModulesStart::OnInitializeServices) {
    Make(script, false, std::move(source));
    sandboxes->MakeCurrent();
    feature = std::make_shared<FirebaseFeature>(contexts(), engine, modules);
    feature->Initialize();
  }
  // Frames of the app: the SDK answers due, the main-thread queue, then the feature.
  void Run(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      sandboxes->BeginFrame(1.0 / 60.0);
      dispatcher->Run();
      feature->Execute();
      feature->Cleanup();
    }
  }
  bool HoldsPreServices() const {
    return Contexts::sharedInstance().app().GetGroup(AppMatcher::PendingPreInitialization()).count() > 0;
  }
  bool HoldsServices() const {
    return Contexts::sharedInstance().app().GetGroup(AppMatcher::PendingInitialization()).count() > 0;
  }
  // The names of a stream's recorded calls and callbacks, in order.
  std::vector<std::string> Calls(std::string_view stream, std::string_view kind = "call") const {
    std::vector<std::string> out;
    for (const auto& line : sandboxes->recorder().Lines(stream))
      if (line["kind"] == kind) out.push_back(line["name"].get<std::string>());
    return out;
  }
  // The analytics calls with their first parameter: "SetUserId(device-123)", ...
  std::vector<std::string> AnalyticsCalls() const {
    std::vector<std::string> out;
    for (const auto& line : sandboxes->recorder().Lines(sdk::streams::kFirebaseAnalytics)) {
      std::string text = line["name"].get<std::string>();
      if (line.contains("params") && !line["params"].empty()) text += "(" + line["params"][0]["value"].dump() + ")";
      out.push_back(text);
    }
    return out;
  }

  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  engine::Engine engine{engine::EngineOptions{clock}};
  std::shared_ptr<ecs::MainThreadDispatcher> dispatcher = std::make_shared<ecs::MainThreadDispatcher>();
  std::shared_ptr<AppConfigAsset> appConfig;
  std::shared_ptr<LevelConfigTemplate> levelConfig;
  std::shared_ptr<SkinConfigTemplate> skinConfig;
  std::shared_ptr<FirebaseFeature> feature;
};

// --- remote values into the configuration objects ----------------------------------------------

struct RemoteCase {
  const char* name;
  const char* key;
  json value;
  std::optional<std::string> expected;  // none: the setting keeps its value, with its error
  const char* field;
};

void PrintTo(const RemoteCase& c, std::ostream* os) { *os << c.name; }

class RemoteTableTest : public FirebaseFeatureTest, public ::testing::WithParamInterface<RemoteCase> {
 protected:
  std::string Setting(const std::string& key) const {
    if (key == "App.AdFreeSeconds") return std::to_string(appConfig->AdFreeSeconds());
    if (key == "App.GdprDeleteDataVersion") return appConfig->GdprDeleteDataVersion().value_or("(null)");
    if (key == "Level.RatePopupLevelStart") return std::to_string(levelConfig->RatePopupLevelStart());
    if (key == "Skin.ChestLevelInterval") return std::to_string(skinConfig->ChestLevelInterval());
    return "(unknown key)";
  }
};

TEST_P(RemoteTableTest, AFetchedValueReachesItsSettingOrKeepsIt) {
  const RemoteCase& c = GetParam();
  const std::string before = Setting(c.key);
  AllLogs logs;
  Start("{}", Source(json{{c.key, c.value}}.dump()));
  Run(kFetchFrames);
  ASSERT_FALSE(HoldsPreServices()) << "the fetch has ended";
  EXPECT_EQ(Setting(c.key), c.expected.value_or(before));
  const std::string error =
      std::string(c.field) +
      " could not be loaded from Firebase. Did you update RemoteConfig in the Firebase dashboard?";
  EXPECT_EQ(logs.Has(error), !c.expected.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Values, RemoteTableTest,
    ::testing::Values(
        RemoteCase{"AppInteger", "App.AdFreeSeconds", 30, "30", "adFreeSeconds"},
        RemoteCase{"AppFraction", "App.AdFreeSeconds", 2.5, std::nullopt, "adFreeSeconds"},
        RemoteCase{"AppText", "App.AdFreeSeconds", "30", std::nullopt, "adFreeSeconds"},
        RemoteCase{"AppLow32Bits", "App.AdFreeSeconds", 4294967341LL, "45", "adFreeSeconds"},
        RemoteCase{"AppNull", "App.AdFreeSeconds", nullptr, std::nullopt, "adFreeSeconds"},
        // Beyond 64 bits a whole number is no integer: it does not wrap into the setting.
        RemoteCase{"AppBeyond64Bits", "App.AdFreeSeconds", json::parse("18446744073709551661"), std::nullopt,
                   "adFreeSeconds"},
        RemoteCase{"TextSet", "App.GdprDeleteDataVersion", "v2", "v2", "gdprDeleteDataVersion"},
        RemoteCase{"TextNull", "App.GdprDeleteDataVersion", nullptr, "(null)", "gdprDeleteDataVersion"},
        RemoteCase{"TextNumber", "App.GdprDeleteDataVersion", 7, std::nullopt, "gdprDeleteDataVersion"},
        RemoteCase{"LevelInteger", "Level.RatePopupLevelStart", 9, "9", "ratePopupLevelStart"},
        RemoteCase{"LevelLow32Bits", "Level.RatePopupLevelStart", 4294967341LL, "45", "ratePopupLevelStart"},
        RemoteCase{"LevelNull", "Level.RatePopupLevelStart", nullptr, std::nullopt, "ratePopupLevelStart"},
        RemoteCase{"SkinInteger", "Skin.ChestLevelInterval", 12, "12", "chestLevelInterval"},
        RemoteCase{"SkinFraction", "Skin.ChestLevelInterval", 0.5, std::nullopt, "chestLevelInterval"},
        RemoteCase{"SkinLow32Bits", "Skin.ChestLevelInterval", 4294967341LL, "45", "chestLevelInterval"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// --- bad remote text ---------------------------------------------------------------------------

struct BadTextCase {
  const char* name;
  std::string text;
  bool replacedWithNoMap;  // else RemoteConfig stays as it was
};

void PrintTo(const BadTextCase& c, std::ostream* os) { *os << c.name; }

class BadRemoteTextTest : public FirebaseFeatureTest, public ::testing::WithParamInterface<BadTextCase> {};

TEST_P(BadRemoteTextTest, NeitherStopsStartUpNorTakesAValue) {
  // A value held from an earlier run is in force first.
  const auto earlier = std::make_shared<const json>(json{{"App.AdFreeSeconds", 25}});
  config().ReplaceRemoteConfig(earlier);
  AllLogs logs;
  Start("{}", Source(GetParam().text));
  Run(kFetchFrames);
  EXPECT_FALSE(HoldsPreServices()) << "the gate opens whatever the text";
  ASSERT_TRUE(config().hasRemoteConfig());
  if (GetParam().replacedWithNoMap) {
    EXPECT_EQ(config().remoteConfig().Value, nullptr);
  } else {
    EXPECT_EQ(config().remoteConfig().Value, earlier);
  }
  EXPECT_EQ(appConfig->AdFreeSeconds(), 25) << "the earlier value was read at registration and stays";
  EXPECT_TRUE(logs.Has("Firebase Remote Config initialized (Fetched: True)"));
}

INSTANTIATE_TEST_SUITE_P(Texts, BadRemoteTextTest,
                         ::testing::Values(BadTextCase{"NotJson", "{\"App.AdFreeSeconds\": ", true},
                                           BadTextCase{"TooDeep", std::string(200, '[') + std::string(200, ']'), true},
                                           BadTextCase{"TooLarge",
                                                       "{\"App.AdFreeSeconds\": 30, \"pad\": \"" +
                                                           std::string(FirebaseRemoteConfigService::MaxTextBytes, 'x') +
                                                           "\"}",
                                                       true},
                                           BadTextCase{"Array", "[1, 2]", false}, BadTextCase{"Number", "42", false},
                                           BadTextCase{"Text", "\"x\"", false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(RemoteConfigParse, NumbersKeepTheirKinds) {
  const RemoteConfigParse parsed =
      FirebaseRemoteConfigService::Parse(R"({"i": 7, "d": 7.0, "e": 1e3, "n": -9223372036854775808, "s": "t"})");
  ASSERT_EQ(parsed.kind, RemoteConfigParse::Kind::Object);
  const json& v = *parsed.values;
  EXPECT_TRUE(v["i"].is_number_integer());
  EXPECT_TRUE(v["d"].is_number_float());
  EXPECT_TRUE(v["e"].is_number_float());
  EXPECT_EQ(v["n"].get<std::int64_t>(), INT64_MIN);
  EXPECT_TRUE(v["s"].is_string());
  EXPECT_EQ(FirebaseRemoteConfigService::Parse(std::string(31, '[') + std::string(31, ']')).kind,
            RemoteConfigParse::Kind::NotObject)
      << "nesting within the bound parses";
}

// --- the gate and the order of the SDK calls -------------------------------------------------------

struct GateCase {
  const char* name;
  std::string script;
  bool useRemoteConfig;
  bool withSource;
  std::vector<std::string> remoteCalls;  // Remote Config calls after the start's read
  const char* finalLog;
};

void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

class GateTest : public FirebaseFeatureTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(GateTest, TheGateIsHeldUntilFirebaseAnswersThenReleased) {
  const GateCase& c = GetParam();
  from_json(json{{"useRemoteConfig", c.useRemoteConfig}}, *appConfig);
  AllLogs logs;
  Start(c.script, c.withSource ? Source(R"({"App.AdFreeSeconds": 30})") : std::filesystem::path{});
  EXPECT_TRUE(HoldsPreServices()) << "held from Initialize";
  Run(kFetchFrames);
  EXPECT_FALSE(HoldsPreServices());
  std::vector<std::string> calls = Calls(sdk::streams::kFirebase);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "GetValueString") << "the value held from earlier runs is read before any check";
  calls.erase(calls.begin());
  EXPECT_EQ(calls, c.remoteCalls);
  EXPECT_TRUE(logs.Has(c.finalLog)) << c.finalLog;
  EXPECT_TRUE(logs.Has("Initialize Firebase Remote Config"));
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, GateTest,
    ::testing::Values(GateCase{"Fetched",
                               "{}",
                               true,
                               true,
                               {"CheckAndFixDependenciesAsync", "DefaultInstance", "SetDefaultsAsync", "FetchAsync",
                                "ActivateAsync", "GetValueString"},
                               "Firebase Remote Config initialized (Fetched: True)"},
                      GateCase{"DependenciesMissing",
                               R"({"firebase": {"dependencies": {"status": "UnavailableMissingDependency"}}})",
                               true,
                               true,
                               {"CheckAndFixDependenciesAsync"},
                               "Could not initialize Firebase Remote Config due to failed Firebase initialization"},
                      GateCase{"RemoteConfigOff",
                               "{}",
                               false,
                               true,
                               {"CheckAndFixDependenciesAsync", "DefaultInstance"},
                               "Firebase Remote Config initialized (Fetched: False)"},
                      GateCase{"FetchFailed",
                               R"({"firebase": {"fetch": {"result": "failed", "error": "offline"}}})",
                               true,
                               true,
                               {"CheckAndFixDependenciesAsync", "DefaultInstance", "SetDefaultsAsync", "FetchAsync"},
                               "Could not fetch remote config: offline"},
                      GateCase{"ActivationRefused",
                               R"({"firebase": {"activate": {"result": false}}})",
                               true,
                               true,
                               {"CheckAndFixDependenciesAsync", "DefaultInstance", "SetDefaultsAsync", "FetchAsync",
                                "ActivateAsync", "GetValueString"},
                               "Fetched remote config: False"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(FirebaseFeatureTest, WithRemoteConfigOffNoObjectIsRegisteredButTheEarlierValueIsRead) {
  from_json(json{{"useRemoteConfig", false}}, *appConfig);
  Make("{}", false, Source(R"({"App.AdFreeSeconds": 30})"));
  // Held from an earlier run: read at start, before the check.
  sandboxes->remoteConfig().SetDefaultsAsync({{"config", R"({"App.AdFreeSeconds": 31})"}}, nullptr);
  sandboxes->MakeCurrent();
  feature = std::make_shared<FirebaseFeature>(contexts(), engine);
  feature->Initialize();
  ASSERT_TRUE(config().hasRemoteConfig());
  EXPECT_EQ((*config().remoteConfig().Value)["App.AdFreeSeconds"], 31);
  Run(kFetchFrames);
  EXPECT_EQ(config().GetGroup(ConfigMatcher::IRemoteConfig()).count(), 0);
  EXPECT_EQ(appConfig->AdFreeSeconds(), 40);
}

TEST_F(FirebaseFeatureTest, AConfigurationMadeLaterIsRegisteredAndUpdatedAtOnce) {
  Start("{}", Source(R"({"Level.RatePopupLevelStart": 9})"));
  Run(kFetchFrames);
  config().RemoveLevelConfig();
  auto later = std::make_shared<LevelConfigTemplate>();
  AllLogs logs;
  config().ReplaceLevelConfig(later);
  EXPECT_EQ(later->RatePopupLevelStart(), 9);
  EXPECT_TRUE(logs.Has("Found remote config: Entity_")) << "the registration is logged";
  for (const auto& line : logs.Lines()) {
    if (line.find("Found remote config") != std::string::npos) {
      EXPECT_EQ(line.find("9"), std::string::npos) << "no value is logged: " << line;
    }
  }
}

// --- the dependency check ----------------------------------------------------------------------------

TEST_F(FirebaseFeatureTest, RequestsWhileACheckRunsShareItAndLaterOnesAreAnsweredAtOnce) {
  Start(R"({"firebase": {"dependencies": {"status": "Available", "answer": "frames", "frames": 3}}})");
  std::vector<std::string> answers;
  RequestFirebase(app(), [&](bool ok) { answers.push_back(std::string("a:") + (ok ? "1" : "0")); });
  RequestFirebase(app(), [&](bool ok) { answers.push_back(std::string("b:") + (ok ? "1" : "0")); });
  Run(1);  // the start's request and a, b: one check
  RequestFirebase(app(), [&](bool ok) { answers.push_back(std::string("c:") + (ok ? "1" : "0")); });
  Run(1);  // c joins the check that runs
  EXPECT_TRUE(answers.empty());
  Run(3);
  EXPECT_EQ(answers, (std::vector<std::string>{"a:1", "b:1", "c:1"}));
  EXPECT_EQ(Calls(sdk::streams::kFirebase).size() > 0, true);
  int checks = 0;
  for (const auto& name : Calls(sdk::streams::kFirebase)) checks += name == "CheckAndFixDependenciesAsync";
  EXPECT_EQ(checks, 1);
  FacadeLog log;
  RequestFirebase(app(), [&](bool ok) { answers.push_back(std::string("d:") + (ok ? "1" : "0")); });
  Run(1);
  EXPECT_EQ(answers.back(), "d:1");
  EXPECT_EQ(log.Of("InitializeFirebaseSystem"), std::vector<std::string>{"Firebase already initialized, skipping"});
  EXPECT_EQ(app().GetGroup(AppMatcher::InitializeFirebase()).count(), 0) << "answered requests are destroyed";
}

TEST_F(FirebaseFeatureTest, AFailedCheckAnswersFalseAndTheNextRequestChecksAgain) {
  Start(R"({"firebase": {"dependencies": [{"status": "UnavailableUpdating"}, {"status": "Available"}]}})");
  FacadeLog log;
  Run(2);
  EXPECT_EQ(log.Of("InitializeFirebaseSystem"),
            (std::vector<std::string>{"Initialize Firebase",
                                      "Could not resolve all Firebase dependencies: UnavailableUpdating"}));
  std::optional<bool> answer;
  RequestFirebase(app(), [&](bool ok) { answer = ok; });
  Run(2);
  EXPECT_EQ(answer, true);
}

// --- modules and user properties: consent ------------------------------------------------------------

struct ConsentCase {
  const char* name;
  std::optional<GdprStatus> analytics;
  std::vector<std::string> calls;
};

void PrintTo(const ConsentCase& c, std::ostream* os) { *os << c.name; }

class ModulesConsentTest : public FirebaseFeatureTest, public ::testing::WithParamInterface<ConsentCase> {};

TEST_P(ModulesConsentTest, CollectionAndIdentifiersFollowAnalyticsConsent) {
  if (GetParam().analytics) app().ReplaceGdprAnalytics(*GetParam().analytics);
  Start();
  Run(3);
  EXPECT_TRUE(HoldsServices()) << "the service gate waits for the consent stage";
  app().doInitializeServices(true);
  Run(2);
  EXPECT_FALSE(HoldsServices());
  app().ReplaceAdId("ad-42");
  app().areAllServicesInitialized(true);
  Run(1);
  EXPECT_EQ(AnalyticsCalls(), GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(
    Consent, ModulesConsentTest,
    ::testing::Values(ConsentCase{"NotAsked",
                                  std::nullopt,
                                  {"SetAnalyticsCollectionEnabled(true)", "SetUserId(\"device-123\")",
                                   "device_ram(\"2048\")", "ad_id(\"ad-42\")", "noads(\"false\")"}},
                      ConsentCase{"Accepted",
                                  GdprStatus::OptIn,
                                  {"SetAnalyticsCollectionEnabled(true)", "SetUserId(\"device-123\")",
                                   "device_ram(\"2048\")", "ad_id(\"ad-42\")", "noads(\"false\")"}},
                      ConsentCase{
                          "Refused",
                          GdprStatus::OptOut,
                          {"SetAnalyticsCollectionEnabled(false)", "device_ram(\"2048\")", "noads(\"false\")"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(FirebaseFeatureTest, NoAdsFollowsEveryChangeOnceTheServicesAreUp) {
  app().ReplaceGdprAnalytics(GdprStatus::OptOut);  // keeps the modules' calls out of the way
  Start();
  Run(3);
  app().areAdsDisabled(true);
  Run(1);
  EXPECT_TRUE(AnalyticsCalls().empty()) << "not before all services are up";
  app().areAllServicesInitialized(true);
  Run(1);
  app().areAdsDisabled(false);
  Run(1);
  EXPECT_EQ(AnalyticsCalls(), (std::vector<std::string>{"noads(\"true\")", "noads(\"false\")"}));
}

TEST_F(FirebaseFeatureTest, WithoutAConsentStageTheModulesStartOnceThePreServiceGateHasOpened) {
  Start("{}", Source(R"({"App.AdFreeSeconds": 30})"), FirebaseModulesStart::OnAllPreServicesInitialized);
  AllPreServicesInitializedSystem gate(contexts());
  gate.Initialize();
  for (int i = 0; i < kFetchFrames + 2; ++i) {
    EXPECT_TRUE(HoldsServices() || app().areAllPreServicesInitialized()) << "frame " << i;
    Run(1);
    gate.Execute();
  }
  EXPECT_TRUE(app().areAllPreServicesInitialized());
  EXPECT_FALSE(HoldsServices());
  const auto calls = AnalyticsCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "SetAnalyticsCollectionEnabled(true)");
}

// --- links and messages --------------------------------------------------------------------------------

// Records what it was given; takes links with a "level".
struct RecordingProcessor final : AbstractDynamicLinkProcessor {
  static inline std::vector<std::string>* journal = nullptr;
  std::vector<std::string> RequiredKeys() const override { return {"level"}; }
  void Execute(Contexts&) override { journal->push_back("P:" + Data().at("level")); }
};

TEST_F(FirebaseFeatureTest, ALinkFromAWorkerIsTrackedAndProcessedInOneFrame) {
  auto links = std::make_shared<DynamicLinkSystems>();
  app().ReplaceDynamicLinkSystems(links);
  std::vector<std::string> journal;
  RecordingProcessor::journal = &journal;
  links->Add(std::make_shared<TrackDynamicLinkSystem>(contexts()));
  auto registration = AppendDynamicLinkProcessor<RecordingProcessor>(contexts());
  engine::Device device;
  auto tracker = std::make_shared<facade_test::RecordingTracker>("T", journal);
  TrackingService::Instance =
      std::make_shared<TrackingService>(contexts(), std::vector<std::shared_ptr<ITracker>>{tracker}, device);
  TrackingService::Instance->SetGdprConsent(true);
  Start();
  Run(2);
  sandboxes->messaging().InjectDynamicLink("twinspot://open?level=12&id=abc");
  EXPECT_FALSE(app().hasDynamicLink()) << "nothing is heard before GameReady";
  app().isGameReady(true);
  Run(1);  // the listener joins
  Run(1);  // the link arrives from a worker and is queued
  ASSERT_TRUE(app().hasDynamicLink());
  EXPECT_EQ(app().dynamicLink().Value, "twinspot://open?level=12&id=abc");
  links->Execute();
  EXPECT_EQ(journal, (std::vector<std::string>{"T:TrackDeeplinkOpen(abc)", "P:12"}));
  EXPECT_FALSE(app().hasDynamicLink()) << "the processor consumed it";
  registration->TearDown();
  TrackingService::Instance.reset();
}

TEST_F(FirebaseFeatureTest, MessagesAndTokensArriveThroughTheQueue) {
  Start();
  Run(2);
  app().isGameReady(true);
  Run(1);
  sandboxes->messaging().InjectMessage(sdk::MessagingMessage{"m-1", {{"id", "7"}}});
  Run(2);
  ASSERT_TRUE(app().hasFirebaseMessagingMessage());
  EXPECT_EQ(app().firebaseMessagingMessage().Value->MessageId, "m-1");
  EXPECT_EQ(app().firebaseMessagingMessage().Value->Data.at("id"), "7");
  ASSERT_TRUE(app().hasFirebaseMessagingToken());
  EXPECT_EQ(app().firebaseMessagingToken().Value, "sandbox-messaging-token");
  const auto calls = Calls(sdk::streams::kFirebase);
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SetTokenRegistrationOnInitEnabled"), calls.end());
}

}  // namespace
}  // namespace firebase_test
