// Adverts over the ad-mediation sandbox with a manual clock: the provider's start-up order
// and consent calls, loads and the retry back-off, interstitial and rewarded flows with
// their tracking order and Ltv, the banner, the stored ad state, the user-id gate, the
// no-video popup and the debug back-end.
#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/config/service_config_asset.h"
#include "frame/facades/ad_service.h"
#include "frame/facades/recording_tracker.h"
#include "frame/facades/test_log.h"
#include "frame/facades/tracking_service.h"
#include "frame/ui/theme_systems.h"
#include "frame/ui/ui_transitions.h"
#include "frame/util/random_service.h"
#include "platform/ecs/dispatcher.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings_store.h"
#include "platform/sdk/sandboxes.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "services/ads/ads_feature.h"
#include "services/ads/debug_ad_provider.h"
#include "services/ads/max_ad_provider.h"
#include "services/ads/no_ads_available_popup_view.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using facade_test::FacadeLog;
using facade_test::RecordingTracker;

std::shared_ptr<IServiceConfig> MakeServiceConfig(int bannerPosition = 1) {
  auto config = std::make_shared<ServiceConfigAsset>();
  from_json(nlohmann::json{{"maxSdkKey", "sdk-key-123"},
                           {"bannerPosition", bannerPosition},
                           {"androidBannerAdUnitId", "banner-unit"},
                           {"androidInterstitialAdUnitId", "inter-unit"},
                           {"androidRewardedAdUnitId", "rewarded-unit"}},
            *config);
  return config;
}

// The provider on the sandbox, with a recording tracker behind TrackingService and the
// frame's random streams. Frame() is one app frame: the sandbox's answers, the main-thread
// queue, the tween clock.
class AdsTest : public ::testing::Test {
 protected:
  AdsTest() {
    tween::resetDefaultManager();
    contexts.app().ReplaceMainThreadDispatcher(dispatcher);
    contexts.config().ReplaceServiceConfig(MakeServiceConfig());
    RandomService::App = std::make_shared<RandomService>(1);
    RandomService::Game = std::make_shared<RandomService>(2);
    TrackingService::Instance = std::make_shared<TrackingService>(
        contexts, std::vector<std::shared_ptr<ITracker>>{std::make_shared<RecordingTracker>("t", journal)}, device);
    TrackingService::Instance->SetGdprConsent(true);
  }
  ~AdsTest() override {
    provider.reset();
    TrackingService::Instance.reset();
    RandomService::App.reset();
    RandomService::Game.reset();
    sdk::Sdks::Use(nullptr);
    sandboxes.reset();
    tween::resetDefaultManager();
  }

  void Make(const std::string& adsScript) {
    sdk::SandboxOptions options;
    options.script = sdk::Script::Parse(R"({"ads": )" + adsScript + "}");
    sandboxes = std::make_unique<sdk::Sandboxes>(std::move(options));
    provider = std::make_shared<MaxAdProvider>(contexts, sandboxes->ads());
    provider->AddOnInitialized(Action(this, "Initialized", [this] { ++initialized; }));
  }
  // Started and initialised, the ad SDK's start-up lines and the journal cleared.
  void Start(const std::string& adsScript, bool consent = true) {
    Make(adsScript);
    provider->SetConsent(consent);
    Frame();
    ASSERT_EQ(initialized, 1);
    journal.clear();
  }

  void Frame(double seconds = 1.0 / 60) {
    sandboxes->BeginFrame(seconds);
    dispatcher->Run();
    tween::defaultManager().update(static_cast<float>(seconds), static_cast<float>(seconds));
  }
  void Frames(int n, double seconds = 1.0 / 60) {
    for (int i = 0; i < n; ++i) Frame(seconds);
  }

  // The ad SDK's recorded lines as "kind name", optionally from a given line on.
  std::vector<std::string> SdkLines(std::size_t from = 0) {
    std::vector<std::string> out;
    const auto lines = sandboxes->recorder().Lines(sdk::streams::kAds);
    for (std::size_t i = from; i < lines.size(); ++i) {
      const auto name = lines[i]["name"].get<std::string>();
      if (name == "IsInterstitialReady" || name == "IsRewardedAdReady") continue;
      out.push_back(lines[i]["kind"].get<std::string>() + " " + name);
    }
    return out;
  }
  std::size_t SdkLineCount() { return sandboxes->recorder().Lines(sdk::streams::kAds).size(); }
  int Count(const std::string& name) {
    int n = 0;
    for (const auto& line : sandboxes->recorder().Lines(sdk::streams::kAds)) n += line["name"] == name;
    return n;
  }
  double Ltv() { return contexts.app().hasLtv() ? contexts.app().ltv().Value : 0.0; }

