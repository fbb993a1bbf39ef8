// The SDK start-ups over recording SDK doubles: gates, consent per SDK, the data-processing
// options, the social SDK's completion and its time-out, the session parameter, the ad-id
// poll, and the deployment secrets.
#include "services/misc/sdk_startup.h"

#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/config/service_config_asset.h"
#include "frame/facades/test_log.h"
#include "platform/ecs/dispatcher.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/sdk/sandboxes.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Starts the SDK systems over doubles that write each call as text into one journal, so tests can
// compare the order of calls across SDKs. Initialize places a hold per system, the services flag
// lets Execute start the SDKs, and each hold goes once its SDK is up or given up on. The social
// double only keeps its completion, so a test decides when, and on which thread, it runs. Time
// moves only through a manual clock, and work queued for the main thread waits until the
// dispatcher runs.
std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ",") + item;
  return out;
}

// Shared by the three doubles, so its order is the order of calls between SDKs and not just within
// one.
struct Journal {
  std::vector<std::string> calls;
  void Note(std::string call) { calls.push_back(std::move(call)); }
};

// Stands in for the attribution SDK; the journal is held by reference and must outlive it.
class FakeAttribution final : public sdk::IAttributionSdk {
 public:
  explicit FakeAttribution(Journal& journal) : journal_(journal) {}
  void SetEnabled(bool enabled) override { journal_.Note(fmt::format("adjust.SetEnabled({})", enabled)); }
  void DisableThirdPartySharing() override { journal_.Note("adjust.DisableThirdPartySharing"); }
  void Start(const sdk::AttributionConfig& config) override {
    // The copy lets a test examine the configuration later and call its log delegate as the SDK
    // would.
    started = config;
    journal_.Note("adjust.Start");
  }
  void SendFirstPackages() override { journal_.Note("adjust.SendFirstPackages"); }
  void AddSessionCallbackParameter(const std::string& key, const std::string& value) override {
    journal_.Note("adjust.Add(" + key + "=" + value + ")");
  }
  void RemoveSessionCallbackParameter(const std::string& key) override { journal_.Note("adjust.Remove(" + key + ")"); }
  // Counts the reads and answers with an empty string for the first emptyReads of them. With 3,
  // reads one to three are empty and the fourth returns the id.
  std::string GetAdid() override {
    ++adidReads;
    return adidReads > emptyReads ? "adid-42" : "";
  }
  void TrackEvent(const sdk::AttributionEvent&) override {}

  std::optional<sdk::AttributionConfig> started;
  int adidReads = 0;
  int emptyReads = 3;

 private:
  Journal& journal_;
};

// Stands in for the social SDK. Settings are written to the journal, while app events and
// activation leave no trace and so do not disturb the expected lists.
class FakeSocial final : public sdk::ISocialSdk {
 public:
  explicit FakeSocial(Journal& journal) : journal_(journal) {}
  // Does not call the completion, which keeps the start-up pending until a test runs it. A further
  // Init replaces the kept one.
  void Init(std::function<void()> onInitComplete) override {
    journal_.Note("facebook.Init");
    completion = std::move(onInitComplete);
  }
  // Stays false even after the completion has run, so the double itself never reports that it is
  // up.
  bool IsInitialized() override { return false; }
  void SetAdvertiserIdCollectionEnabled(bool v) override { journal_.Note(fmt::format("facebook.AdvertiserId({})", v)); }
  void SetAutoLogAppEventsEnabled(bool v) override { journal_.Note(fmt::format("facebook.AutoLog({})", v)); }
  void SetAdvertiserTrackingEnabled(bool v) override { journal_.Note(fmt::format("facebook.Tracking({})", v)); }
  void SetDataProcessingOptions(const std::vector<std::string>& o) override {
    // The brackets tell a call with no options, written as [], from no call at all.
    journal_.Note("facebook.DataProcessing[" + Join(o) + "]");
  }
  void SetAudienceNetworkDataProcessingOptions(const std::vector<std::string>& o) override {
    journal_.Note("audience.DataProcessing[" + Join(o) + "]");
  }
  void ActivateApp() override {}
  void LogAppEvent(const std::string&, std::optional<float>,
                   const std::optional<std::vector<sdk::SocialParameter>>&) override {}

  std::function<void()> completion;

 private:
  Journal& journal_;
};

