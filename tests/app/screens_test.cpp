// The app's own screens and popups through the modal stacks, with their real templates in the
// Default theme: what each button does to flags, entities and tracking, the first-show rule,
// the consent reminder, the settings switches, the splash, the pause button and the offline
// popup's retry. Time is driven by hand.
#include "app/screens/app_popup_views.h"
#include "app/screens/decorations.h"
#include "app/screens/main_menu_view.h"
#include "app/screens/pause_button.h"
#include "app/screens/round_systems.h"
#include "app/screens/screen_support.h"
#include "app/screens/screen_templates.h"
#include "app/screens/settings_screen_view.h"
#include "app/screens/splash_screen_view.h"
#include "entity/game/contexts_extensions.h"
#include "frame/facades/tracking_service.h"
#include "frame/localization/localization.h"
#include "frame/ui/safe_area.h"
#include "frame/ui/ui_labels.h"
#include "frame/util/random_service.h"
#include "frame/view/view_game_context_extension.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "tests/frame/facades/recording_tracker.h"
#include "tests/frame/ui_kit_support.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>

namespace {

using VGE = ViewGameContextExtension;

// Each test gets a fresh app host with the screen templates registered and a tracking service
// whose one tracker writes its calls as text into tracked. A test opens a screen, moves time with
// Frame or Settle, presses a button through Click, then compares the entities, flags, opened links
// or tracked lines. Nothing moves between frames, so whether a check stands before or after a
// Frame is part of what it proves.
class ScreensTest : public ::testing::Test {
 protected:
  ScreensTest() {
    // FirstShow is static and outlives the fixture, so it is set here and again in the destructor.
    // Otherwise the first menu of a test would slide in or not depending on which tests ran before
    // it.
    MainMenuView::FirstShow = true;
    RegisterScreenTemplates(kit.host.engine().resources());
    kit.host.Start();
    TrackingService::Instance = std::make_shared<TrackingService>(
        kit.host.contexts(),
        std::vector<std::shared_ptr<ITracker>>{std::make_shared<facade_test::RecordingTracker>("T", tracked)},
        kit.host.engine().device());
    TrackingService::Instance->SetGdprConsent(true);
  }
  // The body runs before the members are destroyed, so the global service goes while kit, which it
  // was built on, and tracked, which its tracker fills, still exist.
  ~ScreensTest() override {
    TrackingService::Instance.reset();
    MainMenuView::FirstShow = true;
  }

  // Frames covering seconds, none longer than 0.1 s.
  void Frame(float seconds = 1.f / 60.f) {
    // Runs at least one frame, even for 0 seconds. Frame(0.25f) gives steps of 0.1, 0.1 and 0.05;
    // the 1e-6 limit keeps a rounding remainder from adding one more tiny frame.
    do {
      const float step = std::min(seconds, 0.1f);
      kit.host.Frame(step);
      seconds -= step;
    } while (seconds > 1e-6f);
  }
  // Requests the screen, then runs one frame so that its view exists before it is looked up. The
  // result can be null, which callers check before use.
  template <class V>
  V* Open(const char* name, bool pooled = false) {
    GameEntity* e = VGE::CreateGameScreen(kit.host.game(), name, pooled);
    Frame();
    return hostingtest::Host::ViewOf<V>(e);
  }
  MainMenuView& Menu() {
    MainMenuView* menu = Open<MainMenuView>("MainMenu");
    EXPECT_NE(menu, nullptr);
    return *menu;
  }
  // A full show: the screen's slide and the settings rows' slides are over.
  void Settle() { Frame(kit.theme().ScreenAnimationDuration() + 0.7f); }
  // Calls the button's click handler directly with an empty event, so position and overlap play no
  // part. A null button fails the test but returns from this helper only; the test itself goes on.
  template <class B>
  static void Click(B* button) {
    ASSERT_NE(button, nullptr);
    ui::PointerEventData e{};
    button->onPointerClick(e);
  }
  // The tracked calls other than the screen reports (the modal feature's).
  std::vector<std::string> Tracked() {
    // Empties the record as it reads it, so each call returns only what was tracked since the
    // previous one.
    std::vector<std::string> out;
    for (const std::string& line : tracked)
      if (line.rfind("T:TrackScreen(", 0) != 0) out.push_back(line);
    tracked.clear();
    return out;
  }
  // Names of the modal requests still alive. Entities already marked destroyed are left out even
  // if they have not been removed yet, and sorting makes comparisons independent of the group's
  // order.
  std::vector<std::string> Requests() {
    std::vector<std::string> out;
    for (GameEntity* e : kit.host.game().GetGroup(GameMatcher::Asset()).GetEntities())
      if (e->hasModalCategory() && !e->isDestroyed()) out.push_back(e->asset().Value);
    std::sort(out.begin(), out.end());
    return out;
  }
  static GameEntity* EntityOf(EntityView& view) { return view.LinkedEntity(); }
  // Counts the request entities that exist at this moment, not all made so far, so the result can
  // drop back to 0 once a request has been consumed.
  int Haptics(NotificationFeedback kind) {
    int n = 0;
    for (AppEntity* e : kit.host.app().GetGroup(AppMatcher::TapticNotificationFeedback()).GetEntities())
      n += e->tapticNotificationFeedback().Value == kind;
    return n;
  }