  Contexts contexts;
  engine::Device device;
  std::shared_ptr<ecs::MainThreadDispatcher> dispatcher = std::make_shared<ecs::MainThreadDispatcher>();
  std::vector<std::string> journal;
  std::unique_ptr<sdk::Sandboxes> sandboxes;
  std::shared_ptr<MaxAdProvider> provider;
  int initialized = 0;
};

// --- start-up ------------------------------------------------------------------------------

struct StartCase {
  bool consent;
  bool ccpa;
  bool adsDisabled;
  std::vector<std::string> afterInit;  // the SDK lines after the initialised callback
  std::vector<std::string> log;
};

class StartUpTest : public AdsTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartUpTest, TheSdkStartsWithConsentAndRegistersItsHandlersInOrder) {
  const StartCase& c = GetParam();
  FacadeLog log;
  contexts.app().isUserAffectedByCcpa(c.ccpa);
  contexts.app().areAdsDisabled(c.adsDisabled);
  Make(R"({"initialize": {"answer": "frames", "frames": 1}})");
  provider->SetConsent(c.consent);
  EXPECT_EQ(SdkLines(),
            (std::vector<std::string>{"call SetSdkInitializedHandler", "call SetSdkKey", "call InitializeSdk"}));
  EXPECT_EQ(initialized, 0) << "not before the SDK reports it is up";
  const std::size_t before = SdkLineCount();
  Frame();
  EXPECT_EQ(initialized, 1);
  EXPECT_EQ(SdkLines(before), c.afterInit);
  EXPECT_EQ(log.Of("MaxAdProvider"), c.log);
  const auto key = sandboxes->recorder().Lines(sdk::streams::kAds)[1]["params"][0];
  EXPECT_EQ(key["value"], "present") << "the SDK key is recorded as present, never in the clear";
  for (const auto& line : log.lines) EXPECT_EQ(line.message.find("sdk-key-123"), std::string::npos) << line.message;
}

const std::vector<std::string> kAllHandlers = {"callback OnSdkInitializedEvent", "consent SetIsAgeRestrictedUser",
                                               "consent SetHasUserConsent",      "call SetInterstitialHandlers",
                                               "call SetBannerHandlers",         "call SetRewardedHandlers"};
const std::vector<std::string> kFullLog = {"MaxAdProvider has consent: True",
                                           "Initialize",
                                           "Initialize interstitials",
                                           "InitializeInterstitialAds",
                                           "Initialize banners",
                                           "Initialize rewarded video",
                                           "InitializeRewardedAds"};

INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpTest,
    ::testing::Values(StartCase{true, false, false, kAllHandlers, kFullLog},
                      StartCase{false,
                                true,
                                false,
                                {"callback OnSdkInitializedEvent", "consent SetIsAgeRestrictedUser",
                                 "consent SetHasUserConsent", "consent SetDoNotSell", "call SetInterstitialHandlers",
                                 "call SetBannerHandlers", "call SetRewardedHandlers"},
                                {"MaxAdProvider has consent: False", "Initialize", "Initialize interstitials",
                                 "InitializeInterstitialAds", "Initialize banners", "Initialize rewarded video",
                                 "InitializeRewardedAds"}},
                      StartCase{true,
                                false,
                                true,
                                {"callback OnSdkInitializedEvent", "consent SetIsAgeRestrictedUser",
                                 "consent SetHasUserConsent", "call SetRewardedHandlers"},
                                {"MaxAdProvider has consent: True", "Initialize",
                                 "Initialize interstitials and banners - Ignore because ads are disabled",
                                 "Initialize rewarded video", "InitializeRewardedAds"}}));

TEST_F(AdsTest, ConsentValuesReachTheSdk) {
  contexts.app().isUserAffectedByCcpa(true);
  Start("{}", /*consent=*/false);
  const auto lines = sandboxes->recorder().Lines(sdk::streams::kAds);
  std::map<std::string, bool> values;
  for (const auto& line : lines)
    if (line["kind"] == "consent") values[line["name"].get<std::string>()] = line["params"][0]["value"].get<bool>();
  EXPECT_EQ(values["SetIsAgeRestrictedUser"], false);
  EXPECT_EQ(values["SetHasUserConsent"], false);
  EXPECT_EQ(values["SetDoNotSell"], true) << "do-not-sell is the refused consent";
}

