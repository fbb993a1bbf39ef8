// Adverts over the ad-mediation sandbox with a manual clock: the provider's start-up order
// and consent calls, loads and the retry back-off, interstitial and rewarded flows with
// their tracking order and Ltv.
#include "tests/services/ads/ads_test_support.h"

namespace {

using ads_test::AdsTest;
using facade_test::FacadeLog;

// --- start-up ------------------------------------------------------------------------------

struct StartCase {
  // The three inputs that shape the start-up sequence; the two lists below are what they must
  // produce.
  bool consent;
  bool ccpa;
  bool adsDisabled;
  std::vector<std::string> afterInit;  // the SDK lines after the initialised callback
  // Provider log lines of the whole start, including those written before the SDK answers.
  std::vector<std::string> log;
};

class StartUpTest : public AdsTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartUpTest, TheSdkStartsWithConsentAndRegistersItsHandlersInOrder) {
  const StartCase& c = GetParam();
  FacadeLog log;
  // Both flags are set before the start because the sequence branches on them: one adds a consent
  // call, the other leaves out handlers.
  contexts.app().isUserAffectedByCcpa(c.ccpa);
  contexts.app().areAdsDisabled(c.adsDisabled);
  // Answering one frame late splits the start in two, so the calls before the initialised callback
  // can be checked apart from those after it.
  Make(R"({"initialize": {"answer": "frames", "frames": 1}})");
  provider->SetConsent(c.consent);
  EXPECT_EQ(SdkLines(),
            (std::vector<std::string>{"call SetSdkInitializedHandler", "call SetSdkKey", "call InitializeSdk"}));
  EXPECT_EQ(initialized, 0) << "not before the SDK reports it is up";
  // Remembers how many SDK lines exist so far; SdkLines(before) then returns only what the next
  // frame adds.
  const std::size_t before = SdkLineCount();
  Frame();
  EXPECT_EQ(initialized, 1);
  EXPECT_EQ(SdkLines(before), c.afterInit);
  EXPECT_EQ(log.Of("MaxAdProvider"), c.log);
  // Index 1 is SetSdkKey, second in the order checked above. A change to that order must move this
  // index too.
  const auto key = sandboxes->recorder().Lines(sdk::streams::kAds)[1]["params"][0];
  EXPECT_EQ(key["value"], "present") << "the SDK key is recorded as present, never in the clear";
  for (const auto& line : log.lines) EXPECT_EQ(line.message.find("sdk-key-123"), std::string::npos) << line.message;
}

// Baseline for a user who consents, is not under CCPA and has adverts enabled. The consent calls
// come before any handler is registered, and SetDoNotSell is absent.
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

// The second case shows that a refused consent does not stop the start, and that CCPA adds
// SetDoNotSell after the other consent calls. The third shows that disabled adverts drop the
// interstitial and banner handlers, while rewarded videos are still set up.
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
  // Without this flag SetDoNotSell is not sent at all, so its value could not be checked.
  contexts.app().isUserAffectedByCcpa(true);
  Start("{}", /*consent=*/false);
  const auto lines = sandboxes->recorder().Lines(sdk::streams::kAds);
  // Collects the consent calls by name, so the checks below do not depend on their order.
  std::map<std::string, bool> values;
  for (const auto& line : lines)
    if (line["kind"] == "consent") values[line["name"].get<std::string>()] = line["params"][0]["value"].get<bool>();
  EXPECT_EQ(values["SetIsAgeRestrictedUser"], false);
  EXPECT_EQ(values["SetHasUserConsent"], false);
  EXPECT_EQ(values["SetDoNotSell"], true) << "do-not-sell is the refused consent";
}

// --- loading and the back-off -----------------------------------------------------------------