// Writes only the start-up switches to the journal; the event methods return a default result and
// record nothing.
class FakeEngineAnalytics final : public sdk::IEngineAnalytics {
 public:
  explicit FakeEngineAnalytics(Journal& journal) : journal_(journal) {}
  void SetInitializeOnStartup(bool v) override { journal_.Note(fmt::format("engine.InitializeOnStartup({})", v)); }
  void ResumeInitialization() override { journal_.Note("engine.Resume"); }
  void SetEnabled(bool v) override { journal_.Note(fmt::format("engine.Enabled({})", v)); }
  void SetDeviceStatsEnabled(bool v) override { journal_.Note(fmt::format("engine.DeviceStats({})", v)); }
  void SetLimitUserTracking(bool v) override { journal_.Note(fmt::format("engine.LimitUserTracking({})", v)); }
  void SetPerformanceReportingEnabled(bool v) override { journal_.Note(fmt::format("engine.Performance({})", v)); }
  sdk::AnalyticsResult CustomEvent(const std::string&, const std::optional<sdk::AnalyticsData>&) override { return {}; }
  sdk::AnalyticsResult LevelStart(int, const sdk::AnalyticsData&) override { return {}; }
  sdk::AnalyticsResult LevelComplete(int, const sdk::AnalyticsData&) override { return {}; }
  sdk::AnalyticsResult LevelQuit(int, const sdk::AnalyticsData&) override { return {}; }
  sdk::AnalyticsResult LevelFail(int, const sdk::AnalyticsData&) override { return {}; }
  sdk::AnalyticsResult LevelSkip(int, const sdk::AnalyticsData&) override { return {}; }

 private:
  Journal& journal_;
};

// Fills the asset through its JSON reader, under the field names the configuration file uses. The
// token can be varied, while the secret id 7 and log level 4 are fixed and expected by tests
// below.
std::shared_ptr<ServiceConfigAsset> ServiceConfig(const std::string& token = "cfg-token") {
  auto asset = std::make_shared<ServiceConfigAsset>();
  from_json(nlohmann::json{{"adjustAppToken", token}, {"adjustSecretId", 7}, {"adjustLogLevel", 4}}, *asset);
  return asset;
}

class SdkStartupTest : public ::testing::Test {
 protected:
  SdkStartupTest() {
    // Drops whatever an earlier test left in the shared instance; the systems here are given the
    // fixture's own contexts instead.
    Contexts::sharedInstance(nullptr);
    sdks.attribution = &attribution;
    sdks.social = &social;
    sdks.engineAnalytics = &engineAnalytics;
    // Registers a pointer to a member of this fixture, which is why the destructor has to take it
    // back.
    sdk::Sdks::Use(&sdks);
    contexts.app().ReplaceMainThreadDispatcher(dispatcher);
    contexts.config().ReplaceServiceConfig(ServiceConfig());
  }
  ~SdkStartupTest() override {
    systems.clear();
    sdk::Sdks::Use(nullptr);
  }

  // The three start-ups, built and initialised in list order.
  void Build() {
    // Calling Build again replaces the three systems, which the consent test uses to get a new
    // start-up per case.
    adjust = std::make_shared<InitAdjustSystem>(contexts);
    engineSystem = std::make_shared<InitEngineAnalyticsSystem>(contexts);
    facebook = std::make_shared<InitFacebookSystem>(contexts, engine.routines());
    adjust->Initialize();
    engineSystem->Initialize();
    facebook->Initialize();
    systems = {adjust, engineSystem, facebook};
  }
  // Moves neither the clock nor the dispatcher's queue, so what changes here happened within the
  // same frame.
  void Execute() {
    for (auto& s : systems) s->Execute();
  }
  // Each system registers its hold under its own address, so the pointer says whose hold is meant.
  bool Holds(const void* key) { return ContextsExtensions::GetEntityWithPendingInitialization(contexts.app(), key); }
  // A frame of the engine, seconds after the last (routines, then the dispatcher's queue).
  void Frame(double seconds) {
    // The clock moves first so that routines see the elapsed time, and the dispatcher runs last so
    // that work they queue is done in the same frame.
    clock->advance(seconds);
    engine.frame();
    dispatcher->Run();
  }
  // Joining means the completion has returned before the test goes on; what is still open
  // afterwards is waiting in the dispatcher's queue.
  void CompleteSocialFromAWorker() {
    std::thread worker(social.completion);
    worker.join();
  }