// --- loading and the back-off -----------------------------------------------------------------

TEST(RetryDelay, GrowsToThirtySecondsAndNeverOverflows) {
  const int expected[] = {4, 8, 16, 30, 30, 30};
  for (int n = 0; n < 6; ++n) EXPECT_EQ(MaxAdProvider::RetryDelaySeconds(n), expected[n]) << n;
  EXPECT_EQ(MaxAdProvider::RetryDelaySeconds(31), 30);
  EXPECT_EQ(MaxAdProvider::RetryDelaySeconds(1 << 30), 30);
}

TEST_F(AdsTest, FailedLoadsReloadAfterTheBackOffAndASuccessResetsIt) {
  // Five failures, a success, then (after the show) another failure.
  Start(R"({"interstitial": {"seconds": 0.5, "load": [
      {"result": "failed", "code": -5001, "frames": 1}, {"result": "failed", "code": -5001, "frames": 1},
      {"result": "failed", "code": -5001, "frames": 1}, {"result": "failed", "code": -5001, "frames": 1},
      {"result": "failed", "code": -5001, "frames": 1}, {"result": "loaded", "frames": 1},
      {"result": "failed", "code": -1009, "frames": 1}, {"result": "loaded", "frames": 1}]},
      "rewarded": {"load": {"result": "loaded", "frames": 1}}})");
  provider->PreloadAds();
  // Frames of 0.25 s: the failure arrives in the next frame, the reload fires once the delay
  // has passed on the unscaled tween clock.
  std::vector<double> loads{0.0};
  std::vector<std::string> funnels{provider->lastFunnel()};
  double now = 0.0;
  for (int i = 0; i < 400 && loads.size() < 6; ++i) {
    const int before = Count("LoadInterstitial");
    Frame(0.25);
    now += 0.25;
    if (Count("LoadInterstitial") > before) {
      loads.push_back(now);
      funnels.push_back(provider->lastFunnel());
    }
  }
  ASSERT_EQ(loads.size(), 6u);
  // Each gap is the delay plus the one frame the failure takes to arrive (at most a frame).
  const double gaps[] = {4, 8, 16, 30, 30};
  const double lag = loads[1] - loads[0] - gaps[0];
  EXPECT_GE(lag, 0.0);
  EXPECT_LE(lag, 0.25);
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(loads[i + 1] - loads[i] - gaps[i], lag) << "reload " << i + 1;
  for (int i = 1; i < 6; ++i) EXPECT_NE(funnels[i], funnels[i - 1]) << "every load draws a new funnel id";
  Frame(0.25);
  EXPECT_EQ(provider->interstitialRetries(), 0) << "a successful load resets the counter";
  EXPECT_TRUE(provider->IsInterstitialReady());
  EXPECT_EQ(provider->rewardedVideoRetries(), 0) << "the rewarded counter is its own";

  // Show it, close it: the next load fails and waits 4 s again.
  bool completed = false;
  provider->ShowInterstitial("level_complete", [&](bool ok) { completed = ok; });
  for (int i = 0; i < 40 && !completed; ++i) Frame(0.25);
  ASSERT_TRUE(completed);
  const int before = Count("LoadInterstitial");  // the load after the show, which fails
  Frames(15, 0.25);
  EXPECT_EQ(Count("LoadInterstitial"), before) << "no reload before 4 s";
  Frames(2, 0.25);
  EXPECT_EQ(Count("LoadInterstitial"), before + 1);
}

TEST_F(AdsTest, PreloadLoadsNoInterstitialWhileAdsAreDisabled) {
  contexts.app().areAdsDisabled(true);
  Start(R"({"rewarded": {"load": {"result": "loaded", "frames": 1}}})");
  provider->PreloadAds();
  EXPECT_EQ(Count("LoadInterstitial"), 0);
  EXPECT_EQ(Count("LoadRewardedAd"), 1);
  EXPECT_FALSE(contexts.app().isRewardedVideoAvailable()) << "cleared while loading";
  Frame();
  EXPECT_TRUE(contexts.app().isRewardedVideoAvailable());
  contexts.app().areAdsDisabled(false);
  Frames(10);
  EXPECT_EQ(Count("LoadInterstitial"), 0) << "clearing AdsDisabled later starts no interstitial loading";
}

// --- interstitials ---------------------------------------------------------------------------

