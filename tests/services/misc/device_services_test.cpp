// Haptics, the vibration and rating settings, the rating flow and the store page, over the
// engine's plug-in bridge with recording plug-in methods.
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/facades/recording_tracker.h"
#include "frame/facades/test_log.h"
#include "frame/facades/tracking_service.h"
#include "frame/util/random_service.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings_store.h"
#include "services/misc/app_store.h"
#include "services/misc/xpromo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using facade_test::RecordingTracker;

// Runs the haptics, settings, rating and cross-promotion code against an engine whose plug-in
// methods only write strings into a shared list. Tests drive a system or service, then compare
// that list, the tracker's journal or the opened store addresses with the expected ones. The
// fixture works on the shared Contexts and clears the static service instances afterwards, so one
// test's services do not reach the next. The card tests need no fixture, as the card takes all its
// input as arguments.
class DeviceServicesTest : public ::testing::Test {
 protected:
  DeviceServicesTest() {
    engine.plugins().registerMethod(TapticFeedbackService::ClassName, "init", [this](const auto&) {
      calls.push_back("init");
      return engine::PluginValue{};
    });
    engine.plugins().registerMethod(TapticFeedbackService::ClassName, "vibrate", [this](const auto& args) {
      // The amplitude must arrive as a 64-bit integer in the first argument; another type makes
      // std::get throw instead of recording a wrong value.
      calls.push_back("vibrate " + std::to_string(std::get<std::int64_t>(args.at(0))));
      return engine::PluginValue{};
    });
    engine.plugins().registerMethod(AppStoreService::ClassName, "openPlayStore", [this](const auto& args) {
      calls.push_back("openPlayStore " + std::get<std::string>(args.at(0)));
      return engine::PluginValue{};
    });
  }
  // The statics outlive a test. They are released here, while the engine member they were built on
  // still exists, and before the shared contexts go.
  ~DeviceServicesTest() override {
    TapticFeedbackService::Instance.reset();
    TrackingService::Instance.reset();
    Contexts::sharedInstance(nullptr);
  }

  engine::Engine engine;
  Contexts& contexts = Contexts::sharedInstance();
  std::vector<std::string> calls;
};

