// The tracking start-up, the consent switch and the feeders against the facade with a
// recording tracker: tracker order, consent from the held or stored analytics answer,
// nothing passed on without consent, a failing tracker isolated, the screen-name rule, the
// link and message reports (a repeated query key reports nothing), network status, skin
// selection and unlock reports, and the two authorisation systems.
#include "services/tracking/tracking_systems.h"

#include "entity/game/contexts_extensions.h"
#include "frame/core/push_message.h"
#include "frame/facades/recording_tracker.h"
#include "frame/facades/test_log.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings_store.h"
#include "services/tracking/adjust_tracker.h"
#include "services/tracking/debug_tracker.h"
#include "services/tracking/engine_analytics_tracker.h"
#include "services/tracking/facebook_tracker.h"
#include "services/tracking/firebase_tracker.h"
#include "tracker_fixture.h"

#include <typeinfo>

namespace tracking_test {
namespace {

using facade_test::FacadeLog;
using facade_test::RecordingTracker;

// Installs a facade with one recording tracker as the global instance. Whatever a system reports
// through the facade lands in the journal as "T:Operation(arguments)", which most tests below
// compare whole, so order and repeats count too.
class SystemsTest : public TrackerFixture {
 protected:
  SystemsTest() {
    TrackingService::Instance =
        std::make_shared<TrackingService>(contexts(), std::vector<std::shared_ptr<ITracker>>{recorder}, device);
    // A new facade has no consent and passes nothing on; without this line the journal would stay
    // empty in each test.
    TrackingService::Instance->SetGdprConsent(true);
  }
  // Runs before the base destructor, so the facade is released while the contexts and sandboxes
  // still exist.
  ~SystemsTest() override { TrackingService::Instance.reset(); }