TEST_F(AdsTest, AnInterstitialIsTrackedAtDisplayCompletesOnHiddenAndLoadsTheNext) {
  FacadeLog log;
  Start(R"({"countryCode": "DE", "interstitial": {"revenue": 0.25, "network": "Mintegral", "seconds": 1,
            "load": {"result": "loaded", "frames": 1}, "show": {"result": "displayed", "frames": 1, "clickAfterFrames": 2}}})");
  provider->PreloadAds();
  Frame();
  const std::string funnel = provider->lastFunnel();
  ASSERT_EQ(funnel.size(), 16u);
  int completions = 0;
  bool result = false;
  provider->ShowInterstitial("level_complete", [&](bool ok) {
    ++completions;
    result = ok;
  });
  Frames(3);
  EXPECT_DOUBLE_EQ(Ltv(), 0.25) << "revenue counts at display";
  EXPECT_EQ(completions, 0);
  Frames(70);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(result);
  EXPECT_EQ(journal, (std::vector<std::string>{
                         "t:TrackLtv(0.25)",
                         "t:TrackInterstitialShow(level_complete, 1, " + funnel + ", 0.25, DE, Mintegral, inter-unit)",
                         "t:TrackInterstitialClick(level_complete, " + funnel + ")"}));
  EXPECT_EQ(Count("LoadInterstitial"), 2) << "the next one loads after the show";
  EXPECT_NE(provider->lastFunnel(), funnel);
  std::vector<std::string> lines;
  for (const std::string& line : log.Of("MaxAdProvider"))
    if (line.find("Interstitial") != std::string::npos) lines.push_back(line);
  ASSERT_GE(lines.size(), 6u);
  const std::vector<std::string> tail(lines.end() - 6, lines.end());
  EXPECT_EQ(tail,
            (std::vector<std::string>{"ShowInterstitial", "OnInterstitialDisplayedEvent", "OnInterstitialClickedEvent",
                                      "OnInterstitialHiddenEvent", "LoadInterstitial", "OnInterstitialLoadedEvent"}));
}

TEST_F(AdsTest, AnInterstitialThatIsNotReadyAnswersFalseAtOnceWithoutAnSdkCallOrTracking) {
  Start(R"({"interstitial": {"load": {"result": "loaded", "answer": "never"}}})");
  provider->PreloadAds();
  const std::size_t before = SdkLineCount();
  int calls = 0;
  provider->ShowInterstitial("level_fail", [&](bool ok) { calls += ok ? 100 : 1; });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(SdkLines(before), std::vector<std::string>{});
  EXPECT_TRUE(journal.empty());
}

TEST_F(AdsTest, AFailedInterstitialDisplayAnswersFalseTracksTheFailureAndReloads) {
  Start(R"({"interstitial": {"load": {"result": "loaded", "frames": 1},
                             "show": {"result": "failed", "code": -23, "frames": 1}}})");
  provider->PreloadAds();
  Frame();
  const std::string funnel = provider->lastFunnel();
  std::vector<bool> answers;
  provider->ShowInterstitial("level_retry", [&](bool ok) { answers.push_back(ok); });
  Frame();
  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_EQ(journal, std::vector<std::string>{"t:TrackInterstitialFail(level_retry, -23, " + funnel + ")"});
  EXPECT_EQ(provider->interstitialRetries(), 1);
  Frames(10, 0.5);
  EXPECT_EQ(Count("LoadInterstitial"), 2);
  EXPECT_EQ(answers.size(), 1u);
}

// --- rewarded videos -------------------------------------------------------------------------

struct RewardedCase {
  const char* name;
  const char* script;
  int earned, notEarned, failed;  // callbacks expected
  double ltv;
  std::vector<std::string> tracking;  // with {f} for the funnel id
};

class RewardedTest : public AdsTest, public ::testing::WithParamInterface<RewardedCase> {};

