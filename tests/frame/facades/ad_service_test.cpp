// The advertising facade with a scripted back-end and a manual clock: the start-up gate, the
// pacing rules, blockers, the overlay and its fade-in, rewarded videos, the banner, pause
// forwarding, the exact log lines, answers from worker threads, and the app's own wiring
// with no ad SDK attached.
#include "frame/facades/ad_service.h"

#include "app_harness.h"
#include "config_fakes.h"
#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "entity/game/generated/Game.h"
#include "frame/core/time_service.h"
#include "frame/facades/ad_service_ui_button_extension.h"
#include "frame/ui/ui_buttons.h"
#include "platform/ecs/dispatcher.h"
#include "platform/engine/device.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/tween/tween.h"
#include "platform/ui/rect_transform.h"
#include "scripted_ad_provider.h"
#include "test_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using facade_test::FacadeLog;
using facade_test::ScriptedAdProvider;
using namespace std::chrono_literals;

// A clock that stands still until Frame moves it. DeltaTime stays 0 because the fixture hands the
// elapsed seconds to the tweens itself.
class ManualTime final : public ITimeProvider {
 public:
  DateTime utc = DateTimeTicks::FromTicks(638712864000000000);  // 2025-01-01 00:00 UTC
  float scale = 1.f;
  DateTime Now() override { return utc; }
  DateTime UtcNow() override { return utc; }
  float DeltaTime() override { return 0.f; }
  float TimeScale() override { return scale; }
  void TimeScale(float value) override { scale = value; }
};

class AdServiceTest : public ::testing::Test {
 protected:
  // Prepares what the facade relies on before any test builds one: the static time service, the
  // main-thread dispatcher and the device's answer. Tween state is global, so it is reset here and
  // again at the end.
  AdServiceTest() {
    tween::resetDefaultManager();
    TimeService::Instance = std::make_shared<TimeService>(time);
    app().ReplaceMainThreadDispatcher(dispatcher);
    engine::AdvertisingIdAnswer answer;
    answer.advertisingId = "ad-id-1";
    // An answer with an error text counts as failed even when it carries an id, so a usable answer
    // needs the text cleared.
    answer.error.clear();
    device.setAdvertisingIdAnswer(answer);
  }
  ~AdServiceTest() override {
    // The facade goes first, while the contexts, provider, device and time service it works with
    // still exist.
    service.reset();
    TimeService::Instance.reset();
    tween::resetDefaultManager();
  }

  AppContext& app() { return contexts.app(); }
  ConfigContext& config() { return contexts.config(); }

  // The facade over the scripted back-end, with the pacing values and a theme, started and
  // initialised, its advertising id answered.
  void Make(int firstAdFreeSeconds, int adFreeSeconds, int adFreeSkips, float fadeIn = 0.f) {
    // Both configs are in place before the facade is built, so the pacing values and the fade-in
    // length are there from its first call on.
    config().ReplaceAppConfig(facade_test::MakeAppConfig(firstAdFreeSeconds, adFreeSeconds, adFreeSkips));
    config().ReplaceThemeConfig(facade_test::MakeTheme(fadeIn, math::Color(0.1f, 0.2f, 0.3f, 1.f)));
    service = std::make_shared<AdService>(contexts, provider, device);
    service->SetConsent();
    // Supplies one half of the start-up, the back-end; the Frame after it delivers the other, the
    // advertising id. Calls recorded so far are then dropped, so a test compares just its own.
    provider->Initialized();
    Frame();
    provider->calls.clear();
  }
  // The app is initialised now (first session or a later one).
  void AppInitialized(bool firstSession) {
    // Set before the app counts as initialised, because the handler that runs in Frame chooses the
    // first pacing time by this flag.
    app().isFirstSession(firstSession);
    // Clearing the flag first makes the next line a real addition. Tests that loop over cases come
    // here with it already set, and setting it again would raise no event.
    app().isAppInitialized(false);
    app().isAppInitialized(true);
    Frame();
    // Zero point for At(). The Frame above moves the clock by 0 seconds, so this is also the
    // moment the handler saw.
    start = time->utc;
    provider->calls.clear();
  }

  // One frame of the app's order: platform answers, the main-thread queue, tweens, the
  // generated events, then cleanup.
  void Frame(double seconds = 0.0) {
    // The cast cuts the fractional seconds to the clock's own resolution. Time moves first, so
    // everything in this frame sees the new moment.
    time->utc += std::chrono::duration_cast<DateTime::duration>(std::chrono::duration<double>(seconds));
    // The device answers before the dispatcher runs, so work queued by an answer is still done in
    // this frame.
    device.beginFrame();
    dispatcher->Run();
    // Passes the scaled and the unscaled step: with a scale of 0, Frame(0.2) gives 0 and 0.2, and
    // just tweens on unscaled time advance.
    tween::defaultManager().update(static_cast<float>(seconds) * time->scale, static_cast<float>(seconds));
    appEvents.Execute();
    configEvents.Execute();
    appCleanup.Cleanup();
  }
  // Turns a moment counted from start into a step: At(20) after At(10) runs Frame(10). Moments
  // have to ascend, since an earlier one would move the clock back.
  void At(double secondsAfterStart) {
    const double now = std::chrono::duration<double>(time->utc - start).count();
    Frame(secondsAfterStart - now);
  }