  // Must stay declared before recorder, which is constructed from it; members are initialised in
  // declaration order.
  std::vector<std::string> journal;
  std::shared_ptr<RecordingTracker> recorder = std::make_shared<RecordingTracker>("T", journal);
  engine::Device device;
};

// --- start-up and consent ---------------------------------------------------------------------

TEST_F(SystemsTest, TheTrackersComeInTheirFixedOrder) {
  const auto trackers = InitTrackingSystem::MakeTrackers(contexts());
  // ASSERT ends the test on a wrong count, since the indexing below would otherwise run past the
  // end of the vector.
  ASSERT_EQ(trackers.size(), 5u);
  // typeid compares the exact dynamic type, so a class derived from the expected tracker would not
  // pass either.
  EXPECT_EQ(typeid(*trackers[0]), typeid(DebugTracker));
  EXPECT_EQ(typeid(*trackers[1]), typeid(FacebookTracker));
  EXPECT_EQ(typeid(*trackers[2]), typeid(FirebaseTracker));
  EXPECT_EQ(typeid(*trackers[3]), typeid(AdjustTracker));
  EXPECT_EQ(typeid(*trackers[4]), typeid(EngineAnalyticsTracker));
}

// One row gives the answer held in the App context, the one in the settings store, whether the
// GDPR applies, and the consent that must result.
struct ConsentCase {
  std::string name;
  std::optional<GdprStatus> held;  // App GdprAnalytics
  // In the rows below 1 means opted in and 2 opted out; nullopt leaves the key out of the store.
  std::optional<int> stored;       // "Velmar.Gdpr.Consent.Analytics"
  bool underGdpr;
  bool consent;
};

// SystemsTest already is a ::testing::Test, so the parameter comes from the bare interface;
// TestWithParam would bring in a second Test base.
class ConsentTest : public SystemsTest, public ::testing::WithParamInterface<ConsentCase> {};

TEST_P(ConsentTest, ConsentIsSetWhenTheServicesAreUp) {
  const ConsentCase& c = GetParam();
  TrackingService::Instance->SetGdprConsent(!c.consent);  // the system must set it either way
  // The system gets the store by address, so the store is declared first and outlives it.
  engine::MemorySettingsStore store;
  if (c.stored) store.setInt(kGdprAnalyticsKey, *c.stored);
  if (c.held) app().ReplaceGdprAnalytics(*c.held);
  app().isUserAffectedByGdpr(c.underGdpr);
  TrackingConsentSystem system(contexts(), &store);
  system.Execute();
  EXPECT_EQ(TrackingService::Instance->consent(), !c.consent) << "nothing before AllServicesInitialized";
  app().areAllServicesInitialized(true);
  system.Execute();
  EXPECT_EQ(TrackingService::Instance->consent(), c.consent);
}

// A held answer beats the stored one: HeldOptIn grants although 2 is stored, HeldOptOut refuses
// although 1 is. With nothing held the stored number decides, whatever the GDPR flag says. With
// neither, consent is given only outside the GDPR. The row names become part of the test names, so
// they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(HeldOrStored, ConsentTest,
                         ::testing::Values(ConsentCase{"HeldOptIn", GdprStatus::OptIn, 2, true, true},
                                           ConsentCase{"HeldOptOut", GdprStatus::OptOut, 1, false, false},
                                           ConsentCase{"HeldNotAffected", GdprStatus::NotAffected, std::nullopt, true,
                                                       true},
                                           ConsentCase{"StoredOptOut", std::nullopt, 2, false, false},
                                           ConsentCase{"StoredOptIn", std::nullopt, 1, true, true},
                                           ConsentCase{"MissingUnderGdpr", std::nullopt, std::nullopt, true, false},
                                           ConsentCase{"MissingOutsideGdpr", std::nullopt, std::nullopt, false, true}),
                         [](const ::testing::TestParamInfo<ConsentCase>& testInfo) { return testInfo.param.name; });

TEST_F(SystemsTest, WithoutConsentNoTrackerSeesAnything) {
  FacadeLog log;
  // A separate facade with the real trackers. SetGdprConsent is not called on it, so it keeps its
  // initial state, which is no consent.
  TrackingService facade(contexts(), InitTrackingSystem::MakeTrackers(contexts()), device);
  facade.TrackSessionStart();
  facade.TrackLevelStart(0, 0, false);
  facade.TrackScreen("Twinspot", "main");
  EXPECT_TRUE(sandboxes->recorder().AllLines().empty());
  // The debug tracker writes to the log and not to the recorder, so an empty recorder alone would
  // not prove that it stayed silent.
  EXPECT_TRUE(log.Of("DebugTracker").empty());
}

TEST_F(SystemsTest, AFailingTrackerIsLoggedAndTheOthersStillReport) {
  FacadeLog log;
  TrackingService facade(contexts(), InitTrackingSystem::MakeTrackers(contexts()), device);
  facade.SetGdprConsent(true);
  // Level numbers go out one higher than they come in: 3 and 4 are reported as 4 and 5.
  facade.TrackLevelStart(3, 4, false);  // the Firebase tracker finds no level start time
  EXPECT_EQ(log.Of("DebugTracker"), std::vector<std::string>{"TrackLevelStart(4, 5, False)"});
  EXPECT_EQ(Lines(sdk::streams::kSocial),
            std::vector<std::string>{"level_start(level:t=4, shown_level:t=5, reused:t=False)"});
  EXPECT_TRUE(Lines(sdk::streams::kFirebaseAnalytics).empty());
  // Engine analytics comes after Firebase in the tracker order, so its line shows that the facade
  // went on past the failure. The same numbers are integers here and text in the social stream.
  EXPECT_EQ(Lines(sdk::streams::kEngineAnalytics),
            std::vector<std::string>{"level_start(level_index:i=4, shown_level:i=5, reused:b=false)"});
  // The text of the failure ends up in the log under the facade's own tag, exactly once.
  EXPECT_EQ(log.Of("TrackingService"), std::vector<std::string>{"LevelStartTimestamp is missing"});
}

TEST_F(SystemsTest, InitializeSetsTheFacadeAndTearDownTakesItAway) {
  // Drops the fixture's facade, so that the instance found below can only come from Initialize().
  TrackingService::Instance.reset();
  engine::Engine engine;
  AppServices services;
  AppSystemsEnvironment environment{contexts(), std::this_thread::get_id(), engine, services};
  InitTrackingSystem system(environment);
  system.Initialize();
  ASSERT_TRUE(TrackingService::Instance);
  EXPECT_FALSE(TrackingService::Instance->consent());
  // The fixture's facade holds no AdjustTracker, so finding one shows that the real trackers were
  // installed.
  EXPECT_NO_THROW(TrackingService::Instance->GetTracker<AdjustTracker>());
  system.TearDown();
  EXPECT_FALSE(TrackingService::Instance);
}

// --- screen names -----------------------------------------------------------------------------

struct ScreenCase {
  std::string asset;  // empty: no modal
  std::string screen;
};

// ScreenName is static and works on its arguments alone, so no contexts or sandboxes are needed.
class ScreenNameTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenNameTest, NameOfTheTopModal) {
  const std::string& asset = GetParam().asset;
  // A null asset stands for "no modal"; the row's empty string is turned into it here.
  EXPECT_EQ(TrackTopModalSystem::ScreenName(asset.empty() ? nullptr : &asset, "Twinspot"), GetParam().screen);
}