TEST_P(RewardedTest, TheRewardedFlowAnswersOnceTracksInOrderAndCountsRevenueOnlyWhenEarned) {
  const RewardedCase& c = GetParam();
  Start(c.script);
  provider->PreloadAds();
  Frame();
  ASSERT_TRUE(provider->IsRewardedVideoReady());
  const std::string funnel = provider->lastRewardedFunnel();
  int earned = 0, notEarned = 0, failed = 0;
  provider->ShowRewardedVideo(
      "level_revive", [&](bool ok) { ++(ok ? earned : notEarned); }, [&] { ++failed; });
  Frames(120);
  EXPECT_EQ(earned, c.earned);
  EXPECT_EQ(notEarned, c.notEarned);
  EXPECT_EQ(failed, c.failed);
  EXPECT_DOUBLE_EQ(Ltv(), c.ltv);
  std::vector<std::string> expected;
  for (std::string line : c.tracking) {
    const auto at = line.find("{f}");
    if (at != std::string::npos) line.replace(at, 3, funnel);
    expected.push_back(line);
  }
  EXPECT_EQ(journal, expected);

  // A later show answers only its own caller: nothing of the first request runs again.
  Frames(40, 0.25);
  EXPECT_EQ(Count("LoadRewardedAd"), 2) << "the next video loads either way (after a failure, after the back-off)";
  ASSERT_TRUE(provider->IsRewardedVideoReady());
  int second = 0;
  provider->ShowRewardedVideo(
      "level_hint", [&](bool) { ++second; }, [&] { ++second; });
  Frames(400);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(earned + notEarned + failed, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RewardedTest,
    ::testing::Values(
        RewardedCase{"Earned",
                     R"({"countryCode": "FR", "rewarded": {"revenue": 0.5, "seconds": 1, "reward": true,
                         "load": {"result": "loaded", "frames": 1}, "show": {"result": "displayed", "frames": 1}}})",
                     1,
                     0,
                     0,
                     0.5,
                     {"t:TrackRewardedVideoShow(level_revive, {f})", "t:TrackLtv(0.5)",
                      "t:TrackRewardedVideoComplete(level_revive, 1, {f}, 0.5, FR, AppLovin, rewarded-unit)"}},
        RewardedCase{"ClosedEarly",
                     R"({"rewarded": {"revenue": 0.5, "seconds": 5, "load": {"result": "loaded", "frames": 1},
                         "show": {"result": "displayed", "frames": 1, "closeAfterFrames": 30}}})",
                     0,
                     1,
                     0,
                     0.0,
                     {"t:TrackRewardedVideoShow(level_revive, {f})"}},
        RewardedCase{"DisplayFailed",
                     R"({"rewarded": {"load": {"result": "loaded", "frames": 1},
                         "show": [{"result": "failed", "code": -23, "frames": 1}, {"result": "displayed", "frames": 1}]}})",
                     0,
                     0,
                     1,
                     0.0,
                     {"t:TrackRewardedVideoFail(level_revive, -23, {f})"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// --- mends over an SDK that stays ready --------------------------------------------------------

// An ad SDK that keeps its handlers and reports both formats ready, so a test can raise the
// events in any order.
class ReadySdk final : public sdk::IAdMediationSdk {
 public:
  void SetSdkInitializedHandler(std::function<void(const sdk::AdSdkConfiguration&)> h) override { init = std::move(h); }
  void SetSdkKey(const std::string&) override {}
  void InitializeSdk() override { init(sdk::AdSdkConfiguration{"US"}); }
  void SetIsAgeRestrictedUser(bool) override {}
  void SetHasUserConsent(bool) override {}
  void SetDoNotSell(bool) override {}
  void SetInterstitialHandlers(sdk::InterstitialHandlers h) override { inter = std::move(h); }
  void SetBannerHandlers(sdk::BannerHandlers) override {}
  void SetRewardedHandlers(sdk::RewardedHandlers h) override { rewarded = std::move(h); }
  void SetUserId(const std::string&) override {}
  void LoadInterstitial(const std::string&) override {}
  bool IsInterstitialReady(const std::string&) override { return true; }
  void ShowInterstitial(const std::string&) override { ++shows; }
  void LoadRewardedAd(const std::string&) override {}
  bool IsRewardedAdReady(const std::string&) override { return true; }
  void ShowRewardedAd(const std::string&) override { ++shows; }
  void CreateBanner(const std::string&, sdk::AdViewPosition) override {}
  void ShowBanner(const std::string&) override {}
  void SetBannerBackgroundColor(const std::string&, sdk::AdColor) override {}
  void HideBanner(const std::string&) override {}
  void DestroyBanner(const std::string&) override {}

  std::function<void(const sdk::AdSdkConfiguration&)> init;
  sdk::InterstitialHandlers inter;
  sdk::RewardedHandlers rewarded;
  int shows = 0;
};

TEST_F(AdsTest, ASecondInterstitialWhileOneShowsAnswersTheFirstCallerWithFalse) {
  ReadySdk sdk;
  MaxAdProvider ready(contexts, sdk);
  ready.SetConsent(true);
  std::vector<std::string> answers;
  ready.ShowInterstitial("first", [&](bool ok) { answers.push_back(std::string("first ") + (ok ? "true" : "false")); });
  ready.ShowInterstitial("second",
                         [&](bool ok) { answers.push_back(std::string("second ") + (ok ? "true" : "false")); });
  EXPECT_EQ(answers, std::vector<std::string>{"first false"}) << "the first caller is answered, not dropped";
  sdk.inter.hidden("inter-unit", sdk::AdInfo{});
  EXPECT_EQ(answers, (std::vector<std::string>{"first false", "second true"}));
  sdk.inter.hidden("inter-unit", sdk::AdInfo{});
  EXPECT_EQ(answers.size(), 2u) << "each caller exactly once";
}

TEST_F(AdsTest, ARewardedDisplayFailureClearsBothCallbacks) {
  ReadySdk sdk;
  MaxAdProvider ready(contexts, sdk);
  ready.SetConsent(true);
  int rewarded = 0, failed = 0;
  ready.ShowRewardedVideo(
      "level_skip", [&](bool) { ++rewarded; }, [&] { ++failed; });
  sdk.rewarded.displayFailed("rewarded-unit", sdk::AdError{-23, "x"}, sdk::AdInfo{});
  sdk.rewarded.hidden("rewarded-unit", sdk::AdInfo{});  // a late hidden event of the failed show
  sdk.rewarded.loadFailed("rewarded-unit", sdk::AdError{-5001, "x"});
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(rewarded, 0) << "a hidden event after the failure must not complete the caller again";
}

TEST_F(AdsTest, HandlersCalledAfterTheProviderIsGoneAreDropped) {
  ReadySdk sdk;
  {
    MaxAdProvider gone(contexts, sdk);
    gone.SetConsent(true);
  }
  sdk.rewarded.loaded("rewarded-unit", sdk::AdInfo{});
  sdk.inter.hidden("inter-unit", sdk::AdInfo{});
  EXPECT_FALSE(contexts.app().isRewardedVideoAvailable());
}

// --- banner ------------------------------------------------------------------------------------

TEST_F(AdsTest, TheBannerShowsOnceAtItsPositionTakesColoursOnlyWhileShownAndTracksClicks) {
  Start(R"({"banner": {"clickAfterFrames": 2}})");
  provider->SetBannerBackgroundColor(math::Color(1, 0, 0, 1));
  EXPECT_EQ(Count("SetBannerBackgroundColor"), 0) << "no banner yet";
  provider->ShowBanner();
  provider->SetBannerBackgroundColor(math::Color(0.2f, 0.4f, 0.6f, 1));
  provider->ShowBanner();  // a repeated request replaces the banner
  const auto lines = sandboxes->recorder().Lines(sdk::streams::kAds);
  const auto create =
      std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l["name"] == "CreateBanner"; });
  ASSERT_NE(create, lines.end());
  EXPECT_EQ((*create)["params"][1]["value"], "BottomCenter");
  EXPECT_EQ(Count("CreateBanner"), 2);
  EXPECT_EQ(Count("DestroyBanner"), 1) << "the first banner goes before the second comes";
  EXPECT_TRUE(sandboxes->overlays().banner.visible);
  Frames(3);
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].rfind("t:TrackBannerClick(, ", 0), 0u)
      << "empty trigger before any interstitial: " << journal[0];
  provider->DestroyBanner();
  EXPECT_FALSE(sandboxes->overlays().banner.visible);
  provider->SetBannerBackgroundColor(math::Color(1, 1, 1, 1));
  EXPECT_EQ(Count("SetBannerBackgroundColor"), 1);
}