// Requests are made on separate entities, so several compete within one Execute, and the expected
// list shows the single winner.
TEST_F(DeviceServicesTest, OneVibrationPerFrameByPriorityAndNoneWhileSwitchedOff) {
  TapticFeedbackSystem system(contexts, engine.plugins());
  system.Initialize();
  EXPECT_EQ(calls, std::vector<std::string>{"init"});

  using Request = std::function<void(AppEntity*)>;
  const Request success = [](AppEntity* e) { e->AddTapticNotificationFeedback(NotificationFeedback::Success); };
  const Request warning = [](AppEntity* e) { e->AddTapticNotificationFeedback(NotificationFeedback::Warning); };
  const Request light = [](AppEntity* e) { e->AddTapticImpactFeedback(ImpactFeedback::Light); };
  const Request medium = [](AppEntity* e) { e->AddTapticImpactFeedback(ImpactFeedback::Medium); };
  const Request heavy = [](AppEntity* e) { e->AddTapticImpactFeedback(ImpactFeedback::Heavy); };
  const Request selection = [](AppEntity* e) { e->isTapticSelectionFeedback(true); };
  const Request noImpact = [](AppEntity* e) { e->AddTapticImpactFeedback(ImpactFeedback::None); };
  struct Case {
    const char* name;
    bool vibration;
    std::vector<Request> requests;
    std::vector<std::string> played;
  };
  // Light plays 10, medium 20 and heavy 50, while both notifications play 20. Heavy with a warning
  // therefore gives 20, not 50: the kind of request outranks its strength. Among impacts the
  // strongest wins whatever the order, as heavy followed by light shows.
  const std::vector<Case> cases = {
      {"switch on: selection and success", true, {selection, success}, {"vibrate 20"}},
      {"light and medium", true, {light, medium}, {"vibrate 20"}},
      {"heavy beats a later light", true, {heavy, light}, {"vibrate 50"}},
      {"a notification beats every impact", true, {heavy, warning}, {"vibrate 20"}},
      {"light alone", true, {light}, {"vibrate 10"}},
      {"a selection vibrates nothing", true, {selection}, {}},
      {"an impact of none vibrates nothing", true, {noImpact}, {}},
      {"vibration off", false, {success, heavy}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    contexts.app().isVibrationEnabled(c.vibration);
    // Also drops the "init" entry from Initialize, which would otherwise appear in the first case.
    calls.clear();
    std::vector<AppEntity*> made;
    for (const Request& request : c.requests) {
      made.push_back(contexts.app().CreateEntity());
      request(made.back());
    }
    system.Execute();
    EXPECT_EQ(calls, c.played);
    // Without this the requests would still exist at the next Execute and compete with those of
    // the following case.
    for (AppEntity* e : made) e->Destroy();  // the App cleanup's part
  }
}

// Both flags go through the same steps: load from a store, compare, flip, execute, and read the
// store back.
TEST_F(DeviceServicesTest, TheTwoStoredFlagsLoadWithTheirDefaultsAndStoreEveryChange) {
  struct Case {
    std::string_view key;
    std::function<std::unique_ptr<FlagUserDataSystem>(engine::SettingsStore&)> make;
    std::function<bool()> flag;
    std::function<void(bool)> set;
    bool byDefault;
  };
  AppContext& app = contexts.app();
  const std::vector<Case> cases = {
      {VibrationUserDataSystem::Key,
       [&](engine::SettingsStore& s) { return std::make_unique<VibrationUserDataSystem>(app, s); },
       [&] { return app.isVibrationEnabled(); }, [&](bool v) { app.isVibrationEnabled(v); }, true},
      {AppRatingUserDataSystem::Key,
       [&](engine::SettingsStore& s) { return std::make_unique<AppRatingUserDataSystem>(app, s); },
       [&] { return app.isAppRated(); }, [&](bool v) { app.isAppRated(v); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key));
    // Only a stored 1 means on. The 7 shows that other non-zero numbers load as off, and -1 leaves
    // the store empty so that the default applies.
    for (int stored : {-1, 0, 1, 7}) {  // -1: nothing stored
      engine::MemorySettingsStore store;
      if (stored >= 0) store.setInt(c.key, stored);
      // Starts from the opposite of the default, so with an empty store the check passes only if
      // Initialize really writes the flag.
      c.set(!c.byDefault);
      auto system = c.make(store);
      system->Initialize();
      EXPECT_EQ(c.flag(), stored < 0 ? c.byDefault : stored == 1) << stored;
      // The flip gives Execute a change to store. A stored 7 loads as off, is flipped to on, and
      // must come back as 1; the fallback of -1 would reveal that nothing was written.
      c.set(!c.flag());
      system->Execute();
      EXPECT_EQ(store.getInt(c.key, -1), c.flag() ? 1 : 0);
    }
  }
}

TEST_F(DeviceServicesTest, RatingTracksOpensTheStorePageAndIsRemembered) {
  std::vector<std::string> journal;
  TrackingService::Instance = std::make_shared<TrackingService>(
      contexts, std::vector<std::shared_ptr<ITracker>>{std::make_shared<RecordingTracker>("T", journal)},
      engine.device());
  // Consent has to be given here, or the tracker would record nothing and the Rate case would
  // fail.
  TrackingService::Instance->SetGdprConsent(true);
  engine.device().info().appIdentifier = "com.quarrybell.twinspot";

  struct Case {
    AppRatingPopup::Choice choice;
    bool rated;
    std::vector<std::string> tracked;
    std::vector<std::string> opened;
  };
  // Declining counts as rated although nothing is tracked or opened; only Later leaves the flag
  // false.
  const std::vector<Case> cases = {
      {AppRatingPopup::Choice::Later, false, {}, {}},
      {AppRatingPopup::Choice::Decline, true, {}, {}},
      {AppRatingPopup::Choice::Rate, true, {"T:TrackRate()"}, {"market://details?id=com.quarrybell.twinspot"}},
  };
  std::size_t openedBefore = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.choice));
    // The flag is shared by the cases, so the true left by one choice must not answer for the
    // next.
    contexts.app().isAppRated(false);
    journal.clear();
    GameEntity* popup = contexts.game().CreateEntity();
    AppRatingPopup::Choose(contexts, *popup, c.choice);
    EXPECT_TRUE(popup->isDestroyed()) << "every choice closes the popup";
    EXPECT_EQ(contexts.app().isAppRated(), c.rated);
    EXPECT_EQ(journal, c.tracked);
    const auto& opened = engine.device().openedUrls();
    // The device keeps every opened address, so only those added since the previous case are
    // compared. The first two choices open none, so the offset is still 0 when Rate adds its one.
    EXPECT_EQ(std::vector<std::string>(opened.begin() + openedBefore, opened.end()), c.opened);
    openedBefore = opened.size();
  }
}

TEST_F(DeviceServicesTest, TheStorePageAndAMissingPlugInClass) {
  AppStoreService store(engine.plugins());
  store.OpenPlayStore("com.quarrybell.cubelore");
  EXPECT_EQ(calls, std::vector<std::string>{"openPlayStore com.quarrybell.cubelore"});

  facade_test::FacadeLog log;
  // Removed before the service is built, so that its init call fails as well. Three calls fail in
  // all, init once and vibrate twice, yet only two warnings are expected.
  engine.plugins().unregisterClass(TapticFeedbackService::ClassName);
  TapticFeedbackService taptic(engine.plugins());
  taptic.Impact(ImpactFeedback::Heavy);
  taptic.Impact(ImpactFeedback::Heavy);
  EXPECT_EQ(log.Of("TapticFeedbackService").size(), 2u) << "one warning per failing method: init and vibrate";
}