// The game's name, the words Screen, Popup and Menu, and spaces drop out, and the rest is
// lower-cased: "Twinspot LevelCompletePopup" gives "levelcomplete", and "Skin Screen Popup" loses
// both endings. No modal gives "game".
INSTANTIATE_TEST_SUITE_P(Examples, ScreenNameTest,
                         ::testing::Values(ScreenCase{"Twinspot MainMenu", "main"},
                                           ScreenCase{"Twinspot LevelCompletePopup", "levelcomplete"},
                                           ScreenCase{"SettingsScreen", "settings"}, ScreenCase{"NoAdsPopup", "noads"},
                                           ScreenCase{"", "game"}, ScreenCase{"Skin Screen Popup", "skin"}));

TEST_F(SystemsTest, TopModalIsReportedWhenTheHistoryChangesAndAdvertsTakeOver) {
  TrackTopModalSystem system(contexts());
  // The active game supplies the first argument of each TrackScreen line.
  AppEntity* twinspot = app().CreateEntity();
  twinspot->AddGame("Twinspot", nullptr);
  twinspot->isActiveGame(true);
  GameEntity* menu = game().CreateEntity();
  menu->AddAsset("Twinspot MainMenu");
  auto history = std::make_shared<std::vector<GameEntity*>>();
  game().ReplaceModalHistory(history);
  system.Execute();
  history->push_back(menu);
  // The vector was changed in place, so replacing the component with the same pointer is what
  // announces the change.
  game().ReplaceModalHistory(history);
  system.Execute();
  system.Execute();  // nothing new: no report
  app().isShowingAd(true);
  system.Execute();
  app().isShowingAd(false);
  system.Execute();
  // Five runs leave four lines: the empty history reads as "game", and the end of the advert
  // reports the unchanged top modal again.
  EXPECT_EQ(journal, (std::vector<std::string>{"T:TrackScreen(Twinspot, game)", "T:TrackScreen(Twinspot, main)",
                                               "T:TrackScreen(Twinspot, ad)", "T:TrackScreen(Twinspot, main)"}));
}

// --- links and messages ---------------------------------------------------------------------

struct LinkCase {
  std::string link;
  std::vector<std::string> journal;
};

class DeepLinkTest : public SystemsTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(DeepLinkTest, ReportsTheLinkId) {
  FacadeLog log;
  TrackDynamicLinkSystem system(contexts());
  app().ReplaceDynamicLink(GetParam().link);
  system.Execute();
  EXPECT_EQ(journal, GetParam().journal);
  // A link that is not reported has to leave exactly one log line to say so.
  if (GetParam().journal.empty()) {
    EXPECT_EQ(log.Of("TrackingSystems").size(), 1u);
  }
}

// The id is read from the query, percent-decoded and without the fragment: "id=x%20y#top" gives "x
// y". A link without an id is still reported, with an empty one, while a repeated id suppresses
// the report.
INSTANTIATE_TEST_SUITE_P(
    Links, DeepLinkTest,
    ::testing::Values(LinkCase{"https://twinspot.example/open?level=12&id=abc", {"T:TrackDeeplinkOpen(abc)"}},
                      LinkCase{"https://twinspot.example/open?level=12", {"T:TrackDeeplinkOpen()"}},
                      LinkCase{"https://twinspot.example/open?id=x%20y#top", {"T:TrackDeeplinkOpen(x y)"}},
                      LinkCase{"https://twinspot.example/open?id=a&id=b", {}}));

TEST_F(SystemsTest, ALinkGoneBeforeTheFeederRunsIsNotReported) {
  TrackDynamicLinkSystem system(contexts());
  app().ReplaceDynamicLink("https://twinspot.example/?id=abc");
  // The link is set and removed before the system runs, so the system must cope with a change
  // whose value no longer exists.
  app().RemoveDynamicLink();
  system.Execute();
  EXPECT_TRUE(journal.empty());
}

TEST_F(SystemsTest, MessagesAreReportedByTheirIdEntry) {
  TrackNotificationSystem system(contexts());
  auto message = std::make_shared<PushMessage>();
  message->Data = {{"id", "m-7"}, {"level", "3"}};
  app().ReplaceFirebaseMessagingMessage(message);
  system.Execute();
  // A message without an "id" entry still counts as opened and is reported with an empty id.
  app().ReplaceFirebaseMessagingMessage(std::make_shared<PushMessage>());
  system.Execute();
  EXPECT_EQ(journal, (std::vector<std::string>{"T:TrackNotificationOpen(m-7)", "T:TrackNotificationOpen()"}));
}