  // Asks for an interstitial; the back-end, when asked, shows one at once. True when shown.
  bool Request(const std::string& trigger = "level_complete") {
    // Remembering the count tells a new call from an old one with the same trigger. The back-end
    // must be called inside ShowInterstitial for this to work, so the helper needs a theme with no
    // fade-in.
    const std::size_t before = provider->calls.size();
    int completions = 0;
    service->ShowInterstitial(trigger, [&] { ++completions; });
    const bool asked = provider->calls.size() > before && provider->calls.back() == "ShowInterstitial(" + trigger + ")";
    // Answered at once, so the completion has run by the check below whether the advert was shown
    // or skipped.
    if (asked) provider->interstitialAnswer(true);
    EXPECT_EQ(completions, 1) << "onComplete runs exactly once";
    // Lets cleanup remove the ended advert's holder; it moves the clock by 0 seconds and so leaves
    // the pacing alone.
    Frame();
    return asked;
  }

  // Returns -1 when the component is missing, to keep that apart from a count of 0.
  int Skipped() { return app().hasSkippedInterstitial() ? app().skippedInterstitial().Value : -1; }
  int NoAdsPopups() {
    int n = 0;
    for (GameEntity* e : contexts.game().GetEntities())
      n += e->hasAsset() && e->asset().Value == "NoAdsPopup" && e->isModal();
    return n;
  }

  std::shared_ptr<ManualTime> time = std::make_shared<ManualTime>();
  Contexts contexts;
  engine::Device device;
  std::shared_ptr<ecs::MainThreadDispatcher> dispatcher = std::make_shared<ecs::MainThreadDispatcher>();
  std::shared_ptr<ScriptedAdProvider> provider = std::make_shared<ScriptedAdProvider>();
  AppEventSystems appEvents{contexts.app()};
  ConfigEventSystems configEvents{contexts.config()};
  AppCleanupSystems appCleanup{contexts.app()};
  std::shared_ptr<AdService> service;
  DateTime start;
};

// --- start-up gate ----------------------------------------------------------------------------

int Holders(AppContext& app) { return static_cast<int>(app.GetGroup(AppMatcher::PendingInitialization()).count()); }

// Building the facade registers one pending holder. Either half of the start-up alone must leave
// it there, and the second half removes it, in whichever order they come.
TEST_F(AdServiceTest, TheGateOpensOnlyOnceTheIdAndTheBackEndAreBothReady) {
  for (const bool backEndFirst : {true, false}) {
    SCOPED_TRACE(backEndFirst ? "back-end first" : "advertising id first");
    service = std::make_shared<AdService>(contexts, provider, device);
    EXPECT_EQ(Holders(app()), 1);
    // The first of the two halves; the later block with the same condition supplies the other one.
    if (backEndFirst)
      provider->Initialized();
    else
      Frame();  // the platform answers the id
    EXPECT_EQ(Holders(app()), 1);
    if (backEndFirst)
      Frame();
    else
      provider->Initialized();
    EXPECT_EQ(Holders(app()), 0);
    EXPECT_EQ(service->AdvertisingId(), "ad-id-1");
    service.reset();
  }
}

TEST_F(AdServiceTest, WithoutAnAdvertisingIdTheGateStillOpens) {
  struct Case {
    const char* name;
    engine::AdvertisingIdAnswer answer;
  };
  engine::AdvertisingIdAnswer unsupported;
  unsupported.supported = false;
  engine::AdvertisingIdAnswer failed;  // the platform answers with an error
  // This answer keeps its default error text, so the id set here must not be taken over:
  // AdvertisingId() has to stay empty.
  failed.advertisingId = "stale";
  for (const auto& c : {Case{"unsupported", unsupported}, Case{"error", failed}}) {
    SCOPED_TRACE(c.name);
    device.setAdvertisingIdAnswer(c.answer);
    service = std::make_shared<AdService>(contexts, provider, device);
    provider->Initialized();
    Frame();
    EXPECT_EQ(Holders(app()), 0);
    EXPECT_EQ(service->AdvertisingId(), "");
    service.reset();
  }
}

// Consent is withheld only on an explicit opt-out: no answer gives true, OptOut gives false and
// OptIn gives true again.
TEST_F(AdServiceTest, ConsentFollowsTheAdvertisingAnswer) {
  service = std::make_shared<AdService>(contexts, provider, device);
  service->SetConsent();  // no answer yet: not refused
  app().ReplaceGdprAdvertising(GdprStatus::OptOut);
  service->SetConsent();
  app().ReplaceGdprAdvertising(GdprStatus::OptIn);
  service->SetConsent();
  EXPECT_EQ(provider->consents, (std::vector<bool>{true, false, true}));
}

// --- pacing -------------------------------------------------------------------------------------