  uikittest::UiKitHost kit;
  std::vector<std::string> tracked;
};

// --- main menu -----------------------------------------------------------------------------------

TEST_F(ScreensTest, TheFirstMenuIsThereAtOnceAndEveryShowSetsGameReady) {
  MainMenuView& first = Menu();
  EXPECT_FALSE(MainMenuView::FirstShow);
  EXPECT_TRUE(kit.host.app().isGameReady());
  const ui::RectTransform& rect = *ui::rectOf(*first.sceneObject());
  EXPECT_FLOAT_EQ(rect.anchorMin().x, 0.f) << "no slide on the first show";
  EXPECT_GT(first.PlayButton->ClickListenerCount(), 0u) << "its buttons answer at once";

  // The first menu is closed and given time to go, and the ready flag is lowered, so that what
  // follows can only come from the second show.
  EntityOf(first)->isDestroyed(true);
  Settle();
  kit.host.app().isGameReady(false);
  MainMenuView& second = Menu();
  EXPECT_TRUE(kit.host.app().isGameReady()) << "every show";
  // At rest the anchor is 0. Above 0.5 after one frame, the menu still stands more than half its
  // parent's width to the right.
  EXPECT_GT(ui::rectOf(*second.sceneObject())->anchorMin().x, 0.5f) << "a later show slides in";
  EXPECT_EQ(second.PlayButton->ClickListenerCount(), 0u) << "not before the slide has ended";
  Settle();
  EXPECT_FLOAT_EQ(ui::rectOf(*second.sceneObject())->anchorMin().x, 0.f);
  EXPECT_GT(second.PlayButton->ClickListenerCount(), 0u);
}

TEST_F(ScreensTest, PlayStartsTheRoundOrEndsThePauseAndTheMenuCloses) {
  for (const bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused" : "fresh");
    // The pause is set before the menu opens, since a pause that begins later is treated
    // differently by the menu. The fresh pass runs first and the paused pass reuses the same host.
    kit.host.contexts().gameState().isPause(paused);
    Frame();
    MainMenuView& menu = Menu();
    // The menu of the second pass is no longer a first show, so its buttons have no listeners
    // until the slide has ended.
    Settle();
    bool startRound = false;
    GameStateEntity* listener = kit.host.contexts().gameState().CreateEntity();
    struct Seen : IAnyStartRoundListener {
      bool* seen;
      void OnAnyStartRound(GameStateEntity*) override { *seen = true; }
    } seen;
    seen.seen = &startRound;
    listener->AddAnyStartRoundListener(&seen);
    Click(menu.PlayButton);
    // The pause is lifted within the click itself, while the start of the round is reported to
    // listeners in a frame, hence the Frame before startRound is read.
    EXPECT_FALSE(kit.host.contexts().gameState().isPause());
    Frame();
    EXPECT_EQ(startRound, !paused) << "StartRound only from a fresh menu";
    EXPECT_TRUE(Requests().empty()) << "the menu closed";
    // The listener is a local of this pass, so it has to be unregistered before it goes out of
    // scope, or the next round start would call a dead object.
    listener->RemoveAnyStartRoundListener(&seen);
    listener->Destroy();
    Settle();
  }
}

TEST_F(ScreensTest, TheMenuButtonsOpenTheirScreensRateAndTheLink) {
  // This identifier ends up in the store link that the rate button opens, which is compared in
  // full at the end of the test.
  kit.host.engine().device().info().appIdentifier = "org.example.twinspot";
  kit.host.app().ReplaceLocalization(
      std::make_shared<Localization>("Links.Instagram = https://www.instagram.com/twinspot.game/\n"));
  MainMenuView& menu = Menu();

  Click(menu.SettingsButton);
  Frame();
  EXPECT_EQ(Requests(), (std::vector<std::string>{"MainMenu", "SettingsScreen"}));
  Settle();
  // Back on the menu: the rating, the reminder's popup, the link.
  kit.host.game().GetGroup(GameMatcher::Asset()).GetEntities();
  // The screen is closed by marking its entity, without its own close button, so that the next
  // presses find the menu alone again.
  for (GameEntity* e : kit.host.game().GetGroup(GameMatcher::Asset()).GetEntities())
    if (e->asset().Value == "SettingsScreen") e->isDestroyed(true);
  Settle();
  Click(menu.RateButton);
  EXPECT_TRUE(kit.host.app().isAppRated());
  EXPECT_EQ(Tracked(), (std::vector<std::string>{"T:TrackRate()"}));
  Click(menu.GdprReminderButton);
  Frame();
  EXPECT_EQ(Requests(), (std::vector<std::string>{"GdprOptOutPopup", "MainMenu"}));
  for (GameEntity* e : kit.host.game().GetGroup(GameMatcher::Asset()).GetEntities())
    if (e->asset().Value == "GdprOptOutPopup") e->isDestroyed(true);
  Settle();
  Click(menu.InstagramButton);
  // The record was emptied after the rating, so this also shows that the press on the reminder
  // tracked no button click of its own.
  EXPECT_EQ(Tracked(), (std::vector<std::string>{"T:TrackButtonClicked(instagram, )"}));
  // The device keeps its opened links for the whole test, so both are listed in the order of the
  // presses.
  EXPECT_EQ(kit.host.engine().device().openedUrls(),
            (std::vector<std::string>{"market://details?id=org.example.twinspot",
                                      "https://www.instagram.com/twinspot.game/"}));
}

TEST_F(ScreensTest, OnlyHttpsLinksFromTextsAreOpened) {
  struct Case {
    const char* url;
    bool opened;
  };
  // The scheme is compared without regard to case and a host is required. The store scheme is
  // refused too, although the rate button opens such a link, so the rating cannot go through this
  // helper.
  for (const Case& c : std::vector<Case>{{"https://www.instagram.com/twinspot.game/", true},
                                         {"HTTPS://example.org/x", true},
                                         {"http://www.instagram.com/twinspot.game/", false},
                                         {"javascript:alert(1)", false},
                                         {"market://details?id=x", false},
                                         {"https:///nohost", false},
                                         {"", false}}) {
    // The list of opened links grows over the loop, so each case is measured against its length
    // just before: one more for an accepted link, unchanged for a refused one.
    const std::size_t before = kit.host.engine().device().openedUrls().size();
    EXPECT_EQ(ScreenSupport::OpenHttpsUrl(c.url, "Test"), c.opened) << c.url;
    EXPECT_EQ(kit.host.engine().device().openedUrls().size(), before + (c.opened ? 1 : 0)) << c.url;
  }
}

TEST_F(ScreensTest, StartRoundOrTheEndOfAPauseFromElsewhereClosesTheMenu) {
  for (const bool byPause : {false, true}) {
    SCOPED_TRACE(byPause ? "pause removed" : "start round");
    // The pause has to be on before the menu opens. Only then does its end close the menu; the
    // next test covers the other order.
    if (byPause) kit.host.contexts().gameState().isPause(true);
    MainMenuView& menu = Menu();
    GameEntity* entity = EntityOf(menu);
    if (byPause) {
      kit.host.contexts().gameState().isPause(false);
    } else {
      kit.host.contexts().gameState().isStartRound(true);
    }
    Frame();
    EXPECT_TRUE(Requests().empty());
    (void)entity;
    Settle();
  }
}

TEST_F(ScreensTest, APauseThatBeganAfterTheMenuOpenedLeavesItOpenWhenItEnds) {
  // Opened with no pause on, so the pause that comes and goes afterwards is not one this menu was
  // opened for, and its end must not close it.
  MainMenuView& menu = Menu();
  GameEntity* entity = EntityOf(menu);
  kit.host.contexts().gameState().isPause(true);  // as going offline does
  Frame();
  kit.host.contexts().gameState().isPause(false);  // back online
  Frame();
  EXPECT_FALSE(entity->isDestroyed());
  EXPECT_EQ(Requests(), std::vector<std::string>{entity->asset().Value}) << "the menu stays";
}

// One row of the reminder's rule: visible when adverts are not disabled and at least one of the
// two consents is OptOut. NotAffected counts like OptIn here, and disabled adverts win over two
// opt-outs.
struct ReminderCase {
  bool adsDisabled;
  GdprStatus advertising;
  GdprStatus analytics;
  bool visible;
};

TEST_F(ScreensTest, TheReminderShowsWhileAdvertsAreOnAndAConsentIsOptedOut) {
  const std::vector<ReminderCase> cases = {
      {false, GdprStatus::OptIn, GdprStatus::OptIn, false},
      {false, GdprStatus::NotAffected, GdprStatus::NotAffected, false},
      {false, GdprStatus::OptIn, GdprStatus::OptOut, true},
      {false, GdprStatus::OptOut, GdprStatus::OptIn, true},
      {false, GdprStatus::OptOut, GdprStatus::OptOut, true},
      {true, GdprStatus::OptOut, GdprStatus::OptOut, false},
  };
  AppContext& app = kit.host.app();
  for (const ReminderCase& c : cases) {
    app.areAdsDisabled(c.adsDisabled);
    app.ReplaceGdprAdvertising(c.advertising);
    app.ReplaceGdprAnalytics(c.analytics);
    // The rule is a static function of the app context alone, so the table can be checked without
    // opening a menu.
    EXPECT_EQ(MainMenuView::ReminderVisible(app), c.visible)
        << c.adsDisabled << " " << static_cast<int>(c.advertising) << " " << static_cast<int>(c.analytics);
  }
  // Through the menu: a consent update shows it, disabling adverts hides it at once.
  app.areAdsDisabled(false);
  // The last table row left adverts disabled and both consents opted out. All three are put back
  // so that the menu opens with the reminder hidden.
  app.ReplaceGdprAdvertising(GdprStatus::OptIn);
  app.ReplaceGdprAnalytics(GdprStatus::OptIn);
  MainMenuView& menu = Menu();
  engine::SceneObject& reminder = menu.GdprReminderButton->sceneObject();
  EXPECT_FALSE(reminder.activeSelf());
  // The new value is in place before the update is announced, so the menu reads the opt-out when
  // the announcement reaches it in the next frame.
  app.ReplaceGdprAnalytics(GdprStatus::OptOut);
  app.CreateEntity()->isGdprConsentUpdated(true);
  Frame();
  EXPECT_TRUE(reminder.activeSelf()) << "at the consent update";
  app.areAdsDisabled(true);
  Frame();
  EXPECT_FALSE(reminder.activeSelf()) << "adverts disabled";
}

TEST_F(ScreensTest, TheReminderSlidesFromTheTopInsetToItsPlaceAfterThreeSeconds) {
  AppContext& app = kit.host.app();
  app.ReplaceSafeAreaFactor({1080.f, 1920.f}, {540.f, 960.f}, {1080.f, 1920.f});
  app.ReplaceSafeArea(120, 0, 0, 0);
  app.ReplaceGdprAnalytics(GdprStatus::OptOut);
  MainMenuView& menu = Menu();
  ui::RectTransform& rect = ui::requireRect(menu.GdprReminderButton->sceneObject());
  const math::Vec2 home = menu.ReminderInitialPosition();
  // The expected start is computed with the same conversion from the 120 set above, so the test
  // does not depend on the scale between screen and canvas.
  const float inset = static_cast<float>(SafeAreaUtil::CalculatePhysicalHeight(120));
  // Guards the test itself: if the inset and the home position were equal, the checks below would
  // hold without any movement.
  EXPECT_NE(inset, home.y);
  EXPECT_FLOAT_EQ(rect.anchoredPosition().y, inset) << "placed at the top inset";
  EXPECT_FLOAT_EQ(rect.anchoredPosition().x, home.x);
  // Menu() already ran 1/60 s, so this ends at about 2.92 s, just inside the three-second wait.
  // The next two steps reach about 4.02 s, in mid slide, and 5.22 s, after its end.
  Frame(2.9f);
  EXPECT_FLOAT_EQ(rect.anchoredPosition().y, inset) << "still waiting";
  Frame(1.1f);
  const float mid = rect.anchoredPosition().y;
  // The smaller and larger value are picked at run time, because the inset may lie on either side
  // of the home position.
  EXPECT_LT(std::min(inset, home.y), mid);
  EXPECT_LT(mid, std::max(inset, home.y)) << "on its way";
  Frame(1.2f);
  EXPECT_FLOAT_EQ(rect.anchoredPosition().y, home.y) << "home 5 s after the show";
  // A consent update starts it again from the inset.
  app.CreateEntity()->isGdprConsentUpdated(true);
  Frame();
  EXPECT_FLOAT_EQ(rect.anchoredPosition().y, inset);
}

// Play is the menu's big call to action: its caption is drawn at the size its button is built
// for, not held to the smaller captions of the other buttons (it once showed at 56 on a button
// 220 high).
TEST_F(ScreensTest, ThePlayCaptionFillsItsButton) {
  MainMenuView& menu = Menu();
  Frame();
  ASSERT_NE(menu.PlayButton->Label, nullptr);
  ui::Label& caption = *menu.PlayButton->Label->Label;
  // A fixed text makes the fitted size independent of the localized caption.
  caption.setText("Play");
  EXPECT_GE(caption.layout().fontSize, 90.f);
}

TEST_F(ScreensTest, ThePlayButtonPulsesUntilTheMenuGoes) {
  MainMenuView& menu = Menu();
  ui::RectTransform& play = ui::requireRect(menu.PlayButton->sceneObject());
  // Both start outside the pulse's range of 0.95 to 1, so the first sample replaces them. If the
  // scale never moved, low and high would end up equal and one of the checks would fail.
  float low = 2.f, high = 0.f;
  for (int i = 0; i < 90; ++i) {
    Frame(1.f / 60.f);
    low = std::min(low, play.localScale().x);
    high = std::max(high, play.localScale().x);
  }
  EXPECT_NEAR(low, 0.95f, 0.01f);
  EXPECT_NEAR(high, 1.f, 0.01f);
  EXPECT_TRUE(menu.PlayButtonTween().isActive());
  EntityOf(menu)->isDestroyed(true);
  Frame();
  EXPECT_FALSE(menu.PlayButtonTween().isActive()) << "killed with the menu";
  EXPECT_FALSE(menu.ReminderTween().isActive());
}

// --- settings ------------------------------------------------------------------------------------

TEST_F(ScreensTest, TheSwitchesMirrorTheSettingsBothWays) {
  AudioContext& audio = kit.host.contexts().audio();
  AppContext& app = kit.host.app();
  // Sound is stored as muted, the opposite of what its switch shows, while vibration is stored as
  // shown. Both are set before the screen opens to check the initial state.
  audio.isMuted(true);
  app.isVibrationEnabled(true);
  SettingsScreenView* settings = Open<SettingsScreenView>("SettingsScreen");
  ASSERT_NE(settings, nullptr);
  EXPECT_FALSE(settings->SoundSwitch->IsToggled()) << "muted: sound off";
  EXPECT_TRUE(settings->VibrationSwitch->IsToggled());
  Settle();
  // From elsewhere.
  audio.isMuted(false);
  app.isVibrationEnabled(false);
  Frame();
  // The switches are read after a frame, since the screen learns of a change made elsewhere
  // through the running systems.
  EXPECT_TRUE(settings->SoundSwitch->IsToggled());
  EXPECT_FALSE(settings->VibrationSwitch->IsToggled());
  // From the screen: the setting flips, the switch follows, the press is tracked.
  Click(settings->SoundButton);
  Frame();
  EXPECT_TRUE(audio.isMuted());
  EXPECT_FALSE(settings->SoundSwitch->IsToggled());
  Click(settings->SoundButton);
  Frame();
  EXPECT_FALSE(audio.isMuted());
  EXPECT_TRUE(settings->SoundSwitch->IsToggled());
  EXPECT_EQ(Haptics(NotificationFeedback::Success), 0);
  Click(settings->VibrationButton);
  // Read before the next frame, while the request still exists. After that frame it is gone, so
  // the 0 that follows the second press means that turning vibration off requested nothing.
  EXPECT_EQ(Haptics(NotificationFeedback::Success), 1) << "a sample vibration when turned on";
  Frame();
  EXPECT_TRUE(app.isVibrationEnabled());
  EXPECT_TRUE(settings->VibrationSwitch->IsToggled());
  Click(settings->VibrationButton);
  EXPECT_EQ(Haptics(NotificationFeedback::Success), 0) << "none when turned off";
  EXPECT_FALSE(app.isVibrationEnabled());
  EXPECT_EQ(Tracked(),
            (std::vector<std::string>{"T:TrackButtonClicked(sound, off)", "T:TrackButtonClicked(sound, on)",
                                      "T:TrackButtonClicked(vibration, on)", "T:TrackButtonClicked(vibration, off)"}));
  Click(settings->RateButton);
  EXPECT_TRUE(app.isAppRated());
}

TEST_F(ScreensTest, ThePrivacyButtonShowsOnlyInTheGdprOrCcpaRegions) {
  struct Case {
    bool gdpr, ccpa, shown;
  };
  for (const Case& c :
       std::vector<Case>{{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}}) {
    // The regions are set before the screen is opened, and each case opens a new one, so the
    // button's visibility is decided afresh.
    kit.host.app().isUserAffectedByGdpr(c.gdpr);
    kit.host.app().isUserAffectedByCcpa(c.ccpa);
    SettingsScreenView* settings = Open<SettingsScreenView>("SettingsScreen");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GdprButton->sceneObject().activeSelf(), c.shown) << c.gdpr << c.ccpa;
    if (c.shown) {
      Settle();
      Click(settings->GdprButton);
      Frame();
      EXPECT_NE(std::find(Requests().begin(), Requests().end(), "GdprOptOutPopup"), Requests().end());
    }
    // Closes the settings screen and, where the button was pressed, the popup on top of it, so the
    // next case starts with no modal open.
    for (GameEntity* e : kit.host.game().GetGroup(GameMatcher::Asset()).GetEntities())
      if (e->hasModalCategory()) e->isDestroyed(true);
    Settle();
  }
}