// --- network status, skins, authorisation ---------------------------------------------------

TEST_F(SystemsTest, NetworkStatusIsReportedOnceTheServicesAreUpAndOnEveryChange) {
  TrackNetworkStatusSystem system(contexts());
  app().ReplaceNetworkStatus(NetworkReachability::ReachableViaLocalAreaNetwork);
  system.Execute();  // services not up yet
  app().areAllServicesInitialized(true);
  system.Execute();
  app().ReplaceNetworkStatus(NetworkReachability::NotReachable);
  system.Execute();
  system.Execute();
  // The status set before the services were up is not lost but reported on the first run after it.
  // The numbers are the enum values: 2 for the local area network, 0 for not reachable.
  EXPECT_EQ(journal, (std::vector<std::string>{"T:TrackNetworkStatus(2)", "T:TrackNetworkStatus(0)"}));
}

TEST_F(SystemsTest, SkinSelectionIsReportedOncePerVisitAndTypeWithTheFinalSkin) {
  game().ReplaceCompletedLevels(6);
  GameEntity* block = game().CreateEntity();
  block->AddSkinSelected("Block", "b1");
  TrackSkinSelectedSystem system(contexts());
  system.Initialize();  // first start: the previous selection starts equal, nothing reported
  GameEntity* previous = ContextsExtensions::GetEntityWithSkinPreviousSelected(game(), "Block");
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(previous->skinPreviousSelected().Id, "b1");

  // Two changes before one run: b2 is only passed through, so just b3 may be reported.
  block->ReplaceSkinSelected("Block", "b2");
  block->ReplaceSkinSelected("Block", "b3");
  GameEntity* request = game().CreateEntity();
  request->isSkinChangedTrackRequest(true);
  system.Execute();
  EXPECT_TRUE(request->isDestroyed());
  // The previous selection is b3 by now, equal to the current one, so this second request reports
  // nothing.
  game().CreateEntity()->isSkinChangedTrackRequest(true);  // closed again without a change
  system.Execute();
  EXPECT_EQ(journal, std::vector<std::string>{"T:TrackSkinSelected(Block, b3, 6)"});
  EXPECT_EQ(previous->skinPreviousSelected().Id, "b3");
}

TEST_F(SystemsTest, ASelectionThatDiffersFromTheStoredOneIsReportedAtStart) {
  game().CreateEntity()->AddSkinPreviousSelected("Block", "b1");
  game().CreateEntity()->AddSkinSelected("Block", "b4");
  TrackSkinSelectedSystem system(contexts());
  system.Initialize();
  // The last argument is the number of completed levels; it is 0 because this test never sets that
  // component.
  EXPECT_EQ(journal, std::vector<std::string>{"T:TrackSkinSelected(Block, b4, 0)"});
}

TEST_F(SystemsTest, SkinUnlocksAreReportedExceptWhileInitialising) {
  game().ReplaceCompletedLevels(2);
  TrackSkinUnlockedSystem system(contexts());
  GameEntity* early = game().CreateEntity();
  early->AddSkinId("b1");
  early->AddSkinType("Block");
  // Set before the unlock flag, so the skin already counts as initialising when it becomes
  // unlocked.
  early->isSkinInitializing(true);
  early->isSkinUnlocked(true);
  GameEntity* won = game().CreateEntity();
  won->AddSkinId("b2");
  won->AddSkinType("Block");
  won->isSkinUnlocked(true);
  system.Execute();
  EXPECT_EQ(journal, std::vector<std::string>{"T:TrackSkinUnlocked(Block, b2, 2)"});
}

TEST_F(SystemsTest, AuthorisationStatusIsSetAndReportedOnceTheServicesAreUp) {
  // The status comes from a function passed in, so the test needs no system prompt.
  TrackingAuthorizationStatusSystem status(contexts(), [] { return TrackingAuthorizationStatus::Authorized; });
  TrackTrackingAuthorizationStatusSystem report(contexts());
  // The status is written before the services are up; the first run of the report system must hold
  // it back and the second deliver it, as 3 for Authorized.
  status.Initialize();
  report.Execute();
  app().areAllServicesInitialized(true);
  report.Execute();
  EXPECT_EQ(journal, std::vector<std::string>{"T:TrackTrackingAuthorizationStatus(3)"});
}

}  // namespace
}  // namespace tracking_test