  // Declared before the doubles because they keep a reference to it; likewise the clock comes
  // before the engine that is built with it.
  Journal journal;
  FakeAttribution attribution{journal};
  FakeSocial social{journal};
  FakeEngineAnalytics engineAnalytics{journal};
  sdk::Sdks sdks;
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  engine::Engine engine{engine::EngineOptions{clock}};
  Contexts contexts;
  std::shared_ptr<ecs::MainThreadDispatcher> dispatcher = std::make_shared<ecs::MainThreadDispatcher>();
  std::shared_ptr<InitAdjustSystem> adjust;
  std::shared_ptr<InitEngineAnalyticsSystem> engineSystem;
  std::shared_ptr<InitFacebookSystem> facebook;
  std::vector<std::shared_ptr<ecs::IExecuteSystem>> systems;
};

TEST_F(SdkStartupTest, EachStartUpHoldsTheGateUntilItsSdkIsUpAndNothingStartsBeforeTheConsentStage) {
  Build();
  // Initialize makes just this one SDK call, which keeps the engine's analytics from starting by
  // itself before consent is known.
  EXPECT_EQ(journal.calls, std::vector<std::string>{"engine.InitializeOnStartup(false)"});
  EXPECT_TRUE(Holds(adjust.get()) && Holds(engineSystem.get()) && Holds(facebook.get()));
  Execute();
  EXPECT_EQ(journal.calls.size(), 1u) << "nothing starts before InitializeServices";

  contexts.app().doInitializeServices(true);
  Execute();
  EXPECT_FALSE(Holds(adjust.get())) << "the attribution gate opens in the same frame";
  EXPECT_FALSE(Holds(engineSystem.get()));
  EXPECT_TRUE(Holds(facebook.get())) << "the social gate waits for its completion";

  // Coming from another thread, the completion may not open the gate directly. The hold is checked
  // before and after the dispatcher runs to prove that the change waits for it.
  CompleteSocialFromAWorker();
  EXPECT_TRUE(Holds(facebook.get())) << "the completion is queued for the main thread";
  dispatcher->Run();
  EXPECT_FALSE(Holds(facebook.get()));
}