TEST_F(ScreensTest, TheRowsSlideInFromTheRightOneAfterAnother) {
  // Puts the privacy row on the screen, which makes it the fourth and last of the animated rows.
  kit.host.app().isUserAffectedByGdpr(true);
  SettingsScreenView* settings = Open<SettingsScreenView>("SettingsScreen");
  ASSERT_NE(settings, nullptr);
  const auto& rows = settings->AnimatedButtons();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], settings->SoundButton);
  EXPECT_EQ(rows[3], settings->GdprButton);
  // Reads the live anchor on every call, so the same expression gives the row's position before
  // and after each frame.
  auto x = [&](std::size_t i) { return ui::rectOf(rows[i]->sceneObject())->anchorMin().x; };
  const float y0 = ui::rectOf(rows[0]->sceneObject())->anchorMin().y;
  // The frame inside Open creates the view but does not move the rows yet; the slide's first step
  // comes with the next frame.
  EXPECT_FLOAT_EQ(x(0), SettingsScreenView::kSlideFromX) << "waiting off the right edge";
  Frame();
  // The show's first 1/60 s: the first row has left 1.5, the last (starting at 0.09 s) has not.
  EXPECT_LT(x(0), SettingsScreenView::kSlideFromX);
  EXPECT_FLOAT_EQ(x(3), SettingsScreenView::kSlideFromX);
  // The second row is behind the first, either still waiting or less far along.
  EXPECT_GT(x(1), x(0));
  Settle();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Both anchors have to arrive at 0.5. If only one of them moved, the row would be stretched
    // instead of shifted.
    EXPECT_FLOAT_EQ(x(i), 0.5f) << i;
    EXPECT_FLOAT_EQ(ui::rectOf(rows[i]->sceneObject())->anchorMax().x, 0.5f) << i;
  }
  EXPECT_FLOAT_EQ(ui::rectOf(rows[0]->sceneObject())->anchorMin().y, y0) << "each anchor keeps its y";
  EXPECT_GT(settings->SoundButton->ClickListenerCount(), 0u) << "the buttons answer once the rows are in";
}