// --- AdsFeature: stored state, banner system, user id ------------------------------------------

class AdsFeatureTest : public AdsTest {
 protected:
  void Build() {
    Make("{}");
    provider.reset();
    sandboxes->MakeCurrent();
    contexts.app().ReplaceMainThreadDispatcher(dispatcher);
    engine_ = std::make_unique<engine::Engine>(engine::EngineOptions{});
    AppServices services;
    services.settings = &store;
    environment_ = std::make_unique<AppSystemsEnvironment>(
        AppSystemsEnvironment{contexts, std::this_thread::get_id(), *engine_, services_});
    services_ = services;
    feature = std::make_unique<AdsFeature>(*environment_, /*startAtOnce=*/true);
    userId = std::make_unique<SetMaxUserIdSystem>(contexts);
    feature->Initialize();
  }
  ~AdsFeatureTest() override {
    if (feature) feature->TearDown();
    feature.reset();
    AdService::Instance.reset();
  }
  void Run() {
    Frame();
    feature->Execute();
    userId->Execute();
    appEvents.Execute();
    appCleanup.Cleanup();
  }

  engine::MemorySettingsStore store;
  AppServices services_;
  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<AppSystemsEnvironment> environment_;
  std::unique_ptr<AdsFeature> feature;
  std::unique_ptr<SetMaxUserIdSystem> userId;
  AppEventSystems appEvents{contexts.app()};
  AppCleanupSystems appCleanup{contexts.app()};
};