TEST(RetryDelay, GrowsToThirtySecondsAndNeverOverflows) {
  // The delay starts at 4 s and doubles with each retry until the cap: retry 2 gives 16, and retry
  // 3 would give 32 but is held at 30.
  const int expected[] = {4, 8, 16, 30, 30, 30};
  for (int n = 0; n < 6; ++n) EXPECT_EQ(MaxAdProvider::RetryDelaySeconds(n), expected[n]) << n;
  // Doubling 4 s this many times does not fit in an int, so these counts check that the cap holds
  // for huge retry numbers as well.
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
  // The first load goes out inside this call, which is why loads starts with time 0 and funnels
  // with the id drawn here.
  provider->PreloadAds();
  // Frames of 0.25 s: the failure arrives in the next frame, the reload fires once the delay
  // has passed on the unscaled tween clock.
  std::vector<double> loads{0.0};
  std::vector<std::string> funnels{provider->lastFunnel()};
  double now = 0.0;
  // The limit of 400 frames is 100 s. The five delays add up to 88 s, and five lags of at most
  // 0.25 s bring that to 89.25 s, or 357 frames, so the limit is reached only if a reload fails to
  // come.
  for (int i = 0; i < 400 && loads.size() < 6; ++i) {
    // Comparing the count around a single frame dates each load to within 0.25 s.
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
  // The first gap measures the lag between a load and the start of its delay. Every later gap must
  // show the same lag, so what is left of it is exactly the back-off value.
  const double lag = loads[1] - loads[0] - gaps[0];
  EXPECT_GE(lag, 0.0);
  EXPECT_LE(lag, 0.25);
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(loads[i + 1] - loads[i] - gaps[i], lag) << "reload " << i + 1;
  for (int i = 1; i < 6; ++i) EXPECT_NE(funnels[i], funnels[i - 1]) << "every load draws a new funnel id";
  // The sixth load is the scripted success, and it arrives one frame after the request.
  Frame(0.25);
  EXPECT_EQ(provider->interstitialRetries(), 0) << "a successful load resets the counter";
  EXPECT_TRUE(provider->IsInterstitialReady());
  EXPECT_EQ(provider->rewardedVideoRetries(), 0) << "the rewarded counter is its own";

  // Show it, close it: the next load fails and waits 4 s again.
  bool completed = false;
  provider->ShowInterstitial("level_complete", [&](bool ok) { completed = ok; });
  // The advert lasts 0.5 s, so the 10 s allowed here only bound the wait if the completion never
  // comes.
  for (int i = 0; i < 40 && !completed; ++i) Frame(0.25);
  ASSERT_TRUE(completed);
  const int before = Count("LoadInterstitial");  // the load after the show, which fails
  // 15 frames make 3.75 s, just short of the delay. The two frames after them reach 4.25 s, which
  // also covers the frame the failure needs to arrive. Without the reset the delay would still be
  // 30 s and the last check would fail.
  Frames(15, 0.25);
  EXPECT_EQ(Count("LoadInterstitial"), before) << "no reload before 4 s";
  Frames(2, 0.25);
  EXPECT_EQ(Count("LoadInterstitial"), before + 1);
}

TEST_F(AdsTest, PreloadLoadsNoInterstitialWhileAdsAreDisabled) {
  // Disabled before Start, so the interstitial handlers are not registered either. Only the
  // rewarded side is live in this test.
  contexts.app().areAdsDisabled(true);
  Start(R"({"rewarded": {"load": {"result": "loaded", "frames": 1}}})");
  provider->PreloadAds();
  EXPECT_EQ(Count("LoadInterstitial"), 0);
  EXPECT_EQ(Count("LoadRewardedAd"), 1);
  EXPECT_FALSE(contexts.app().isRewardedVideoAvailable()) << "cleared while loading";
  Frame();
  EXPECT_TRUE(contexts.app().isRewardedVideoAvailable());
  // Turning adverts back on is not enough: the ten frames that follow must bring no interstitial
  // load on their own.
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
  // The scripted load answers after one frame, so the interstitial is ready from here on.
  Frame();
  // Taken before the show, because the load that follows the show replaces lastFunnel. The
  // tracking lines must carry the id of the advert that was shown.
  const std::string funnel = provider->lastFunnel();
  ASSERT_EQ(funnel.size(), 16u);
  int completions = 0;
  bool result = false;
  provider->ShowInterstitial("level_complete", [&](bool ok) {
    ++completions;
    result = ok;
  });
  // Covers the display after 1 frame and the click after 2 more, while the 1 s advert is still
  // open. That separates revenue, counted already, from completion, still to come.
  Frames(3);
  EXPECT_DOUBLE_EQ(Ltv(), 0.25) << "revenue counts at display";
  EXPECT_EQ(completions, 0);
  Frames(70);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(result);
  // Ltv is tracked before the show, and the click carries the same trigger and funnel id as the
  // show.
  EXPECT_EQ(journal, (std::vector<std::string>{
                         "t:TrackLtv(0.25)",
                         "t:TrackInterstitialShow(level_complete, 1, " + funnel + ", 0.25, DE, Mintegral, inter-unit)",
                         "t:TrackInterstitialClick(level_complete, " + funnel + ")"}));
  EXPECT_EQ(Count("LoadInterstitial"), 2) << "the next one loads after the show";
  EXPECT_NE(provider->lastFunnel(), funnel);
  std::vector<std::string> lines;
  // The filter is case-sensitive: it drops the banner and rewarded lines but keeps
  // InitializeInterstitialAds and the first load. Taking the last six lines then cuts those off
  // and leaves only the show and the load after it.
  for (const std::string& line : log.Of("MaxAdProvider"))
    if (line.find("Interstitial") != std::string::npos) lines.push_back(line);
  // Must stop the test here when there are fewer lines, since end() - 6 would then point before
  // the start of the vector.
  ASSERT_GE(lines.size(), 6u);
  const std::vector<std::string> tail(lines.end() - 6, lines.end());
  EXPECT_EQ(tail,
            (std::vector<std::string>{"ShowInterstitial", "OnInterstitialDisplayedEvent", "OnInterstitialClickedEvent",
                                      "OnInterstitialHiddenEvent", "LoadInterstitial", "OnInterstitialLoadedEvent"}));
}

TEST_F(AdsTest, AnInterstitialThatIsNotReadyAnswersFalseAtOnceWithoutAnSdkCallOrTracking) {
  // The load never answers, so the interstitial stays in the not-ready state for the whole test.
  Start(R"({"interstitial": {"load": {"result": "loaded", "answer": "never"}}})");
  provider->PreloadAds();
  // Counted after PreloadAds, so its load calls are not mistaken for calls made by the show.
  const std::size_t before = SdkLineCount();
  int calls = 0;
  // A true answer would add 100 and a false one adds 1, so a total of 1 means exactly one call,
  // with false. No frame runs before the check, so the answer comes inside ShowInterstitial.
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
  // A failed display uses the same retry counter as a failed load, so the reload waits for the
  // back-off instead of starting at once.
  EXPECT_EQ(provider->interstitialRetries(), 1);
  // 5 s is past the first delay of 4 s but short of the second, 8 s. The count of 2 is the preload
  // plus one reload.
  Frames(10, 0.5);
  EXPECT_EQ(Count("LoadInterstitial"), 2);
  EXPECT_EQ(answers.size(), 1u);
}

// --- rewarded videos -------------------------------------------------------------------------

struct RewardedCase {
  // Also becomes the suffix of the test name, through the generator at the end of the suite.
  const char* name;
  const char* script;
  // Exactly one of the three is 1 in each case, since a request is answered once.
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
  // Read before the show, because the next load draws a new id while the tracking must keep this
  // one.
  const std::string funnel = provider->lastRewardedFunnel();
  int earned = 0, notEarned = 0, failed = 0;
  provider->ShowRewardedVideo(
      "level_revive", [&](bool ok) { ++(ok ? earned : notEarned); }, [&] { ++failed; });
  // Long enough for each script to finish: the 1 s video, the close after 30 frames and the
  // failure after one.
  Frames(120);
  EXPECT_EQ(earned, c.earned);
  EXPECT_EQ(notEarned, c.notEarned);
  EXPECT_EQ(failed, c.failed);
  EXPECT_DOUBLE_EQ(Ltv(), c.ltv);
  std::vector<std::string> expected;
  // Copied by value, so filling in the funnel id leaves the shared parameter untouched. A line
  // without the placeholder, such as TrackLtv, passes through unchanged.
  for (std::string line : c.tracking) {
    const auto at = line.find("{f}");
    if (at != std::string::npos) line.replace(at, 3, funnel);
    expected.push_back(line);
  }
  EXPECT_EQ(journal, expected);

  // A later show answers only its own caller: nothing of the first request runs again.
  Frames(40, 0.25);
  // The 40 frames above make 10 s, which covers the 4 s back-off after a failed display.
  EXPECT_EQ(Count("LoadRewardedAd"), 2) << "the next video loads either way (after a failure, after the back-off)";
  ASSERT_TRUE(provider->IsRewardedVideoReady());
  int second = 0;
  provider->ShowRewardedVideo(
      "level_hint", [&](bool) { ++second; }, [&] { ++second; });
  Frames(400);
  EXPECT_EQ(second, 1);
  // The first request's counters still add up to 1, so the second show has not called its
  // callbacks again.
  EXPECT_EQ(earned + notEarned + failed, 1);
}

// Earned tracks Ltv between the show and the completion, unlike an interstitial, which counts it
// at display. ClosedEarly has the same revenue of 0.5, but the video closes after 30 frames of a 5
// s run, so Ltv stays 0. DisplayFailed scripts two shows because the second request must succeed.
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
  // Answers inside the call, so SetConsent runs the whole start-up without a frame. The
  // initialised handler must already be set, since calling an empty std::function throws.
  void InitializeSdk() override { init(sdk::AdSdkConfiguration{"US"}); }
  void SetIsAgeRestrictedUser(bool) override {}
  void SetHasUserConsent(bool) override {}
  void SetDoNotSell(bool) override {}
  void SetInterstitialHandlers(sdk::InterstitialHandlers h) override { inter = std::move(h); }
  void SetBannerHandlers(sdk::BannerHandlers) override {}
  void SetRewardedHandlers(sdk::RewardedHandlers h) override { rewarded = std::move(h); }
  void SetUserId(const std::string&) override {}
  // Loads are never answered; readiness does not depend on them, as the two ready queries return
  // true regardless.
  void LoadInterstitial(const std::string&) override {}
  bool IsInterstitialReady(const std::string&) override { return true; }
  // Raises no event, so a show stays open until the test calls a handler itself.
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
  // Public, so a test can call the provider's own handlers directly, even twice or after the
  // provider is gone.
  sdk::InterstitialHandlers inter;
  sdk::RewardedHandlers rewarded;
  int shows = 0;
};