// --- splash, pause button --------------------------------------------------------------------

TEST_F(ScreensTest, TheSplashGoesWhenTheGameIsReady) {
  engine::SceneObject& splash = CreateSplashScreen(kit.host.engine().scene());
  // The handle can be asked after the object is gone and then gives null, whereas the reference
  // above must not be used once the splash is destroyed.
  auto handle = splash.handle();
  Frame();
  EXPECT_TRUE(handle.get() != nullptr);
  auto listeners = [&] { return kit.host.app().GetGroup(AppMatcher::AnyGameReadyListener()).count(); };
  EXPECT_EQ(listeners(), 1);
  kit.host.app().isGameReady(true);
  Frame();
  Frame();
  EXPECT_EQ(handle.get(), nullptr) << "destroyed";
  EXPECT_EQ(listeners(), 0) << "its listener entity is released";
}

// A popup that opens before the menu (the consent popup holding the start) lifts the splash so
// it can be seen and answered; a screen under way does not.
TEST_F(ScreensTest, TheSplashGoesForAPopupOnTopButNotForAScreen) {
  engine::SceneObject& splash = CreateSplashScreen(kit.host.engine().scene());
  auto handle = splash.handle();
  // Makes a bare entity with only a category and the top flag. It names no asset, so no template
  // is loaded, and the category is the one thing that differs between the two calls.
  auto openOnTop = [this](ModalCategory category) {
    GameEntity* modal = kit.host.game().CreateEntity();
    modal->AddModalCategory(category);
    modal->isTopModal(true);
    Frame();
    Frame();
  };
  openOnTop(ModalCategory::Screen);
  EXPECT_NE(handle.get(), nullptr) << "a screen stays covered";
  openOnTop(ModalCategory::Popup);
  EXPECT_EQ(handle.get(), nullptr) << "the popup is shown";
}