// Sets only the fields these tests depend on; the rest keep the defaults of XpromoEntry.
XpromoEntry Entry(std::string name, std::string appId, bool nonEuOnly = false) {
  XpromoEntry e;
  e.Name = std::move(name);
  e.GooglePlayAppId = std::move(appId);
  e.NonEuOnly = nonEuOnly;
  return e;
}

// Keeps the card's order, so the comparisons check that filtering does not rearrange the
// configured list.
std::vector<std::string> Names(const XpromoCard& card) {
  std::vector<std::string> out;
  for (const auto& e : card.entries()) out.push_back(e.Name);
  return out;
}

// The last constructor argument marks a GDPR user. The running app is dropped in both cards, while
// Driftway, the one non-EU entry, is missing only from the second.
TEST(XpromoCardTest, TheRunningAppAndForGdprUsersTheNonEuEntriesAreLeftOut) {
  const std::vector<XpromoEntry> configured = {Entry("Cubelore", "com.q.cubelore"), Entry("Self", "com.q.twinspot"),
                                               Entry("Driftway", "com.q.driftway", true),
                                               Entry("Mossle", "com.q.mossle")};
  EXPECT_EQ(Names(XpromoCard(configured, "com.q.twinspot", false)),
            (std::vector<std::string>{"Cubelore", "Driftway", "Mossle"}));
  EXPECT_EQ(Names(XpromoCard(configured, "com.q.twinspot", true)), (std::vector<std::string>{"Cubelore", "Mossle"}));
}

// Filtering leaves no entry to point at, so showing, the end of a clip and a click must each cope
// with an empty list: not visible, no index, and no callback.
TEST(XpromoCardTest, AListWithOnlyTheRunningAppStaysHidden) {
  RandomService random(1);
  XpromoCard card({Entry("Self", "com.q.twinspot")}, "com.q.twinspot", false);
  EXPECT_TRUE(card.entries().empty());
  const XpromoCard::Show show = card.OnShown(false, false, random);
  EXPECT_FALSE(show.visible);
  EXPECT_FALSE(card.OnClipEnded().has_value());
  int opened = 0;
  card.OnClick([&](const std::string&) { ++opened; });
  EXPECT_EQ(opened, 0);
}

TEST(XpromoCardTest, ShownItPicksAtRandomCyclesOnClipEndAndStaysStillInTheFirstSession) {
  const std::vector<XpromoEntry> configured = {Entry("A", "a"), Entry("B", "b"), Entry("C", "c")};
  XpromoCard card(configured, "self", false);
  RandomService random(7);
  // Disabled ads hide the card even though it has three entries to show.
  EXPECT_FALSE(card.OnShown(/*adsDisabled=*/true, false, random).visible);

  const XpromoCard::Show first = card.OnShown(false, /*firstSession=*/true, random);
  ASSERT_TRUE(first.visible && first.entry);
  EXPECT_FALSE(first.animate);
  std::vector<std::size_t> seen = {*first.entry};
  // The pick is random but the order after it is fixed. If the first index is 1, the list becomes
  // 1, 2, 0, 1, wrapping after the last entry.
  for (int i = 0; i < 3; ++i) seen.push_back(*card.OnClipEnded());
  EXPECT_EQ(seen[1], (seen[0] + 1) % 3);
  EXPECT_EQ(seen[2], (seen[0] + 2) % 3);
  EXPECT_EQ(seen[3], seen[0]) << "after the last entry the first";

  EXPECT_TRUE(card.OnShown(false, false, random).animate);
  std::set<std::size_t> picks;
  // Each showing picks anew. With three equally likely entries, 60 picks miss one of them with a
  // chance far below one in a million, and the fixed seed makes the run repeatable.
  for (int i = 0; i < 60; ++i) picks.insert(*card.OnShown(false, false, random).entry);
  EXPECT_EQ(picks.size(), 3u) << "every entry can be picked";
}

TEST_F(DeviceServicesTest, AClickReportsTheEntryAndThenOpensItsStorePage) {
  std::vector<std::string> journal;
  TrackingService::Instance = std::make_shared<TrackingService>(
      contexts, std::vector<std::shared_ptr<ITracker>>{std::make_shared<RecordingTracker>("T", journal)},
      engine.device());  // no consent: nothing is reported and the store page opens at once
  // A single entry leaves the random pick no choice, so the expected store address is certain.
  XpromoCard card({Entry("Cubelore", "com.quarrybell.cubelore")}, "self", false);
  RandomService random(3);
  ASSERT_TRUE(card.OnShown(false, false, random).visible);
  std::vector<std::string> opened;
  card.OnClick([&](const std::string& url) { opened.push_back(url); });
  EXPECT_EQ(opened, std::vector<std::string>{"market://details?id=com.quarrybell.cubelore"});
  EXPECT_TRUE(journal.empty());
}

}  // namespace