struct StoredCase {
  int stored;  // -1: missing
  bool disabled;
};

TEST_F(AdsFeatureTest, OnlyAStoredOneDisablesAdverts) {
  for (const StoredCase c : {StoredCase{-1, false}, StoredCase{0, false}, StoredCase{1, true}, StoredCase{2, false}}) {
    store.deleteKey(AdsDisabledUserDataSystem::kKey);
    if (c.stored >= 0) store.setInt(AdsDisabledUserDataSystem::kKey, c.stored);
    contexts.app().areAdsDisabled(false);
    AdsDisabledUserDataSystem system(contexts, store);
    system.Initialize();
    EXPECT_EQ(contexts.app().areAdsDisabled(), c.disabled) << c.stored;
    contexts.app().areAdsDisabled(!c.disabled);
    system.Execute();
    EXPECT_EQ(store.getInt(AdsDisabledUserDataSystem::kKey, -1), c.disabled ? 0 : 1) << "the next change writes 1 or 0";
  }
}

TEST_F(AdsFeatureTest, TheCountersAreRestoredAndWrittenBackInTheFrameTheyChange) {
  store.setInt(TotalInterstitialsUserDataSystem::kKey, 12);
  store.setInt(TotalInterstitialsFirstSessionUserDataSystem::kKey, 3);
  store.setInt(TotalRewardedVideosUserDataSystem::kKey, 7);
  Build();
  AppContext& app = contexts.app();
  EXPECT_EQ(app.totalInterstitials().Value, 12);
  EXPECT_EQ(app.totalInterstitialsFirstSession().Value, 3);
  EXPECT_EQ(app.totalRewardedVideos().Value, 7);
  EXPECT_EQ(app.totalRewardedVideosFirstSession().Value, 0) << "missing reads as 0";
  EXPECT_FALSE(app.areAdsDisabled());
  app.ReplaceTotalInterstitials(13);
  app.ReplaceTotalRewardedVideos(8);
  app.ReplaceTotalRewardedVideos(9);
  app.ReplaceTotalRewardedVideosFirstSession(2);
  Run();
  EXPECT_EQ(store.getInt(TotalInterstitialsUserDataSystem::kKey, -1), 13);
  EXPECT_EQ(store.getInt(TotalInterstitialsFirstSessionUserDataSystem::kKey, -1), 3);
  EXPECT_EQ(store.getInt(TotalRewardedVideosUserDataSystem::kKey, -1), 9) << "the final value of the frame";
  EXPECT_EQ(store.getInt(TotalRewardedVideosFirstSessionUserDataSystem::kKey, -1), 2);
}

TEST_F(AdsFeatureTest, TheFeatureMakesTheFacadeOverTheSdkAndTheBannerFollowsTheActiveGame) {
  Build();
  ASSERT_TRUE(AdService::Instance);
  EXPECT_EQ(Count("InitializeSdk"), 1) << "started at once";
  AppEntity* game = contexts.app().CreateEntity();
  game->isActiveGame(true);
  Run();
  EXPECT_EQ(Count("CreateBanner"), 1);
  EXPECT_TRUE(sandboxes->overlays().banner.visible);
  game->isActiveGame(false);
  Run();
  EXPECT_EQ(Count("DestroyBanner"), 1);
  EXPECT_FALSE(sandboxes->overlays().banner.visible);
  contexts.app().areAdsDisabled(true);
  game->isActiveGame(true);
  Run();
  EXPECT_EQ(Count("CreateBanner"), 1) << "no banner while adverts are disabled";
}