TEST_F(ScreensTest, ThePauseButtonPausesAndBringsThePooledMenuBack) {
  engine::SceneObject& canvas = ui::createUiObject(kit.scene(), "Hud", nullptr).sceneObject();
  engine::SceneObject& object = AddPauseButton(canvas);
  auto* pause = object.getComponent<PauseButton>();
  ASSERT_NE(pause, nullptr);
  Click(object.getComponent<UiImageButton>());
  EXPECT_TRUE(kit.host.contexts().gameState().isPause());
  Frame();
  // With no active game the menu's template name has no game prefix.
  EXPECT_EQ(Requests(), (std::vector<std::string>{"MainMenu"})) << "no game is active";
  for (GameEntity* e : kit.host.game().GetGroup(GameMatcher::Asset()).GetEntities())
    if (e->hasModalCategory()) {
      EXPECT_TRUE(e->isPooled());
    }
  // Disabled, it stops listening.
  object.setActive(false);
  EXPECT_EQ(object.getComponent<UiImageButton>()->ClickListenerCount(), 0u);
  object.setActive(true);
  // Exactly one: enabling the object again adds the listener back without doubling it, so a press
  // would not pause twice.
  EXPECT_EQ(object.getComponent<UiImageButton>()->ClickListenerCount(), 1u);
}

