// Adverts over the ad-mediation sandbox with a manual clock: the banner, the stored ad
// state, the user-id gate, the no-video popup and the debug back-end.
#include "tests/services/ads/ads_test_support.h"

namespace {

using ads_test::AdsTest;
using facade_test::FacadeLog;

// --- banner ------------------------------------------------------------------------------------

TEST_F(AdsTest, TheBannerShowsOnceAtItsPositionTakesColoursOnlyWhileShownAndTracksClicks) {
  Start(R"({"banner": {"clickAfterFrames": 2}})");
  provider->SetBannerBackgroundColor(math::Color(1, 0, 0, 1));
  // A colour set before ShowBanner never reaches the SDK, and the final count of 1 shows that it
  // is not kept and sent later either.
  EXPECT_EQ(Count("SetBannerBackgroundColor"), 0) << "no banner yet";
  provider->ShowBanner();
  provider->SetBannerBackgroundColor(math::Color(0.2f, 0.4f, 0.6f, 1));
  provider->ShowBanner();  // a repeated request replaces the banner
  const auto lines = sandboxes->recorder().Lines(sdk::streams::kAds);
  // Two CreateBanner lines are recorded; find_if stops at the first, whose second parameter is the
  // position.
  const auto create =
      std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l["name"] == "CreateBanner"; });
  ASSERT_NE(create, lines.end());
  EXPECT_EQ((*create)["params"][1]["value"], "BottomCenter");
  EXPECT_EQ(Count("CreateBanner"), 2);
  EXPECT_EQ(Count("DestroyBanner"), 1) << "the first banner goes before the second comes";
  EXPECT_TRUE(sandboxes->overlays().banner.visible);
  // The script clicks the banner after 2 frames, so 3 frames are enough for the click to reach the
  // journal.
  Frames(3);
  ASSERT_EQ(journal.size(), 1u);
  // rfind with start 0 tests for a prefix: the empty trigger is pinned here, while the rest of the
  // line may vary.
  EXPECT_EQ(journal[0].rfind("t:TrackBannerClick(, ", 0), 0u)
      << "empty trigger before any interstitial: " << journal[0];
  provider->DestroyBanner();
  EXPECT_FALSE(sandboxes->overlays().banner.visible);
  provider->SetBannerBackgroundColor(math::Color(1, 1, 1, 1));
  // Three colours were requested in all: one before the banner, one while it was up and one after
  // DestroyBanner. Only the middle one counts.
  EXPECT_EQ(Count("SetBannerBackgroundColor"), 1);
}

// --- AdsFeature: stored state, banner system, user id ------------------------------------------

class AdsFeatureTest : public AdsTest {
 protected:
  // Sets up the sandbox through Make, then starts AdsFeature on top of it. A test that expects
  // restored values must fill the store before calling this, because Initialize reads it.
  void Build() {
    Make("{}");
    // The provider from Make is dropped so that the feature itself creates the one under test.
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
  // This body runs before the members are destroyed, so the feature is torn down while engine_,
  // environment_ and store still exist. feature is null in a test that does not call Build.
  // AdService::Instance is static and would otherwise carry over into the next test.
  ~AdsFeatureTest() override {
    if (feature) feature->TearDown();
    feature.reset();
    AdService::Instance.reset();
  }
  // Plays one application frame: the ad systems run first, then the event systems, and Cleanup
  // comes last, once all of them have had their turn at the frame's changes.
  void Run() {
    Frame();
    feature->Execute();
    userId->Execute();
    appEvents.Execute();
    appCleanup.Cleanup();
  }

  // AppServices holds a raw pointer to this store, so it is declared ahead of the feature and
  // outlives it.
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
    // Each pass ends with 0 or 1 in the store. Removing the key first keeps a missing case truly
    // missing, wherever it stands in the list.
    store.deleteKey(AdsDisabledUserDataSystem::kKey);
    if (c.stored >= 0) store.setInt(AdsDisabledUserDataSystem::kKey, c.stored);
    contexts.app().areAdsDisabled(false);
    AdsDisabledUserDataSystem system(contexts, store);
    system.Initialize();
    EXPECT_EQ(contexts.app().areAdsDisabled(), c.disabled) << c.stored;
    // Flipping the flag forces a write of the opposite state. Stored 1 reads as disabled, flips to
    // false and writes 0; stored 2 reads as enabled, flips to true and writes 1.
    contexts.app().areAdsDisabled(!c.disabled);
    system.Execute();
    EXPECT_EQ(store.getInt(AdsDisabledUserDataSystem::kKey, -1), c.disabled ? 0 : 1) << "the next change writes 1 or 0";
  }
}