struct PacingCase {
  const char* name;
  bool firstSession;
  int firstAdFreeSeconds, adFreeSeconds, adFreeSkips;
  std::vector<std::pair<double, bool>> requests;  // seconds after start, shown
};

// A request passes when enough time or enough skips have gone by. In the second case 10, 20 and 30
// s are skips, so 40 s passes on 3 skips although 60 s are not over. That resets both: 50 s is too
// early, and 100 s passes on time, 60 s after 40.
TEST_F(AdServiceTest, InterstitialsArePacedByTimeAndBySkips) {
  const std::vector<PacingCase> cases = {
      {"no skips needed", false, 0, 60, 0, {{0, true}, {1, true}, {2, true}}},
      {"three skips, then time",
       false,
       0,
       60,
       3,
       {{10, false}, {20, false}, {30, false}, {40, true}, {50, false}, {100, true}}},
      {"first session waits for the longer time", true, 120, 60, 100, {{59, false}, {119, false}, {120, true}}},
      {"first session shorter than the interval", true, 30, 60, 100, {{59, false}, {60, true}}},
      {"later session", false, 120, 60, 100, {{59, false}, {60, true}, {119, false}, {120, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Make(c.firstAdFreeSeconds, c.adFreeSeconds, c.adFreeSkips);
    AppInitialized(c.firstSession);
    for (const auto& [at, shown] : c.requests) {
      At(at);
      EXPECT_EQ(Request(), shown) << "at " << at << " s";
    }
    // The old facade must go before the next case builds its own on the same contexts and
    // provider, or both would react to the events.
    service.reset();
  }
}

TEST_F(AdServiceTest, AppInitializedSetsThePacingStateAndPreloads) {
  FacadeLog log;
  Make(120, 60, 3);
  // Sets the flags by hand because the AppInitialized helper clears the recorded calls this test
  // checks.
  app().isFirstSession(true);
  app().isAppInitialized(true);
  Frame();
  // The stored time lies in the future to stretch the first wait: 120 - 60 = 60 s ahead, so the
  // usual 60 s interval ends 120 s after the start.
  EXPECT_EQ(app().lastInterstitial().Value, time->utc + 60s);
  EXPECT_EQ(app().skippedInterstitial().Value, 0);
  EXPECT_EQ(provider->calls, std::vector<std::string>{"PreloadAds"});
  EXPECT_EQ(log.Of("AdService"), std::vector<std::string>{"OnAnyAppInitialized"});
}

// The number in the log is the count before the request raises it, hence 0, 1 and 2 for three
// skips. At 40 s the count has reached 3 and the advert is shown.
TEST_F(AdServiceTest, SkipsAreLoggedWithTheCountBeforeTheRequest) {
  Make(0, 60, 3);
  AppInitialized(false);
  FacadeLog log;
  for (double at : {10.0, 20.0, 30.0, 40.0}) {
    At(at);
    Request();
  }
  EXPECT_EQ(log.Of("AdService"), (std::vector<std::string>{"ShowInterstitial - skip 0", "ShowInterstitial - skip 1",
                                                           "ShowInterstitial - skip 2", "ShowInterstitial",
                                                           "ShowInterstitial - onComplete"}));
  for (const auto& line : log.lines) EXPECT_EQ(line.level, ecs::LogLevel::Debug) << line.message;
}

TEST_F(AdServiceTest, ARequestBeforeAppInitializedMeetsNoTimeRule) {
  // An interval of 0 would let every request through if time were measured. Without a stored last
  // time that rule does not apply, so two requests are skipped and the third passes on the skip
  // count.
  Make(0, 0, 2);  // by time alone, any moment would do
  EXPECT_FALSE(app().hasLastInterstitial());
  EXPECT_FALSE(Request());
  EXPECT_FALSE(Request());
  EXPECT_EQ(Skipped(), 2);
  EXPECT_TRUE(Request()) << "the skip rule still applies";
}

// A missing advert and disabled ads both complete the request at once but are not pacing
// decisions, so the skip count stays at 0.
TEST_F(AdServiceTest, NothingReadyOrAdsDisabledCompletesAtOnceWithoutASkip) {
  Make(0, 0, 0);
  AppInitialized(false);
  provider->interstitialReady = false;
  EXPECT_FALSE(Request());
  provider->interstitialReady = true;
  app().areAdsDisabled(true);
  EXPECT_FALSE(service->ShouldShowInterstitial());
  EXPECT_FALSE(Request());
  EXPECT_EQ(Skipped(), 0);
}

TEST_F(AdServiceTest, BlockersSkipEveryRequestUntilTheLastIsRemoved) {
  // All pacing values are 0, so nothing but the blockers can refuse these requests.
  Make(0, 0, 0);
  AppInitialized(false);
  int a = 0, b = 0;
  service->Block(&a);
  service->Block(&a);
  service->Block(&b);
  // Unlike a request with no advert ready, a blocked one counts as a skip: 12 requests give 12.
  for (int i = 0; i < 12; ++i) EXPECT_FALSE(Request());
  EXPECT_EQ(Skipped(), 12);
  service->Unblock(&a);  // once is enough for a blocker set twice
  EXPECT_TRUE(app().areAdsBlocked());
  EXPECT_FALSE(Request());
  service->Unblock(&b);
  EXPECT_FALSE(app().areAdsBlocked());
  EXPECT_TRUE(Request());
}

// --- the show sequence --------------------------------------------------------------------------

TEST_F(AdServiceTest, AShownInterstitialIsCoveredCountedAndResetsThePacing) {
  Make(0, 30, 5);
  AppInitialized(true);
  // Ten seconds are too few for the 30 s interval, so the preset 5 skips are what lets this
  // request through.
  app().ReplaceSkippedInterstitial(5);
  app().ReplaceTotalInterstitials(4);
  At(10);
  int completions = 0;
  service->ShowInterstitial("level_fail", [&] { ++completions; });
  ASSERT_EQ(provider->calls.back(), "ShowInterstitial(level_fail)");
  EXPECT_TRUE(app().isAsyncLoading());
  EXPECT_TRUE(app().asyncLoadingEntity()->isCancelable());
  EXPECT_TRUE(app().asyncLoadingEntity()->isAsyncLoadingFadeIn());
  EXPECT_TRUE(app().isShowingAd());
  EXPECT_EQ(completions, 0);

  // Fifteen seconds pass between request and answer, so the checks below prove that the pacing
  // time is taken when the advert ends, not when it was asked for.
  At(25);  // the advert is on screen
  provider->interstitialAnswer(true);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(app().isAsyncLoading());
  EXPECT_EQ(app().interstitial().Value, time->utc);
  EXPECT_EQ(app().lastInterstitial().Value, time->utc);
  EXPECT_EQ(app().skippedInterstitial().Value, 0);
  EXPECT_EQ(app().totalInterstitials().Value, 5);
  // There was no first-session value before, yet it becomes 5: it takes over the new total instead
  // of counting from 0.
  EXPECT_EQ(app().totalInterstitialsFirstSession().Value, 5);
  EXPECT_TRUE(app().isShowingAd()) << "removed with its holder at the end of the frame";
  Frame();
  EXPECT_FALSE(app().isShowingAd());
}

TEST_F(AdServiceTest, AFailedInterstitialNeitherCountsNorResetsThePacing) {
  Make(0, 0, 0);
  AppInitialized(false);
  app().ReplaceSkippedInterstitial(3);
  const DateTime last = app().lastInterstitial().Value;
  // Moves the clock away from the stored time; otherwise a wrong reset would write the same value
  // and go unnoticed.
  Frame(5);
  int completions = 0;
  service->ShowInterstitial("level_retry", [&] { ++completions; });
  provider->interstitialAnswer(false);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(app().skippedInterstitial().Value, 3);
  EXPECT_EQ(app().lastInterstitial().Value, last);
  EXPECT_FALSE(app().hasTotalInterstitials());
  EXPECT_FALSE(app().isAsyncLoading());
  Frame();
  EXPECT_FALSE(app().isShowingAd());
  EXPECT_EQ(NoAdsPopups(), 0);
}

TEST_F(AdServiceTest, ForceShowSkipsThePacingAndLeavesItsState) {
  // With an hour and 100 skips required, an ordinary request would be refused here.
  Make(0, 3600, 100);
  AppInitialized(false);
  app().ReplaceSkippedInterstitial(7);
  const DateTime last = app().lastInterstitial().Value;
  FacadeLog log;
  bool done = false;
  service->ForceShowInterstitial("cheat", [&] { done = true; });
  provider->interstitialAnswer(true);
  EXPECT_TRUE(done);
  // A forced advert counts in the total, but the skip count and the last time stay, so it does not
  // delay the next ordinary one.
  EXPECT_EQ(app().totalInterstitials().Value, 1);
  EXPECT_FALSE(app().hasTotalInterstitialsFirstSession()) << "not the first session";
  EXPECT_EQ(app().skippedInterstitial().Value, 7);
  EXPECT_EQ(app().lastInterstitial().Value, last);
  EXPECT_EQ(log.Of("AdService"), (std::vector<std::string>{"ForceShowInterstitial", "Interstitial - onComplete"}));
}

// The fade-in lasts 0.25 s: after 0.2 s the back-end is still untouched, after 0.3 s it has been
// called. On scaled time the step would be 0 and the advert would never start.
TEST_F(AdServiceTest, TheBackEndIsCalledOnceTheFadeInHasPassedInUnscaledTime) {
  Make(0, 0, 0, 0.25f);
  AppInitialized(false);
  time->scale = 0.f;  // the game is paused: the fade-in still runs
  service->ShowInterstitial("level_complete", {});
  EXPECT_TRUE(provider->calls.empty());
  Frame(0.2);
  EXPECT_TRUE(provider->calls.empty());
  Frame(0.1);
  EXPECT_EQ(provider->calls, std::vector<std::string>{"ShowInterstitial(level_complete)"});
}

// The other tests depend on this: with a fade-in of 0 they can answer right after the request,
// with no frame in between.
TEST_F(AdServiceTest, WithoutFadeInTheBackEndIsCalledInTheSameCall) {
  Make(0, 0, 0, 0.f);
  AppInitialized(false);
  service->ShowRewardedVideo("level_hint", {}, {});
  EXPECT_EQ(provider->calls, std::vector<std::string>{"ShowRewardedVideo(level_hint)"});
}

// Each advert has its own holder for the showing flag. Cleanup of the first holder must not take
// away the flag the second advert has just set.
TEST_F(AdServiceTest, ASecondAdvertInTheFrameTheFirstEndedKeepsItsFlag) {
  Make(0, 0, 0);
  AppInitialized(false);
  service->ShowInterstitial("level_complete", {});
  provider->interstitialAnswer(true);  // the first holder is marked destroyed
  service->ShowRewardedVideo("level_revive", {}, {});
  Frame();  // cleanup destroys the first holder
  EXPECT_TRUE(app().isShowingAd()) << "the second advert is still on screen";
  provider->rewardedAnswer(true);
  Frame();
  EXPECT_FALSE(app().isShowingAd());
}

// Two buttons pressed in one frame ask for two adverts; the back-end shows one at a time.
TEST_F(AdServiceTest, ARequestWhileAnAdvertIsUnderWayIsRefusedAndTheFirstKeepsItsOverlay) {
  struct Case {
    const char* name;
    bool firstRewarded;
    int second;  // 0 rewarded video, 1 interstitial, 2 forced interstitial
    std::string refusedLine;
  };
  const std::vector<Case> cases = {
      {"rewarded, then rewarded", true, 0, "ShowRewardedVideo - refused: another advert is showing"},
      {"rewarded, then interstitial", true, 1, "ShowInterstitial - refused: another advert is showing"},
      {"interstitial, then rewarded", false, 0, "ShowRewardedVideo - refused: another advert is showing"},
      {"interstitial, then forced", false, 2, "ForceShowInterstitial - refused: another advert is showing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With a fade-in of 0.25 s the first request is still waiting when the second comes, before
    // the back-end has heard of either.
    Make(0, 0, 0, 0.25f);
    AppInitialized(false);
    // A count of 1 makes a change visible. No skips are required here, so the first request passes
    // regardless.
    app().ReplaceSkippedInterstitial(1);
    std::vector<std::string> first, second;
    if (c.firstRewarded)
      service->ShowRewardedVideo(
          "level_hint", [&](bool earned) { first.push_back(earned ? "reward" : "no reward"); },
          [&] { first.push_back("failed"); });
    else
      service->ShowInterstitial("level_complete", [&] { first.push_back("done"); });
    // Opened after the first request, so it holds nothing but the refusal.
    FacadeLog log;
    if (c.second == 0)
      service->ShowRewardedVideo(
          "level_skip", [&](bool) { second.push_back("reward"); }, [&] { second.push_back("failed"); });
    else if (c.second == 1)
      service->ShowInterstitial("level_fail", [&] { second.push_back("done"); });
    else
      service->ForceShowInterstitial("cheat", [&] { second.push_back("done"); });
    EXPECT_EQ(log.Of("AdService"), std::vector<std::string>{c.refusedLine});
    // A refused request is answered at once, so its caller is not left waiting: a rewarded video
    // through its failure callback, an interstitial through its completion.
    EXPECT_EQ(second, std::vector<std::string>{c.second == 0 ? "failed" : "done"});
    EXPECT_EQ(app().skippedInterstitial().Value, 1) << "a refused request is no skip";

    Frame(0.3);  // the fade-in has passed: only the first advert reaches the back-end
    ASSERT_EQ(provider->calls.size(), 1u);
    EXPECT_EQ(provider->calls[0],
              c.firstRewarded ? "ShowRewardedVideo(level_hint)" : "ShowInterstitial(level_complete)");
    Frame();
    EXPECT_TRUE(app().isAsyncLoading()) << "the advert on screen keeps its overlay";
    EXPECT_TRUE(app().isShowingAd());
    EXPECT_EQ(NoAdsPopups(), 0);
    EXPECT_TRUE(first.empty());

    if (c.firstRewarded)
      provider->rewardedAnswer(true);
    else
      provider->interstitialAnswer(true);
    EXPECT_EQ(first.size(), 1u);
    EXPECT_EQ(second.size(), 1u) << "the refused request is not answered again";
    Frame();
    EXPECT_FALSE(app().isShowingAd());

    // Once the first has ended, or its overlay was cancelled, a request is heard again.
    provider->calls.clear();
    service->ShowRewardedVideo("level_revive", {}, {});
    // Cancelling the overlay makes room for a new request but does not withdraw the old one: after
    // the fade-in both calls reach the back-end.
    app().isAsyncLoading(false);  // the player cancels the overlay
    service->ShowRewardedVideo("level_hint", {}, {});
    Frame(0.3);
    EXPECT_EQ(provider->calls,
              (std::vector<std::string>{"ShowRewardedVideo(level_revive)", "ShowRewardedVideo(level_hint)"}));
    service.reset();
    // Entities of the game context outlive the facade, so they are removed for the next case.
    for (GameEntity* e : contexts.game().GetEntities()) e->Destroy();
    Frame();
  }
}

// --- rewarded videos ----------------------------------------------------------------------------

TEST_F(AdServiceTest, RewardedVideoAnswers) {
  // One outcome of a rewarded video. Just an earned reward resets the pacing and raises the
  // totals; the popup appears when no video could be shown, not when the player closed one early.
  struct Case {
    const char* name;
    bool ready;
    int answer;  // 1 earned, 0 not earned, -1 failed
    std::vector<std::string> expectedLog;
    std::vector<std::string> expectedCallbacks;
    bool resetsPacing;
    int popups;
  };
  const std::vector<Case> cases = {
      {"not ready", false, 0, {"ShowRewardedVideo - not ready"}, {"failed"}, false, 1},
      {"earned", true, 1, {"ShowRewardedVideo", "OnRewardedVideo - True"}, {"reward(true)"}, true, 0},
      {"not earned", true, 0, {"ShowRewardedVideo", "OnRewardedVideo - False"}, {"reward(false)"}, false, 0},
      {"failed", true, -1, {"ShowRewardedVideo", "ShowRewardedVideo - fail"}, {"failed"}, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Make(0, 60, 3);
    AppInitialized(true);
    app().areAdsDisabled(true);  // rewarded videos ignore it, and the pacing and blockers
    int blocker = 0;
    service->Block(&blocker);
    app().ReplaceSkippedInterstitial(2);
    // Ten seconds separate the current time from the stored one, so a reset can be told from an
    // unchanged value.
    Frame(10);
    const DateTime last = app().lastInterstitial().Value;
    provider->rewardedVideoReady = c.ready;
    std::vector<std::string> callbacks;
    FacadeLog log;
    service->ShowRewardedVideo(
        "level_revive", [&](bool earned) { callbacks.push_back(earned ? "reward(true)" : "reward(false)"); },
        [&] { callbacks.push_back("failed"); });
    if (c.ready) {
      EXPECT_TRUE(app().isAsyncLoading());
      // The answer is given here only when the video was ready, since otherwise the back-end was
      // not asked and has no callback to run.
      if (c.answer >= 0)
        provider->rewardedAnswer(c.answer == 1);
      else
        provider->rewardedFailed();
    }
    EXPECT_EQ(log.Of("AdService"), c.expectedLog);
    EXPECT_EQ(callbacks, c.expectedCallbacks);
    EXPECT_FALSE(app().isAsyncLoading());
    // An earned reward restarts the interstitial pacing as well: the skips go from 2 to 0 and the
    // last time becomes the present one.
    EXPECT_EQ(app().skippedInterstitial().Value, c.resetsPacing ? 0 : 2);
    EXPECT_EQ(app().lastInterstitial().Value, c.resetsPacing ? time->utc : last);
    EXPECT_EQ(app().hasTotalRewardedVideos(), c.resetsPacing);
    if (c.resetsPacing) {
      EXPECT_EQ(app().totalRewardedVideos().Value, 1);
      EXPECT_EQ(app().totalRewardedVideosFirstSession().Value, 1);
      EXPECT_EQ(app().rewardedVideo().Value, time->utc);
    }
    EXPECT_EQ(NoAdsPopups(), c.popups);
    Frame();
    EXPECT_FALSE(app().isShowingAd());
    service.reset();
    for (GameEntity* e : contexts.game().GetEntities()) e->Destroy();
    // The totals and flags live in the app context, not in the facade. Left in place, the total
    // from the "earned" case would fail the check in the next one.
    if (app().hasTotalRewardedVideos()) app().RemoveTotalRewardedVideos();
    app().areAdsDisabled(false);
    app().areAdsBlocked(false);
    Frame();
  }
}

// The first answer settles the request. Were the others heard, the caller would get both a reward
// and a failure, and the total would be 2.
TEST_F(AdServiceTest, ABackEndThatAnswersTwiceIsHeardOnce) {
  Make(0, 0, 0);
  AppInitialized(false);
  std::vector<std::string> callbacks;
  service->ShowRewardedVideo(
      "level_skip", [&](bool) { callbacks.push_back("reward"); }, [&] { callbacks.push_back("failed"); });
  provider->rewardedAnswer(true);
  provider->rewardedFailed();
  provider->rewardedAnswer(true);
  EXPECT_EQ(callbacks, std::vector<std::string>{"reward"});
  EXPECT_EQ(app().totalRewardedVideos().Value, 1);
}

// --- threads ------------------------------------------------------------------------------------

TEST_F(AdServiceTest, AnAnswerFromAWorkerThreadChangesNothingUntilTheDispatcherRuns) {
  Make(0, 0, 0);
  AppInitialized(false);
  int completions = 0;
  service->ShowInterstitial("level_complete", [&] { ++completions; });
  // The answer is copied on this thread, and the join makes sure the worker has finished before
  // the checks, so the test does not depend on timing.
  std::thread([answer = provider->interstitialAnswer] { answer(true); }).join();
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(app().hasTotalInterstitials());
  EXPECT_TRUE(app().isAsyncLoading());
  // The worker's answer sits in the queue as a single entry; contexts and callbacks are touched
  // once Frame runs the dispatcher.
  EXPECT_EQ(dispatcher->pendingCount(), 1u);
  Frame();  // the main-thread queue runs
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(app().totalInterstitials().Value, 1);
  EXPECT_FALSE(app().isAsyncLoading());
}

TEST_F(AdServiceTest, InitialisationFromAWorkerThreadOpensTheGateOnTheMainThread) {
  service = std::make_shared<AdService>(contexts, provider, device);
  // The id is delivered first, so the back-end's report is the one thing the gate still waits for.
  Frame();  // the id
  // The holder must still be there after the join: the worker just queues the report, and the next
  // Frame releases the holder.
  std::thread([this] { provider->Initialized(); }).join();
  EXPECT_EQ(Holders(app()), 1);
  Frame();
  EXPECT_EQ(Holders(app()), 0);
}

TEST_F(AdServiceTest, AnAnswerAfterTheFacadeIsGoneIsDropped) {
  Make(0, 0, 0);
  AppInitialized(false);
  bool called = false;
  service->ShowInterstitial("level_complete", [&] { called = true; });
  // Copied before the facade goes, as a back-end may keep its callback longer than the facade
  // lives. The late answer must then reach neither the facade nor the caller.
  auto answer = provider->interstitialAnswer;
  service.reset();
  answer(true);
  Frame();
  EXPECT_FALSE(called);
}

// --- banner, pause, theme -----------------------------------------------------------------------

TEST_F(AdServiceTest, TheBannerShowsWhileAGameIsActiveAndAdvertsAreNotDisabled) {
  Make(0, 0, 0);
  FacadeLog log;
  app().isGameReady(true);  // no game active yet
  Frame();
  EXPECT_TRUE(provider->calls.empty());
  app().isActiveGame(true);
  // The flag is already set and its event handled, so it has to be cleared and set again to raise
  // a new one now that a game is active.
  app().isGameReady(false);
  app().isGameReady(true);
  Frame();
  EXPECT_EQ(provider->calls, (std::vector<std::string>{"ShowBanner", "SetBannerBackgroundColor(0.1, 0.2, 0.3, 1)"}));
  provider->calls.clear();
  // Disabling ads destroys the banner; enabling them shows it again, colour included, without
  // another game-ready event. Each change gets a frame of its own so that its event is handled
  // before the next.
  app().areAdsDisabled(true);
  Frame();
  app().areAdsDisabled(false);
  Frame();
  EXPECT_EQ(provider->calls,
            (std::vector<std::string>{"DestroyBanner", "ShowBanner", "SetBannerBackgroundColor(0.1, 0.2, 0.3, 1)"}));
  EXPECT_EQ(log.Of("AdService"),
            (std::vector<std::string>{"ShowBanner - Ignore because ads are disabled", "ShowBanner", "OnAnyAdsDisabled",
                                      "DestroyBanner", "OnAnyAdsDisabledRemoved", "ShowBanner"}));
}

TEST_F(AdServiceTest, ANewThemeRecoloursTheBanner) {
  Make(0, 0, 0);
  // The colour is passed on by the theme event alone, although no banner has been shown in this
  // test. The alpha of 0.5 checks that the fourth component arrives too.
  config().ReplaceThemeConfig(facade_test::MakeTheme(0.f, math::Color(1.f, 0.f, 0.f, 0.5f)));
  Frame();
  EXPECT_EQ(provider->calls, std::vector<std::string>{"SetBannerBackgroundColor(1, 0, 0, 0.5)"});
}

// Setting the flag and removing it are separate events, and each must give exactly one call with
// the matching value.
TEST_F(AdServiceTest, PausesAreForwarded) {
  Make(0, 0, 0);
  FacadeLog log;
  app().isAppPaused(true);
  Frame();
  app().isAppPaused(false);
  Frame();
  EXPECT_EQ(provider->calls, (std::vector<std::string>{"OnApplicationPause(true)", "OnApplicationPause(false)"}));
  EXPECT_EQ(log.Of("AdService"), (std::vector<std::string>{"OnAnyAppPaused", "OnAnyAppPausedRemoved"}));
}

TEST_F(AdServiceTest, AssertConsentAlertCompletesAtOnce) {
  Make(0, 0, 0);
  bool done = false;
  service->AssertConsentAlert([&] { done = true; });
  EXPECT_TRUE(done);
  // An empty callback has to be accepted as well.
  EXPECT_NO_THROW(service->AssertConsentAlert({}));
}

// --- buttons ------------------------------------------------------------------------------------

struct FakeButton {
  // Keeps the whole history and not just the last value, so a test can see that the button was
  // switched off once and on once. With no entry yet it counts as interactable.
  std::vector<bool> states;
  bool IsInteractable() const { return states.empty() || states.back(); }
  void IsInteractable(bool value) { states.push_back(value); }
};

TEST_F(AdServiceTest, ButtonsAreNotInteractableUntilTheAnswer) {
  Make(0, 0, 0);
  AppInitialized(false);
  FakeButton button;
  std::vector<std::string> order;
  // The callback records the button's state at the moment it runs: the button must be on again
  // before the caller hears of the end, so the caller's own change to it is not overwritten.
  AdServiceUiButtonExtension::ShowInterstitial(
      *service, button, "level_complete", [&] { order.push_back(button.IsInteractable() ? "done, on" : "done, off"); });
  EXPECT_EQ(button.states, std::vector<bool>{false});
  provider->interstitialAnswer(true);
  EXPECT_EQ(order, std::vector<std::string>{"done, on"});

  FakeButton reward;
  int rewards = 0, failures = 0;
  // Used for three outcomes in turn: closed early, earned and failed. They give one reward and one
  // failure, as the early close calls neither callback.
  const auto show = [&] {
    AdServiceUiButtonExtension::ShowRewardedVideo(
        *service, reward, "level_hint", [&] { ++rewards; }, [&] { ++failures; });
  };
  show();
  provider->rewardedAnswer(false);  // closed early: no reward
  EXPECT_EQ(reward.states, (std::vector<bool>{false, true}));
  EXPECT_EQ(rewards, 0);
  show();
  provider->rewardedAnswer(true);
  show();
  provider->rewardedFailed();
  EXPECT_EQ(rewards, 1);
  EXPECT_EQ(failures, 1);
  EXPECT_TRUE(reward.IsInteractable());
}

// The UI kit's own button: its IsInteractable is a field, and a pending advert keeps the button
// from responding to a second tap until the answer.
TEST_F(AdServiceTest, AKitButtonIgnoresTapsWhileItsAdvertIsPending) {
  Make(0, 0, 0);
  AppInitialized(false);
  engine::Scene scene;
  engine::SceneObject& object = ui::createUiObject(scene, "Button", nullptr).sceneObject();
  object.addComponent<UiElement>().IsThemeable = false;
  UiButtonBase& button = object.addComponent<UiImageButton>();
  int taps = 0, rewards = 0;
  button.AddClickListener(this, "Tap", [&](UiButtonBase*) { ++taps; });
  // Makes sure the button responds before any advert, so that the later refusal can be put down to
  // the pending request.
  ASSERT_TRUE(button.RespondsToInteraction());

  // The failure callback is null here; the extension must cope with either callback missing.
  AdServiceUiButtonExtension::ShowRewardedVideo(
      *service, button, "level_hint", [&] { ++rewards; }, nullptr);
  EXPECT_FALSE(button.IsInteractable);
  EXPECT_FALSE(button.RespondsToInteraction()) << "a second tap cannot ask again";
  provider->rewardedAnswer(true);
  EXPECT_TRUE(button.RespondsToInteraction());
  EXPECT_EQ(rewards, 1);

  AdServiceUiButtonExtension::ShowInterstitial(*service, button, "level_complete", nullptr);
  EXPECT_FALSE(button.RespondsToInteraction());
  provider->interstitialAnswer(true);
  EXPECT_TRUE(button.RespondsToInteraction());

  // An answer after the asking view has gone leaves the button and the reward alone.
  auto owner = std::make_shared<int>(0);
  AdServiceUiButtonExtension::ShowRewardedVideo(
      *service, button, "level_hint", [&] { ++rewards; }, nullptr, std::weak_ptr<const void>(owner));
  // The weak pointer passed above has now expired, so the answer must skip both the reward, which
  // stays at 1, and the button, which stays switched off.
  owner.reset();
  provider->rewardedAnswer(true);
  EXPECT_EQ(rewards, 1);
  EXPECT_FALSE(button.IsInteractable);
  EXPECT_EQ(taps, 0);
}

// --- the app's wiring ---------------------------------------------------------------------------

TEST(AdServiceAppTest, TheAppRunsWithNoAdSdkAndEveryAdvertIsNotReady) {
  facade_test::AppHarness harness;
  harness.Start();
  // Gives the start-up gates frames in which to open after Start.
  for (int i = 0; i < 3; ++i) harness.Frame();
  ASSERT_TRUE(AdService::Instance);
  ASSERT_TRUE(TrackingService::Instance);
  EXPECT_TRUE(harness.app().isAppInitialized()) << "the null back-end starts and opens the gate";

  int completions = 0, failures = 0;
  // With no advert ready, both requests are answered within the call, so the counts can be checked
  // without another frame and no showing flag is left behind.
  AdService::Instance->ShowInterstitial("level_complete", [&] { ++completions; });
  AdService::Instance->ShowRewardedVideo("level_revive", {}, [&] { ++failures; });
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(failures, 1);
  EXPECT_FALSE(harness.app().isShowingAd());
  // Stop has to clear the static instances, or they would outlive the contexts they were built on
  // and reach the next test.
  harness.Stop();
  EXPECT_FALSE(AdService::Instance) << "torn down with the app";
  EXPECT_FALSE(TrackingService::Instance);
}

}  // namespace