TEST_F(ScreensTest, TheMenuTemplateFollowsTheActiveGame) {
  AppContext& app = kit.host.app();
  EXPECT_EQ(MainMenuView::TemplateName(app), "MainMenu");
  AppEntity* game = app.CreateEntity();
  game->AddGame("Twinspot", nullptr);
  game->isActiveGame(true);
  // The active game's name and a space are put before the plain template name, so each game can
  // bring its own menu.
  EXPECT_EQ(MainMenuView::TemplateName(app), "Twinspot MainMenu");
}

// --- offline and recording popups --------------------------------------------------------------

TEST_F(ScreensTest, RetryShowsTheOverlayForASecondAndTheLastCallDiesWithThePopup) {
  AppContext& app = kit.host.app();
  GameEntity* entity = VGE::CreateModalPopup(kit.host.game(), "ReachabilityPopup", false);
  Frame();
  auto* popup = hostingtest::Host::ViewOf<ReachabilityPopupView>(entity);
  ASSERT_NE(popup, nullptr);
  // Lets the popup finish opening before the first press.
  Frame(kit.theme().PopupAnimationDuration() + 0.2f);
  // Two presses 0.5 s apart: the overlay clears 1 s after the first.
  Click(popup->RetryButton);
  EXPECT_TRUE(app.isAsyncLoading());
  Frame(0.5f);
  Click(popup->RetryButton);
  EXPECT_EQ(popup->PendingRetries(), 2u);
  Frame(0.45f);
  EXPECT_TRUE(app.isAsyncLoading());
  Frame(0.1f);
  EXPECT_FALSE(app.isAsyncLoading()) << "the first delay ended";
  // At 1.05 s the first delay is over and has cleared the overlay, although the second press still
  // has 0.45 s to run. The overlay is not held for the last press.
  EXPECT_EQ(popup->PendingRetries(), 1u);
  EXPECT_FALSE(entity->isDestroyed()) << "retry alone does not close it";
  // Closed while the second delay runs: it is killed and the overlay cleared.
  app.isAsyncLoading(true);
  // Taken while the second delay is still active, so the count has to fall once the popup is
  // closed.
  const std::size_t tweensBefore = tween::defaultManager().activeCount();
  entity->isDestroyed(true);
  Frame(kit.theme().PopupAnimationDuration() + 0.2f);
  EXPECT_FALSE(app.isAsyncLoading());
  EXPECT_LT(tween::defaultManager().activeCount(), tweensBefore) << "no delayed call outlives the popup";
  // The flag is raised again and watched for 1 s, longer than the second delay had left. A call
  // that had survived the popup would have cleared it by then.
  app.isAsyncLoading(true);
  Frame(1.f);
  EXPECT_TRUE(app.isAsyncLoading()) << "nothing clears it later";
}