TEST_F(AdsTest, ASecondInterstitialWhileOneShowsAnswersTheFirstCallerWithFalse) {
  // Declared before the provider, which works on it by reference, so it is destroyed after it.
  ReadySdk sdk;
  MaxAdProvider ready(contexts, sdk);
  ready.SetConsent(true);
  std::vector<std::string> answers;
  ready.ShowInterstitial("first", [&](bool ok) { answers.push_back(std::string("first ") + (ok ? "true" : "false")); });
  // The new request takes over the single open slot, and the first caller gets its false inside
  // this call, before any SDK event.
  ready.ShowInterstitial("second",
                         [&](bool ok) { answers.push_back(std::string("second ") + (ok ? "true" : "false")); });
  EXPECT_EQ(answers, std::vector<std::string>{"first false"}) << "the first caller is answered, not dropped";
  sdk.inter.hidden("inter-unit", sdk::AdInfo{});
  EXPECT_EQ(answers, (std::vector<std::string>{"first false", "second true"}));
  // The callback was used up by the first hidden event, so a repeated one finds nobody to answer.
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
  // Reports the failure to the caller once and must drop the reward callback as well, because the
  // two events that follow would otherwise reach a request that is already over.
  sdk.rewarded.displayFailed("rewarded-unit", sdk::AdError{-23, "x"}, sdk::AdInfo{});
  sdk.rewarded.hidden("rewarded-unit", sdk::AdInfo{});  // a late hidden event of the failed show
  // A failed load belongs to no caller, so failed must stay at 1.
  sdk.rewarded.loadFailed("rewarded-unit", sdk::AdError{-5001, "x"});
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(rewarded, 0) << "a hidden event after the failure must not complete the caller again";
}

TEST_F(AdsTest, HandlersCalledAfterTheProviderIsGoneAreDropped) {
  // Outlives the provider in the inner scope and still holds the handlers it registered, as an SDK
  // with late events would.
  ReadySdk sdk;
  {
    MaxAdProvider gone(contexts, sdk);
    gone.SetConsent(true);
  }
  // On a living provider this event would mark a rewarded video as available. The flag staying
  // false shows that the handler did nothing, and neither call may touch the destroyed provider.
  sdk.rewarded.loaded("rewarded-unit", sdk::AdInfo{});
  sdk.inter.hidden("inter-unit", sdk::AdInfo{});
  EXPECT_FALSE(contexts.app().isRewardedVideoAvailable());
}

}  // namespace
