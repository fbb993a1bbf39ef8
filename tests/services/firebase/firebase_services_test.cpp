// The analytics platform's start-up over the SDK sandboxes: the dependency check's batching,
// the consent gate of the user id and properties, and links and messages reaching the app
// from a worker thread.
#include "tests/services/firebase/firebase_feature_support.h"

namespace firebase_test {
namespace {

// --- the dependency check ----------------------------------------------------------------------------

TEST_F(FirebaseFeatureTest, RequestsWhileACheckRunsShareItAndLaterOnesAreAnsweredAtOnce) {
  // The scripted answer takes three frames, which keeps the check open long enough for c to arrive
  // while it runs.
  Start(R"({"firebase": {"dependencies": {"status": "Available", "answer": "frames", "frames": 3}}})");
  std::vector<std::string> answers;
  RequestFirebase(app(), [&](bool ok) { answers.push_back(std::string("a:") + (ok ? "1" : "0")); });
  RequestFirebase(app(), [&](bool ok) { answers.push_back(std::string("b:") + (ok ? "1" : "0")); });
  Run(1);  // the start's request and a, b: one check
  RequestFirebase(app(), [&](bool ok) { answers.push_back(std::string("c:") + (ok ? "1" : "0")); });
  Run(1);  // c joins the check that runs
  // Two frames have passed and the check is still open, so an answer here would mean that some
  // request had not waited for it.
  EXPECT_TRUE(answers.empty());
  Run(3);
  // The order is that of the requests, including c, which came a frame after the others.
  EXPECT_EQ(answers, (std::vector<std::string>{"a:1", "b:1", "c:1"}));
  EXPECT_EQ(Calls(sdk::streams::kFirebase).size() > 0, true);
  // The start's own request, a, b and c must share one check. The count is taken before d is sent.
  int checks = 0;
  for (const auto& name : Calls(sdk::streams::kFirebase)) checks += name == "CheckAndFixDependenciesAsync";
  EXPECT_EQ(checks, 1);
  // Created here so that the exact comparison below sees only the lines written for d.
  FacadeLog log;
  RequestFirebase(app(), [&](bool ok) { answers.push_back(std::string("d:") + (ok ? "1" : "0")); });
  Run(1);
  EXPECT_EQ(answers.back(), "d:1");
  EXPECT_EQ(log.Of("InitializeFirebaseSystem"), std::vector<std::string>{"Firebase already initialized, skipping"});
  EXPECT_EQ(app().GetGroup(AppMatcher::InitializeFirebase()).count(), 0) << "answered requests are destroyed";
}

// The script lists two answers used in turn. Unlike a success, a failure is not remembered: the
// second request starts a new check and gets the Available answer.
TEST_F(FirebaseFeatureTest, AFailedCheckAnswersFalseAndTheNextRequestChecksAgain) {
  Start(R"({"firebase": {"dependencies": [{"status": "UnavailableUpdating"}, {"status": "Available"}]}})");
  // Made after Start and still hears "Initialize Firebase", because the check begins in the first
  // frame and not in Initialize.
  FacadeLog log;
  Run(2);
  EXPECT_EQ(log.Of("InitializeFirebaseSystem"),
            (std::vector<std::string>{"Initialize Firebase",
                                      "Could not resolve all Firebase dependencies: UnavailableUpdating"}));
  // Stays empty until the callback runs, so a request that was never answered is not mistaken for
  // a false answer.
  std::optional<bool> answer;
  RequestFirebase(app(), [&](bool ok) { answer = ok; });
  Run(2);
  EXPECT_EQ(answer, true);
}

// --- modules and user properties: consent ------------------------------------------------------------

struct ConsentCase {
  const char* name;
  // No value leaves the consent component unset, which is a different state from a refusal.
  std::optional<GdprStatus> analytics;
  // The full list in order, so an extra call fails too. Values are JSON dumps: text keeps its
  // quotes, as in noads("false"), while the boolean in SetAnalyticsCollectionEnabled(true) has
  // none.
  std::vector<std::string> calls;
};

void PrintTo(const ConsentCase& c, std::ostream* os) { *os << c.name; }

class ModulesConsentTest : public FirebaseFeatureTest, public ::testing::WithParamInterface<ConsentCase> {};

TEST_P(ModulesConsentTest, CollectionAndIdentifiersFollowAnalyticsConsent) {
  // Consent must be in place before the feature starts, as the modules act on it when they come
  // up.
  if (GetParam().analytics) app().ReplaceGdprAnalytics(*GetParam().analytics);
  Start();
  Run(3);
  EXPECT_TRUE(HoldsServices()) << "the service gate waits for the consent stage";
  // Stands in for the consent stage, which this fixture does not run; the modules wait for this
  // flag.
  app().doInitializeServices(true);
  Run(2);
  EXPECT_FALSE(HoldsServices());
  // The id is set before the services are reported ready, so ad_id comes ahead of noads in the
  // expected calls.
  app().ReplaceAdId("ad-42");
  app().areAllServicesInitialized(true);
  Run(1);
  EXPECT_EQ(AnalyticsCalls(), GetParam().calls);
}

// A player who was not asked is treated like one who accepted. A refusal turns collection off and
// drops the user id and the ad id, but device_ram and noads are still sent.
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
  // This change comes too early to be sent. Once the services are up the current value goes out as
  // "true", and the later change follows as "false".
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
  // The feature does not contain this system, so the test initialises it and runs it by hand after
  // each frame.
  AllPreServicesInitializedSystem gate(contexts());
  gate.Initialize();
  // The two extra frames leave time for the open gate to be noticed and for the modules to start
  // after it.
  for (int i = 0; i < kFetchFrames + 2; ++i) {
    // There must be no frame in which the service gate is free while the pre-services are still
    // pending, or the services would seem ready too early.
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
  // Static because AppendDynamicLinkProcessor is given only the type, so the test has no instance
  // to hand the list to. It must be set before a link is processed.
  static inline std::vector<std::string>* journal = nullptr;
  std::vector<std::string> RequiredKeys() const override { return {"level"}; }
  // The lookup throws if the key is missing, and so relies on RequiredKeys keeping out links
  // without a level.
  void Execute(Contexts&) override { journal->push_back("P:" + Data().at("level")); }
};

TEST_F(FirebaseFeatureTest, ALinkFromAWorkerIsTrackedAndProcessedInOneFrame) {
  auto links = std::make_shared<DynamicLinkSystems>();
  app().ReplaceDynamicLinkSystems(links);
  std::vector<std::string> journal;
  RecordingProcessor::journal = &journal;
  // Added before the processor so that tracking sees the link before the processor consumes it.
  links->Add(std::make_shared<TrackDynamicLinkSystem>(contexts()));
  auto registration = AppendDynamicLinkProcessor<RecordingProcessor>(contexts());
  engine::Device device;
  auto tracker = std::make_shared<facade_test::RecordingTracker>("T", journal);
  // The static service now reaches the local journal and device, so it is reset before this test
  // returns.
  TrackingService::Instance =
      std::make_shared<TrackingService>(contexts(), std::vector<std::shared_ptr<ITracker>>{tracker}, device);
  TrackingService::Instance->SetGdprConsent(true);
  Start();
  Run(2);
  // Sent early on purpose: the link must be kept until the listener joins rather than be lost.
  sandboxes->messaging().InjectDynamicLink("twinspot://open?level=12&id=abc");
  EXPECT_FALSE(app().hasDynamicLink()) << "nothing is heard before GameReady";
  app().isGameReady(true);
  Run(1);  // the listener joins
  Run(1);  // the link arrives from a worker and is queued
  ASSERT_TRUE(app().hasDynamicLink());
  EXPECT_EQ(app().dynamicLink().Value, "twinspot://open?level=12&id=abc");
  // Run drives only the feature, so the link systems are executed by hand. One call must both
  // track and process the link.
  links->Execute();
  // Tracker and processor write to the same list, which proves their order: the id "abc" is
  // tracked first, then level "12" is processed.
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
  // One frame would not do for certain: the message comes from outside the main thread and has to
  // pass through the queue before the app's context holds it.
  Run(2);
  ASSERT_TRUE(app().hasFirebaseMessagingMessage());
  EXPECT_EQ(app().firebaseMessagingMessage().Value->MessageId, "m-1");
  EXPECT_EQ(app().firebaseMessagingMessage().Value->Data.at("id"), "7");
  // The test injects no token; the sandbox delivers its own once the app listens.
  ASSERT_TRUE(app().hasFirebaseMessagingToken());
  EXPECT_EQ(app().firebaseMessagingToken().Value, "sandbox-messaging-token");
  const auto calls = Calls(sdk::streams::kFirebase);
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SetTokenRegistrationOnInitEnabled"), calls.end());
}

}  // namespace
}  // namespace firebase_test