TEST_F(AdsFeatureTest, TheAdvertisingIdReachesTheSdkOnlyWithoutARefusedConsent) {
  Build();
  struct Case {
    GdprStatus advertising;
    const char* id;
    int calls;
  };
  int expected = 0;
  for (const Case c : {Case{GdprStatus::NotAffected, "id-1", 1}, Case{GdprStatus::OptIn, "id-1", 1},
                       Case{GdprStatus::OptOut, "id-2", 0}, Case{GdprStatus::OptIn, "id-2", 1}}) {
    contexts.app().ReplaceGdprAdvertising(c.advertising);
    contexts.app().ReplaceAdId(c.id);
    Run();
    expected += c.calls;
    EXPECT_EQ(Count("SetUserId"), expected) << c.id;
  }
  const auto lines = sandboxes->recorder().Lines(sdk::streams::kAds);
  const auto last = std::find_if(lines.rbegin(), lines.rend(), [](const auto& l) { return l["name"] == "SetUserId"; });
  EXPECT_EQ((*last)["params"][0]["value"], "id-2");
}

// --- the popup -------------------------------------------------------------------------------

TEST(NoAdsAvailablePopup, OkClosesThePopupOnlyWhileItIsShown) {
  // The popup's animation is the modal popup's: it needs the theme and time.
  Contexts::sharedInstance(std::make_unique<Contexts>());
  Contexts& contexts = Contexts::sharedInstance();
  tween::resetDefaultManager();
  {
    engine::EngineOptions options;
    options.assetsRoot = "assets";
    engine::Engine engine{options};
    engine::MemorySettingsStore store;
    InitThemesSystem(contexts).Initialize();
    ThemeUserDataSystem(contexts, &store).Initialize();
    auto finish = [] { tween::defaultManager().update(1.f, 1.f); };
    RegisterNoAdsPopupTemplate(engine.resources());
    engine::SceneObject* object = engine.resources().instantiate(NoAdsAvailablePopupView::kTemplate, engine.scene());
    ASSERT_NE(object, nullptr);
    auto* view = object->getComponent<NoAdsAvailablePopupView>();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->OkButton, nullptr);
    EXPECT_NE(object->getComponent<UiPopup>(), nullptr) << "a modal popup like the others";
    GameEntity* entity = contexts.game().CreateEntity();
    view->Link(contexts, entity);
    EXPECT_EQ(view->Title->text(), "NoAdsAvailable.Title") << "without a text table the key stands";
    view->OkButton->onClick().invoke("OkButton");
    EXPECT_FALSE(entity->isDestroyed()) << "not before it is shown";
    view->Show({});
    view->OkButton->onClick().invoke("OkButton");
    EXPECT_FALSE(entity->isDestroyed()) << "not while it is still coming in";
    finish();
    view->Suspend({});
    view->OkButton->onClick().invoke("OkButton");
    EXPECT_FALSE(entity->isDestroyed()) << "not while suspended";
    finish();
    view->Resume({});
    finish();
    view->OkButton->onClick().invoke("OkButton");
    EXPECT_TRUE(entity->isDestroyed());
  }
  tween::resetDefaultManager();
  Contexts::sharedInstance(nullptr);
}

// --- the debug back-end ------------------------------------------------------------------------

TEST_F(AdsTest, TheDebugProviderAnswersAfterItsDelays) {
  FacadeLog log;
  DebugAdProvider debug(contexts);
  EXPECT_TRUE(contexts.app().isRewardedVideoAvailable());
  debug.AddOnInitialized(Action(this, "Initialized", [this] { ++initialized; }));
  debug.SetConsent(true);
  EXPECT_EQ(initialized, 1);
  bool interstitial = false, earned = false;
  debug.ShowInterstitial("cheat", [&](bool ok) { interstitial = ok; });
  debug.ShowRewardedVideo("cheat", [&](bool ok) { earned = ok; }, {});
  EXPECT_FALSE(contexts.app().isRewardedVideoAvailable());
  tween::defaultManager().update(0.f, 0.9f);
  EXPECT_FALSE(interstitial || earned);
  tween::defaultManager().update(0.f, 0.2f);
  EXPECT_TRUE(interstitial && earned) << "1 s of unscaled time";
  EXPECT_FALSE(contexts.app().isRewardedVideoAvailable());
  tween::defaultManager().update(0.f, 2.f);
  EXPECT_TRUE(contexts.app().isRewardedVideoAvailable()) << "back after 3 s";
  EXPECT_EQ(journal, (std::vector<std::string>{"t:TrackInterstitialShow(cheat, 1, debug, 0.1, , debug, test)",
                                               "t:TrackRewardedVideoShow(cheat, debug)"}));
  EXPECT_EQ(log.Of("DebugAdProvider")[0], "DebugAdProvider has consent: True");
}

}  // namespace