TEST_F(ScreensTest, TheRecordingPopupOpensTheRecordersStorePageForAValidId) {
  struct Case {
    const char* id;
    bool valid;
  };
  // The id is put into a store link, so characters that would change the link, such as & = and /,
  // are refused, as are an empty id and empty parts between dots. A single part without a dot, as
  // in rec_app2, is accepted.
  for (const Case& c : std::vector<Case>{{"com.example.recorder", true},
                                         {"rec_app2", true},
                                         {"", false},
                                         {"com..x", false},
                                         {".com.x", false},
                                         {"com.x&y=1", false},
                                         {"com/x", false}})
    EXPECT_EQ(RecordingPopupView::IsPackageId(c.id), c.valid) << c.id;

  GameEntity* entity = VGE::CreateGamePopup(kit.host.game(), "RecordingPopup", false);
  Frame();
  auto* popup = hostingtest::Host::ViewOf<RecordingPopupView>(entity);
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(RecordingPopupView::IsPackageId(popup->PackageId)) << "the shipped configuration names one";
  // Replaces the configured id with a known one, so the link can be compared in full.
  popup->PackageId = "com.example.recorder";
  Click(popup->Button);
  popup->PackageId = "bad id";
  Click(popup->Button);
  // One link after two presses: the id with a space opened nothing.
  EXPECT_EQ(kit.host.engine().device().openedUrls(),
            (std::vector<std::string>{"market://details?id=com.example.recorder"}));
}

// --- decorations and the two unused systems ------------------------------------------------------

TEST_F(ScreensTest, TheFlareTurnsNinetyDegreesPerSecondOfGameTime) {
  engine::SceneObject& object = kit.scene().create("Flare");
  auto& flare = object.addComponent<FlareView>();
  Frame(0.1f);
  Frame(0.1f);
  Frame(0.1f);
  Frame(0.1f);
  EXPECT_GT(flare.Angle(), 0.f);
  // Measuring from here leaves out how the first frames were counted. One step of 0.1 s at 90
  // degrees per second must add 9 degrees.
  const float before = flare.Angle();
  Frame(0.1f);
  EXPECT_NEAR(flare.Angle() - before, 9.f, 0.01f);
  const math::Quat expected = glm::angleAxis(glm::radians(flare.Angle()), glm::vec3(0.f, 0.f, 1.f));
  // A quaternion and its negative describe the same rotation, so the dot product may be 1 or -1
  // and only its size is compared.
  EXPECT_NEAR(std::abs(glm::dot(object.rotation(), expected)), 1.f, 1e-4f);
}