TEST_F(AdsFeatureTest, TheCountersAreRestoredAndWrittenBackInTheFrameTheyChange) {
  // Three of the four keys are filled before Build; the fourth stays absent to show the default.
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
  // This counter was not touched in the frame, so the stored 3 must survive the writes of the
  // others.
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
  // Set while no banner is up, so this covers the refusal of a new banner, not the removal of a
  // visible one.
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
  // The recorder keeps its lines between passes, so this is a running total: 1, 2, 2, 3. The
  // second pass sends the same id again and still counts as a call.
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
  // Searching from the back finds the latest call. Its id comes from the fourth pass, since the
  // refused third one recorded nothing.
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
    // The inner scope destroys the engine before the tween manager is reset and the shared
    // Contexts is released; contexts is only a reference to that shared instance.
    engine::EngineOptions options;
    options.assetsRoot = "assets";
    engine::Engine engine{options};
    engine::MemorySettingsStore store;
    InitThemesSystem(contexts).Initialize();
    ThemeUserDataSystem(contexts, &store).Initialize();
    // Advances scaled and unscaled time by 1 s, long enough to end whichever popup animation is
    // running.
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
    // The same click is repeated in each state below. Only the last one, after the resume
    // animation has ended, may mark the entity destroyed.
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
  // Constructing the debug provider is enough to make a rewarded video available; neither consent
  // nor a load comes first.
  EXPECT_TRUE(contexts.app().isRewardedVideoAvailable());
  // Subscribed before SetConsent, because the debug back-end reports that it is initialised inside
  // that call, with no frame in between.
  debug.AddOnInitialized(Action(this, "Initialized", [this] { ++initialized; }));
  debug.SetConsent(true);
  EXPECT_EQ(initialized, 1);
  bool interstitial = false, earned = false;
  debug.ShowInterstitial("cheat", [&](bool ok) { interstitial = ok; });
  debug.ShowRewardedVideo("cheat", [&](bool ok) { earned = ok; }, {});
  EXPECT_FALSE(contexts.app().isRewardedVideoAvailable());
  // Scaled time stays at 0 throughout, so the delays must run on the unscaled clock. The steps add
  // up to 0.9 s, too early for an answer, then 1.1 s, past the answer, then 3.1 s, past the return
  // of availability.
  tween::defaultManager().update(0.f, 0.9f);
  EXPECT_FALSE(interstitial || earned);
  tween::defaultManager().update(0.f, 0.2f);
  EXPECT_TRUE(interstitial && earned) << "1 s of unscaled time";
  EXPECT_FALSE(contexts.app().isRewardedVideoAvailable());
  tween::defaultManager().update(0.f, 2.f);
  EXPECT_TRUE(contexts.app().isRewardedVideoAvailable()) << "back after 3 s";
  // The whole journal is compared, so the debug provider must track no Ltv, click or rewarded
  // completion. The word debug stands where the other provider puts its funnel id.
  EXPECT_EQ(journal, (std::vector<std::string>{"t:TrackInterstitialShow(cheat, 1, debug, 0.1, , debug, test)",
                                               "t:TrackRewardedVideoShow(cheat, debug)"}));
  EXPECT_EQ(log.Of("DebugAdProvider")[0], "DebugAdProvider has consent: True");
}

}  // namespace