TEST_F(SdkStartupTest, ConsentReachesEachSdkAsTakenAtTheStart) {
  struct Case {
    // The three answers vary independently, so each expected list shows which answer drives which
    // call.
    GdprStatus analytics, advertising;
    TrackingAuthorizationStatus tracking;
    std::vector<std::string> expected;
  };
  // Analytics consent drives the enabled switches, the advertiser id and automatic logging; when
  // refused, adjust still starts but disabled, and the engine is not resumed. An advertising
  // opt-out stops third-party sharing before adjust.Start and sends LDU to both data-processing
  // calls. The tracking status decides only facebook.Tracking, which is true for NotRequired and
  // Authorized and false for Denied and Restricted.
  const std::vector<Case> cases = {
      {GdprStatus::NotAffected,
       GdprStatus::NotAffected,
       TrackingAuthorizationStatus::NotRequired,
       {"engine.InitializeOnStartup(false)", "adjust.SetEnabled(true)", "adjust.Start", "engine.Resume",
        "engine.Enabled(true)", "engine.DeviceStats(true)", "engine.LimitUserTracking(false)",
        "engine.Performance(true)", "facebook.Init", "facebook.AdvertiserId(true)", "facebook.AutoLog(true)",
        "facebook.Tracking(true)", "facebook.DataProcessing[]", "audience.DataProcessing[]"}},
      {GdprStatus::OptOut,
       GdprStatus::OptIn,
       TrackingAuthorizationStatus::Authorized,
       {"engine.InitializeOnStartup(false)", "adjust.SetEnabled(false)", "adjust.Start", "engine.Enabled(false)",
        "engine.DeviceStats(false)", "engine.LimitUserTracking(true)", "engine.Performance(false)", "facebook.Init",
        "facebook.AdvertiserId(false)", "facebook.AutoLog(false)", "facebook.Tracking(true)",
        "facebook.DataProcessing[]", "audience.DataProcessing[]"}},
      {GdprStatus::OptIn,
       GdprStatus::OptOut,
       TrackingAuthorizationStatus::Denied,
       {"engine.InitializeOnStartup(false)", "adjust.SetEnabled(true)", "adjust.DisableThirdPartySharing",
        "adjust.Start", "engine.Resume", "engine.Enabled(true)", "engine.DeviceStats(true)",
        "engine.LimitUserTracking(false)", "engine.Performance(true)", "facebook.Init", "facebook.AdvertiserId(true)",
        "facebook.AutoLog(true)", "facebook.Tracking(false)", "facebook.DataProcessing[LDU]",
        "audience.DataProcessing[LDU]"}},
      {GdprStatus::OptIn,
       GdprStatus::OptIn,
       TrackingAuthorizationStatus::Restricted,
       {"engine.InitializeOnStartup(false)", "adjust.SetEnabled(true)", "adjust.Start", "engine.Resume",
        "engine.Enabled(true)", "engine.DeviceStats(true)", "engine.LimitUserTracking(false)",
        "engine.Performance(true)", "facebook.Init", "facebook.AdvertiserId(true)", "facebook.AutoLog(true)",
        "facebook.Tracking(false)", "facebook.DataProcessing[]", "audience.DataProcessing[]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.analytics) << "/" << static_cast<int>(c.advertising) << "/"
                                      << static_cast<int>(c.tracking));
    // Has to come before Build, since Initialize already writes the first expected entry.
    journal.calls.clear();
    contexts.app().ReplaceGdprAnalytics(c.analytics);
    contexts.app().ReplaceGdprAdvertising(c.advertising);
    contexts.app().ReplaceTrackingAuthorizationStatus(c.tracking);
    Build();
    contexts.app().doInitializeServices(true);
    Execute();
    // The settings follow facebook.Init only when the completion runs; without this call the last
    // five entries would be missing.
    social.completion();  // on the main thread: runs at once
    EXPECT_EQ(journal.calls, c.expected);
    // Takes the flag back so that the next case is again built before the consent stage.
    contexts.app().doInitializeServices(false);
  }
}

TEST_F(SdkStartupTest, ASocialSdkThatNeverAnswersIsGivenUpOnAfterItsTimeOut) {
  facade_test::FacadeLog log;
  Build();
  contexts.app().doInitializeServices(true);
  Execute();
  // The hold is still there at 9.5 s and must be gone at 10.5 s. Keeping half a second on either
  // side of 10 s makes the test immune to rounding in the summed steps of 0.1.
  for (int i = 0; i < 95; ++i) Frame(0.1);  // 9.5 s
  EXPECT_TRUE(Holds(facebook.get()));
  for (int i = 0; i < 10; ++i) Frame(0.1);
  EXPECT_FALSE(Holds(facebook.get())) << "the gate opens after the time-out";
  // Giving up still applies the consent settings, of which this is the last, so the SDK is not
  // left without them.
  EXPECT_EQ(journal.calls.back(), "audience.DataProcessing[]") << "its settings are applied";
  const auto warnings = log.Of("InitFacebookSystem");
  ASSERT_FALSE(warnings.empty());
  EXPECT_NE(warnings.back().find("did not finish its initialisation"), std::string::npos);

  // By now the settings have been sent, so a completion arriving after the time-out must not send
  // them a second time.
  const auto before = journal.calls;
  CompleteSocialFromAWorker();
  dispatcher->Run();
  EXPECT_EQ(journal.calls, before) << "a late completion changes nothing";
}

// Execute reads once at 0 s and gets nothing. At 0.5 s no further read is due; by 3.5 s the reads
// at about 1, 2 and 3 s make four, and the fourth brings the id. Another 5 s must add none.
TEST_F(SdkStartupTest, TheAdIdIsReadOncePerSecondUntilTheSdkHasOne) {
  GetAdjustAdIdSystem poll(contexts, engine.routines());
  contexts.app().areAllServicesInitialized(true);
  poll.Execute();
  EXPECT_EQ(attribution.adidReads, 1);
  for (int i = 0; i < 5; ++i) Frame(0.1);
  EXPECT_EQ(attribution.adidReads, 1);
  for (int i = 0; i < 30; ++i) Frame(0.1);
  EXPECT_EQ(attribution.adidReads, 4);
  ASSERT_TRUE(contexts.app().hasAdId());
  EXPECT_EQ(contexts.app().adId().Value, "adid-42");
  for (int i = 0; i < 50; ++i) Frame(0.1);
  EXPECT_EQ(attribution.adidReads, 4) << "the poll stops once it has the id";
}

TEST_F(SdkStartupTest, TheGameParameterFollowsTheActiveGameOnceAllServicesAreUp) {
  AddAdjustSessionCallbackParameterSystem first(contexts);
  AddAdjustGameSwitchSessionCallbackParameterSystem game(contexts);
  AppEntity* twinspot = contexts.app().CreateEntity();
  twinspot->AddGame("Twinspot", nullptr);
  twinspot->isActiveGame(true);
  first.Execute();
  game.Execute();
  EXPECT_TRUE(journal.calls.empty()) << "nothing before all services are up";

  contexts.app().areAllServicesInitialized(true);
  first.Execute();
  game.Execute();
  // The old value is removed before the new one is added, so a switch of games replaces the
  // parameter. The first packages go out before either call.
  EXPECT_EQ(journal.calls,
            (std::vector<std::string>{"adjust.SendFirstPackages", "adjust.Remove(game)", "adjust.Add(game=Twinspot)"}));

  journal.calls.clear();
  // With no active game the parameter is removed and nothing takes its place.
  twinspot->isActiveGame(false);
  game.Execute();
  EXPECT_EQ(journal.calls, std::vector<std::string>{"adjust.Remove(game)"});
}

TEST(SdkSecretsTest, TheAppSecretIsFiveDecimalNumbers) {
  // A blank before a number and a minus sign are accepted. The first number is the id and the
  // other four fill secretInfo, so index 3 is the last of the five.
  const auto good = SdkSecrets::ParseAppSecret("1, 22,333,4444,-55555");
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ(good->secretId, 1);
  EXPECT_EQ(good->secretInfo[3], -55555);
  // Refused are an empty text, four or six numbers, a word, an empty item, and further text after
  // a number. One bad item rejects the whole secret.
  for (const char* bad : {"", "1,2,3,4", "1,2,3,4,5,6", "1,2,x,4,5", "1,,3,4,5", "1,2,3,4,5 6"})
    EXPECT_FALSE(SdkSecrets::ParseAppSecret(bad).has_value()) << bad;
}

// The variables are set before the systems are built and removed before the first assertion, so a
// failed ASSERT, which returns at once, cannot leave them set for later tests.
TEST_F(SdkStartupTest, TheEnvironmentsSecretsReachTheSdkAndAreBlankedInItsLogLines) {
  facade_test::FacadeLog log;
  ::setenv(SdkSecrets::AppTokenVariable, "tok-from-env", 1);
  ::setenv(SdkSecrets::AppSecretVariable, "9001,123456789,2222,3333,4444", 1);
  Build();
  contexts.app().doInitializeServices(true);
  Execute();
  ::unsetenv(SdkSecrets::AppTokenVariable);
  ::unsetenv(SdkSecrets::AppSecretVariable);

  ASSERT_TRUE(attribution.started.has_value());
  const sdk::AttributionConfig& config = *attribution.started;
  // Token and ids come from the environment although the service configuration holds its own. The
  // log level is not among the variables: the configured 4 arrives as Warn.
  EXPECT_EQ(config.appToken, "tok-from-env");
  EXPECT_EQ(config.secretId, 9001);
  EXPECT_EQ(config.secretInfo1, 123456789);
  EXPECT_EQ(config.environment, sdk::AttributionEnvironment::Production);
  EXPECT_DOUBLE_EQ(config.delayStartSeconds, 10.0);
  EXPECT_EQ(config.logLevel, sdk::AttributionLogLevel::Warn);

  // Calls the delegate as the SDK would with a line of its own, containing the token and two of
  // the secret numbers.
  config.logDelegate("Config: token tok-from-env, secret 9001/123456789");
  const auto lines = log.Of("InitAdjustSystem");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Config: token [redacted], secret [redacted]/[redacted]");
  // Searches every captured line, not just those of the adjust system, so the token may not appear
  // under another name either.
  for (const auto& line : log.lines) EXPECT_EQ(line.message.find("tok-from-env"), std::string::npos) << line.message;
}

// Relies on both variables being unset in the test process; the values expected are those written
// by ServiceConfig.
TEST_F(SdkStartupTest, WithoutTheEnvironmentTheServiceConfigurationsValuesStay) {
  const SdkSecrets secrets = SdkSecrets::FromEnvironment(*contexts.config().service());
  EXPECT_EQ(secrets.appToken, "cfg-token");
  EXPECT_EQ(secrets.secretId, 7);
}

}  // namespace