TEST_F(ScreensTest, TheSuccessEmojiSqueezesJumpsAndTurnsOverAndOver) {
  // A seeded generator keeps random choices the same on every run. It is global, so it is released
  // at the end of the test.
  RandomService::View = std::make_shared<RandomService>(7);
  engine::SceneObject& object = ui::createUiObject(kit.scene(), "Emoji", nullptr).sceneObject();
  // Inactive while it is being set up: the view builds its sequence when the object is activated,
  // and needs its image, durations and position by then.
  object.setActive(false);
  auto& image = object.addComponent<ui::Image>();
  ui::requireRect(object).setAnchoredPosition({10.f, 20.f});
  auto& emoji = object.addComponent<SuccessEmojiView>();
  emoji.Image = &image;
  emoji.SqueezeInDuration = 0.1f;
  emoji.SqueezeOutDuration = 0.1f;
  emoji.RotationDelay = 0.1f;
  emoji.JumpDuration = 0.3f;
  emoji.JumpHeight = 50.f;
  emoji.JumpRotations = {30.f, 0.f, 99.f};
  emoji.JumpRotationDurations = {0.1f, 0.1f};  // the third rotation has no duration: left out
  object.setActive(true);
  ui::RectTransform& rect = ui::requireRect(object);
  EXPECT_FLOAT_EQ(emoji.InitialPosition().y, 20.f);
  tween::Sequence sequence = emoji.Sequence();
  ASSERT_TRUE(sequence.isActive());
  // Squeezing in and out takes 0.1 s each, the rotation delay 0.1 s and the two turns 0.1 s each,
  // 0.5 s together. The jump of 0.3 s runs alongside and adds nothing.
  EXPECT_NEAR(sequence.duration(false), 0.5f, 1e-4f) << "squeeze, pause and two turns";
  // Jumping to a point in the sequence checks the pose there without running frames. Here the
  // squeeze is at its strongest, wider and flatter by 0.05.
  sequence.goTo(0.1f);
  EXPECT_NEAR(rect.localScale().x, 1.05f, 1e-4f);
  EXPECT_NEAR(rect.localScale().y, 0.95f, 1e-4f);
  sequence.goTo(0.3f);
  EXPECT_NEAR(rect.localScale().x, 1.f, 1e-4f);
  // The start height of 20 plus the jump height of 50.
  EXPECT_NEAR(rect.anchoredPosition().y, 70.f, 1e-3f) << "at the top of the jump";
  sequence.goTo(0.4f);
  // The first turn starts at 0.3 s, after both squeezes and the delay, and ends here at its 30
  // degrees.
  EXPECT_NEAR(glm::degrees(glm::angle(rect.localRotation())), 30.f, 0.1f);
  object.setActive(false);
  EXPECT_FALSE(sequence.isActive()) << "killed when disabled";
  RandomService::View.reset();
}

TEST_F(ScreensTest, StartRoundResetsTheScoreOnlyWhenNoRoundHasStarted) {
  GameStateContext& state = kit.host.contexts().gameState();
  // The system is built and executed by hand, so each Execute is a single, known step.
  StartRoundSystem system(kit.host.contexts());
  system.Activate();
  state.ReplaceScore(12);
  state.isStartRound(true);
  system.Execute();
  EXPECT_EQ(state.score().Value, 0);
  EXPECT_TRUE(state.isRoundStarted());
  // The flag is lowered and raised again so that the second Execute has a new start request to
  // handle. The score of 5 stays because the round begun by the first one is still marked as
  // started.
  state.isStartRound(false);
  state.ReplaceScore(5);
  state.isStartRound(true);
  system.Execute();
  EXPECT_EQ(state.score().Value, 5) << "a round is running";
}

TEST_F(ScreensTest, TheYKeyOpensTheChestsPopup) {
  OpenChestPopupSystem system(kit.host.contexts());
  // Run once without a key press, to show that it is the key and not the execution that opens the
  // popup.
  system.Execute();
  EXPECT_TRUE(Requests().empty());
  kit.host.engine().input().feedKeyPress(engine::Key::Y);
  // The engine takes in the fed key press during a frame, so the system is executed only after it.
  kit.host.engine().frame();
  system.Execute();
  ASSERT_EQ(Requests(), (std::vector<std::string>{"ChestsPopup"}));
}

}  // namespace
