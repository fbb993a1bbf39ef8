// The level flow in the app's own wiring on a manual clock: a won level opens the complete
// popup, continue starts the next level (from the second level on the board carries over);
// a lost level opens the fail popup, revive goes through the rewarded advert, continue
// restarts the level on a fresh board; the HUD's pause button pauses and brings the menu back.
// Each scene is also written as a screenshot.
#include "app/modal_buttons.h"
#include "app/screens/main_menu_view.h"
#include "app/screens/pause_button.h"
#include "app/wiring.h"
#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/config/user_settings.h"
#include "frame/facades/level_meta_data.h"
#include "frame/localization/localization.h"
#include "frame/ui/ui_buttons.h"
#include "frame/view/entity_view.h"
#include "game/levels/level_end_popups.h"
#include "game/levels/level_hud_views.h"
#include "game/levels/level_service.h"
#include "game/puzzle/config/level_data.h"
#include "game/puzzle/views/boost_view.h"
#include "meta/currency/currency_config.h"
#include "meta/skins/skin_views.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/settings_store.h"
#include "platform/render/camera.h"
#include "platform/sdk/ads_sandbox.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "support/app_run_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class LevelRunTest : public test_support::AppRunFixture {
 protected:
  LevelRunTest() {
    options.regionLookupUrl = "http://127.0.0.1:9/";  // a closed local port: no network
  }
  // The open main menu's view, or null.
  static MainMenuView* Menu(AppRun& run) { return OpenModal<MainMenuView>(run); }
  // Runs until the level is built and the menu is up (the splash lifts then), then presses
  // Play and lets the menu go.
  void StartPlaying(AppRun& run) {
    for (int i = 0; i < 600 && (!run.contexts().game().hasCurrentLevel() || Menu(run) == nullptr); ++i) Frames(run, 1);
    ASSERT_NE(Menu(run), nullptr);
    Menu(run)->OnPlayButton();
    Frames(run, 60);
  }
  // Taps the blocks of the most frequent type until the level is won (bounded).
  void WinByTaps(AppRun& run) {
    GameContext& game = run.contexts().game();
    engine::Camera& camera = *game.camera().Value;
    for (int taps = 0; taps < 40 && !game.isLevelComplete(); ++taps) {
      GameEntity* target = FirstOfMostCommonType(game);
      if (target == nullptr) {
        for (int i = 0; i < 600 && !game.isLevelComplete(); ++i) Frames(run, 1);
        break;
      }
      const math::Vec3 screen = camera.WorldToScreenPoint(target->view().Value->sceneObject()->position());
      run.engine().input().feedClick({screen.x, screen.y});
      Frames(run, 90);
    }
  }
  // The level lost (as a full tray sets it) and its fail popup open, both its buttons usable
  // (they wait out the popup's delays); null when no popup came.
  CustomLevelFailPopupView* LoseAndWaitForChoices(AppRun& run) {
    run.contexts().game().isLevelFailed(true);
    auto* popup = WaitForModal<CustomLevelFailPopupView>(run);
    if (popup != nullptr) Frames(run, 300);
    return popup;
  }
  static void Click(ui::Button* button) { button->onClick().invoke("click"); }
  bool PopupOpen(AppRun& run) {
    for (GameEntity* e : run.contexts().game().GetGroup(GameMatcher::ModalCategory()).GetEntities())
      if (e->hasView() && !e->isDestroyed() && dynamic_cast<LevelEndPopupView*>(e->view().Value.get())) return true;
    return false;
  }
  // With TWINSPOT_LEVEL_SCREENSHOTS set to a folder, the last scene of each run is drawn
  // there (drawing every frame offscreen is slow, so the suite runs without it).
  // TWINSPOT_LEVEL_LANGUAGE names the device language of those runs, TWINSPOT_LEVEL_SCREEN
  // their screen size as WIDTHxHEIGHT (1080x1920 by default).
  void Screenshot(const char* name) {
    const char* folder = std::getenv("TWINSPOT_LEVEL_SCREENSHOTS");
    if (folder == nullptr || *folder == '\0') return;
    if (const char* language = std::getenv("TWINSPOT_LEVEL_LANGUAGE")) options.language = language;
    options.screen.screenshot = std::filesystem::path(folder) / name;
    options.screen.width = 1080;
    options.screen.height = 1920;
    int width = 0, height = 0;
    if (const char* screen = std::getenv("TWINSPOT_LEVEL_SCREEN");
        screen != nullptr && std::sscanf(screen, "%dx%d", &width, &height) == 2 && width > 0 && height > 0) {
      options.screen.width = width;
      options.screen.height = height;
    }
  }
};

// The shipped currency configuration, which the game itself does not load.
std::shared_ptr<CurrencyConfigTemplate> ShippedCurrency() {
  const char* source = std::getenv("TWINSPOT_SOURCE_DIR");
  std::ifstream in(std::filesystem::path(source ? source : ".") / "assets" / "Twinspot CurrencyConfig.json");
  return std::make_shared<CurrencyConfigTemplate>(nlohmann::json::parse(in).get<CurrencyConfigTemplate>());
}

TEST_F(LevelRunTest, AWinOpensTheCompletePopupAndContinueGoesOnCarryingTheBoard) {
  ASSERT_FALSE(dir.empty());
  Screenshot("level-complete.png");
  {
    AppRun run(options);
    StartPlaying(run);
    GameContext& game = run.contexts().game();
    // With a currency configuration each win earns coins, and the third (progress index 2)
    // offers the multiplied bonus.
    run.contexts().config().ReplaceCurrencyConfig(ShippedCurrency());
    WinByTaps(run);
    ASSERT_TRUE(game.isLevelComplete());
    auto* popup = WaitForModal<LevelCompletePopupView>(run);
    ASSERT_NE(popup, nullptr);
    // While a progress skin is locked the popup is the skin variant, whose continue follows
    // the skin's part; either way it is held back for the first half second.
    Frames(run, 30);
    EXPECT_FALSE(popup->ContinueUsable());
    Frames(run, 150);
    ASSERT_TRUE(popup->ContinueUsable());
    EXPECT_FALSE(popup->TitleLabel->text().empty());

    // The second level (the first successor) starts on a fresh board.
    Click(popup->Continue);
    for (int i = 0; i < 600 && game.currentLevel().Value != 1; ++i) Frames(run, 1);
    ASSERT_EQ(game.currentLevel().Value, 1);
    EXPECT_EQ(game.completedLevels().Value, 1);
    Frames(run, 30);
    EXPECT_FALSE(PopupOpen(run));

    // Won again (as a skip would), continue: the third level joins the blocks left over.
    const auto& levels = run.contexts().config().twinspotConfig().value->Levels();
    const std::size_t left = BoardBlocks(game).size();
    ASSERT_GT(left, 0u);
    game.isLevelComplete(true);
    popup = WaitForModal<LevelCompletePopupView>(run);
    ASSERT_NE(popup, nullptr);
    Frames(run, 180);
    Click(popup->Continue);
    for (int i = 0; i < 600 && game.currentLevel().Value != 2; ++i) Frames(run, 1);
    ASSERT_EQ(game.currentLevel().Value, 2);
    Frames(run, 10);
    EXPECT_EQ(BoardBlocks(game).size(), left + levels[2].ContinueIds.size());
    EXPECT_EQ(UserSettings::Store().getInt("Twinspot.CompletedLevels"), 2);

    // Won once more: the popup stays for the screenshot.
    game.isLevelComplete(true);
    popup = WaitForModal<LevelCompletePopupView>(run);
    ASSERT_NE(popup, nullptr);
    Frames(run, 150);
    ASSERT_NE(popup->CurrencyReward, nullptr);
    EXPECT_GT(popup->CurrencyReward->CurrencyAmount(), 0);
    EXPECT_TRUE(popup->CurrencyReward->OffersBonus());
    // Continue comes in after the skin's bar, below the coins (and in the picture).
    for (int i = 0; i < 300 && !popup->ContinueUsable(); ++i) Frames(run, 1);
    EXPECT_TRUE(popup->ContinueUsable());
    Frames(run, 40);
  }
}

// The progress skin in the app's own wiring: from a stored 95 % a win fills the bar, the
// choice holds continue back, and the player takes the skin with the rewarded advert (it is
// unlocked and selected) or loses it (it becomes Unlockable); either way the bar starts again
// from 0 with the choice stored at once.
class ProgressSkinRunTest : public LevelRunTest {
 protected:
  // Plays the first level with the bar at 95 % and returns the popup once its choice shows.
  LevelCompleteSkinPopupView* FillTheBar(AppRun& run) {
    GameContext& game = run.contexts().game();
    WinByTaps(run);
    EXPECT_TRUE(game.isLevelComplete());
    auto* popup = WaitForModal<LevelCompleteSkinPopupView>(run);
    if (popup == nullptr || popup->Progress == nullptr) return nullptr;
    Frames(run, 2);  // the stored state is written by the next pass of its systems
    EXPECT_EQ(UserSettings::Store().getInt("Twinspot.Skin.Progress"), 100) << "the gain is stored before it shows";
    EXPECT_TRUE(game.hasSkinProgressCurrentSkin() && game.skinProgressCurrentSkin().Value == "hexagon");
    for (int i = 0; i < 600 && !popup->Progress->ShowOnComplete->sceneObject().activeSelf(); ++i) Frames(run, 1);
    EXPECT_TRUE(popup->Progress->ShowOnComplete->sceneObject().activeSelf()) << "the choice";
    // Both choices read the language's texts, though the choice was hidden when they were set.
    const auto* lose = popup->Progress->LoseSkinButton->sceneObject().getComponentInChildren<ui::Label>();
    const Localization& texts = *run.contexts().app().localization().value;
    EXPECT_EQ(lose != nullptr ? lose->text() : "", texts.SkinProgressLoseButton());
    EXPECT_EQ(popup->Progress->ButtonLabel->text(), texts.SkinProgressGetSkinButton(texts.SkinProgressSkinHexBlock()));
    EXPECT_TRUE(game.hasSkinProgressPreviousSkin() && game.skinProgressPreviousSkin().Value == "hexagon");
    EXPECT_FLOAT_EQ(popup->Progress->Fill->fillAmount(), 1.f);
    Frames(run, 120);
    EXPECT_FALSE(popup->ContinueUsable()) << "continue waits for the choice";
    return popup;
  }
  // The full bar's choice, reached from the menu's Play: its popup, the skin it offers and the
  // rewarded adverts played so far. Null members where it did not get there.
  struct FullBar {
    LevelCompleteSkinPopupView* popup = nullptr;
    GameEntity* skin = nullptr;
    int adverts = 0;
  };
  FullBar PlayToAFullBar(AppRun& run) {
    StartPlaying(run);
    FullBar bar;
    bar.popup = FillTheBar(run);
    bar.skin = ContextsExtensions::GetEntityWithSkinId(run.contexts().game(), "hexagon");
    bar.adverts = Adverts(run);
    return bar;
  }
  void StoreProgress(int percent) {
    std::filesystem::create_directories(options.dataDir);
    engine::SqliteSettingsStore store(options.dataDir / "settings.sqlite3");
    store.setInt("Twinspot.Skin.Progress", percent);
    store.save();
  }
  bool ContinueComes(AppRun& run, LevelCompleteSkinPopupView* popup) {
    for (int i = 0; i < 900 && !popup->ContinueUsable(); ++i) Frames(run, 1);
    return popup->ContinueUsable();
  }
  static int Adverts(AppRun& run) {
    AppContext& app = run.contexts().app();
    return app.hasTotalRewardedVideos() ? app.totalRewardedVideos().Value : 0;
  }
};

TEST_F(ProgressSkinRunTest, AFullBarGetsTheSkinWithTheRewardedAdvert) {
  ASSERT_FALSE(dir.empty());
  StoreProgress(95);
  Screenshot("level-complete-skin.png");
  {
    AppRun run(options);
    GameContext& game = run.contexts().game();
    const auto [popup, skin, adverts] = PlayToAFullBar(run);
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(skin, nullptr);
    Click(popup->Progress->GetSkinButton);
    Frames(run, 1);
    EXPECT_EQ(UserSettings::Store().getInt("Twinspot.Skin.Progress"), 0);
    EXPECT_EQ(UserSettings::Store().getString("Twinspot.Skin.Progress.CurrentSkin", "?"), "");
    for (int i = 0; i < 900 && !skin->isSkinUnlocked(); ++i) Frames(run, 1);
    EXPECT_TRUE(skin->isSkinUnlocked()) << "the advert paid out";
    EXPECT_FALSE(skin->isSkinUnlockable());
    EXPECT_EQ(ContextsExtensions::GetEntityWithSkinSelected(game, "Block")->skinSelected().Id, "hexagon");
    EXPECT_EQ(Adverts(run), adverts + 1);
    ASSERT_TRUE(ContinueComes(run, popup));
    Frames(run, 60);  // the unlocked label and the flare for the screenshot
  }
}

TEST_F(ProgressSkinRunTest, AFullBarLostLeavesTheSkinUnlockableAndTheNextFillIsForAnother) {
  ASSERT_FALSE(dir.empty());
  StoreProgress(95);
  Screenshot("level-complete-skin-bar.png");
  {
    AppRun run(options);
    GameContext& game = run.contexts().game();
    const auto [popup, skin, adverts] = PlayToAFullBar(run);
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(skin, nullptr);
    Click(popup->Progress->LoseSkinButton);
    ASSERT_TRUE(ContinueComes(run, popup));
    EXPECT_FALSE(skin->isSkinUnlocked());
    EXPECT_TRUE(skin->isSkinUnlockable());
    EXPECT_EQ(UserSettings::Store().getInt("Twinspot.Skin.Progress"), 0);
    EXPECT_NE(UserSettings::Store().getString("Twinspot.Skin.Unlockable", "").find("hexagon"), std::string::npos);
    EXPECT_EQ(Adverts(run), adverts) << "losing it plays no advert";

    // The next win fills for the other Progress skin.
    Click(popup->Continue);
    for (int i = 0; i < 600 && game.currentLevel().Value != 1; ++i) Frames(run, 1);
    ASSERT_EQ(game.currentLevel().Value, 1);
    game.isLevelComplete(true);
    ASSERT_NE(WaitForModal<LevelCompleteSkinPopupView>(run), nullptr);
    Frames(run, 2);
    EXPECT_TRUE(game.hasSkinProgressCurrentSkin() && game.skinProgressCurrentSkin().Value == "star");
    EXPECT_GT(UserSettings::Store().getInt("Twinspot.Skin.Progress"), 0);
    Frames(run, 100);  // the bar on its way, for the screenshot
  }
}

TEST_F(LevelRunTest, ALossOpensTheFailPopupReviveGoesOnAndContinueRetries) {
  ASSERT_FALSE(dir.empty());
  Screenshot("level-fail.png");
  {
    AppRun run(options);
    StartPlaying(run);
    GameContext& game = run.contexts().game();
    game.isLevelFailed(true);  // as a full tray sets it
    auto* popup = WaitForModal<CustomLevelFailPopupView>(run);
    ASSERT_NE(popup, nullptr);
    Frames(run, 60);
    EXPECT_FALSE(popup->ReviveUsable());
    Frames(run, 90);  // 2.5 s in: revive is usable, continue not yet
    EXPECT_TRUE(popup->ReviveUsable());
    EXPECT_FALSE(popup->ContinueUsable());

    // Revive: the rewarded advert plays in the sandbox and ends with its reward.
    Click(popup->Revive);
    for (int i = 0; i < 900 && game.isLevelFailed(); ++i) Frames(run, 1);
    EXPECT_FALSE(game.isLevelFailed());
    Frames(run, 30);
    EXPECT_FALSE(PopupOpen(run));

    // Lost again: continue restarts the level on a fresh board.
    game.isLevelFailed(true);
    popup = WaitForModal<CustomLevelFailPopupView>(run);
    ASSERT_NE(popup, nullptr);
    Frames(run, 240);
    ASSERT_TRUE(popup->ContinueUsable());
    Click(popup->Continue);
    for (int i = 0; i < 600 && game.isLevelFailed(); ++i) Frames(run, 1);
    EXPECT_FALSE(game.isLevelFailed());
    Frames(run, 10);
    const auto& levels = run.contexts().config().twinspotConfig().value->Levels();
    EXPECT_EQ(BoardBlocks(game).size(), levels[0].MainIds.size());
    EXPECT_EQ(game.currentLevelMetaData().Data->Fails, 2);

    game.isLevelFailed(true);
    popup = WaitForModal<CustomLevelFailPopupView>(run);
    ASSERT_NE(popup, nullptr);
    Frames(run, 260);
  }
}

// Two buttons of the fail popup pressed in one frame through the pointer path make one
// choice, the first pressed: a revive watches one rewarded advert and the level goes on (no
// no-adverts popup over it, no restart); a retry restarts the level and no advert is watched
// for a revive that can no longer happen.
TEST_F(LevelRunTest, TwoFailPopupButtonsPressedInOneFrameMakeOneChoice) {
  ASSERT_FALSE(dir.empty());
  struct Case {
    const char* first;
    const char* second;
    bool revives;
  };
  const std::vector<Case> cases = {{"revive", "revive", true}, {"revive", "retry", true}, {"retry", "revive", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " and " + c.second);
    std::filesystem::remove_all(options.dataDir);
    AppRun run(options);
    StartPlaying(run);
    GameContext& game = run.contexts().game();
    AppContext& app = run.contexts().app();
    auto* popup = LoseAndWaitForChoices(run);
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->ReviveUsable());
    ASSERT_TRUE(popup->ContinueUsable());
    GameStateContext& state = run.contexts().gameState();
    const int starts = state.totalLevelStarts().Value;
    for (const char* name : {c.first, c.second}) {
      const auto button = modal_buttons::FindButton(run.contexts(), {name});
      ASSERT_TRUE(button.has_value()) << name;
      run.engine().input().feedClick(button->screenPoint);
    }
    for (int i = 0; i < 1200 && (game.isLevelFailed() || app.isShowingAd() || PopupOpen(run)); ++i) Frames(run, 1);
    Frames(run, 30);
    EXPECT_FALSE(game.isLevelFailed());
    EXPECT_FALSE(PopupOpen(run));
    EXPECT_FALSE(app.isShowingAd());
    EXPECT_EQ(app.hasTotalRewardedVideos() ? app.totalRewardedVideos().Value : 0, c.revives ? 1 : 0);
    EXPECT_EQ(state.totalLevelStarts().Value, starts + (c.revives ? 0 : 1)) << "a retry starts the level again";
    int noAdsPopups = 0;
    for (GameEntity* e : game.GetEntities())
      noAdsPopups += e->hasAsset() && e->asset().Value == "NoAdsPopup" && !e->isDestroyed();
    EXPECT_EQ(noAdsPopups, 0);
  }
}

// A revive whose advert never answers: the player cancels its overlay, and the fail popup's
// buttons choose again (retry restarts the level) instead of waiting for ever on the advert.
TEST_F(LevelRunTest, ARevivesAdvertCancelledUnansweredLeavesTheFailPopupsChoicesOpen) {
  ASSERT_FALSE(dir.empty());
  ScriptSdk(R"({"ads": {"initialize": {"answer": "frames", "frames": 1},
      "rewarded": {"load": {"result": "loaded", "frames": 2}, "show": {"answer": "never"}}}})");
  AppRun run(options);
  StartPlaying(run);
  GameContext& game = run.contexts().game();
  AppContext& app = run.contexts().app();
  auto* popup = LoseAndWaitForChoices(run);
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(popup->ContinueUsable());
  const int starts = run.contexts().gameState().totalLevelStarts().Value;
  auto press = [&](const char* name) {
    const auto button = modal_buttons::FindButton(run.contexts(), {name});
    ASSERT_TRUE(button.has_value()) << name;
    run.engine().input().feedClick(button->screenPoint);
    Frames(run, 1);
  };
  press("revive");
  Frames(run, 120);
  ASSERT_TRUE(app.isAsyncLoading()) << "the advert's overlay waits on an answer that never comes";
  app.isAsyncLoading(false);  // as the overlay's cancel button does
  Frames(run, 30);
  press("retry");
  for (int i = 0; i < 600 && game.isLevelFailed(); ++i) Frames(run, 1);
  EXPECT_FALSE(game.isLevelFailed()) << "retry still restarts the level";
  EXPECT_EQ(run.contexts().gameState().totalLevelStarts().Value, starts + 1);
}

// Presses on the menu's Play and the HUD's pause button, through the pointer path: the pause
// button pauses the level and opens the game's menu over it; Play there resumes it.
TEST_F(LevelRunTest, ThePauseButtonInTheHudPausesAndPlayResumes) {
  ASSERT_FALSE(dir.empty());
  Screenshot("level-paused.png");
  {
    AppRun run(options);
    GameContext& game = run.contexts().game();
    ui::EventSystem* events = nullptr;
    // Taps the centre of an object once it is the top of the UI there (bounded wait).
    auto tap = [&](engine::SceneObject& object) {
      const math::Vec2 at = ui::rectOf(object)->screenRect().center();
      auto top = [&] { return events->raycast(at) ? events->raycast(at)->object : nullptr; };
      for (int i = 0; i < 600 && top() != &object; ++i) Frames(run, 1);
      if (top() != &object) return false;
      run.engine().input().feedClick(at);
      Frames(run, 2);
      return true;
    };
    auto menu = [&] { return Menu(run); };
    for (int i = 0; i < 600 && (!game.hasCurrentLevel() || menu() == nullptr); ++i) Frames(run, 1);
    ASSERT_NE(menu(), nullptr);
    events = ui::EventSystem::find(run.engine().scene());
    ASSERT_NE(events, nullptr);
    ASSERT_TRUE(tap(menu()->PlayButton->sceneObject()));
    Frames(run, 60);
    ASSERT_EQ(menu(), nullptr);

    auto* pause = run.engine().scene().findComponent<PauseButton>();
    ASSERT_NE(pause, nullptr);
    ASSERT_TRUE(tap(pause->sceneObject())) << "the pause button is covered";
    EXPECT_TRUE(run.contexts().gameState().isPause());
    ASSERT_NE(menu(), nullptr);
    Frames(run, 60);
    ASSERT_TRUE(tap(menu()->PlayButton->sceneObject()));
    EXPECT_FALSE(run.contexts().gameState().isPause());
    Frames(run, 60);
    EXPECT_EQ(menu(), nullptr);
    // Paused once more: the menu stays for the screenshot.
    ASSERT_TRUE(tap(pause->sceneObject()));
    Frames(run, 60);
  }
}

// A quick double tap on the HUD's pause button, the second before the menu covers it (and two
// in one frame), opens one menu, and Play there resumes the level.
TEST_F(LevelRunTest, ADoubleTapOnPauseOpensOneMenu) {
  ASSERT_FALSE(dir.empty());
  AppRun run(options);
  StartPlaying(run);
  ASSERT_EQ(Menu(run), nullptr);
  auto* pause = run.engine().scene().findComponent<PauseButton>();
  ASSERT_NE(pause, nullptr);
  ui::EventSystem* events = ui::EventSystem::find(run.engine().scene());
  ASSERT_NE(events, nullptr);
  math::Vec2 at;
  auto top = [&] {
    at = ui::rectOf(pause->sceneObject())->screenRect().center();
    return events->raycast(at) ? events->raycast(at)->object : nullptr;
  };
  for (int i = 0; i < 600 && top() != &pause->sceneObject(); ++i) Frames(run, 1);
  ASSERT_EQ(top(), &pause->sceneObject());
  auto menus = [&] {
    int n = 0;
    for (GameEntity* e : run.contexts().game().GetGroup(GameMatcher::ModalCategory()).GetEntities())
      n += e->hasView() && !e->isDestroyed() && dynamic_cast<MainMenuView*>(e->view().Value.get()) != nullptr;
    return n;
  };
  run.engine().input().feedClick(at);
  run.engine().input().feedClick(at);
  Frames(run, 6);
  run.engine().input().feedClick(at);
  Frames(run, 60);
  EXPECT_EQ(menus(), 1);
  EXPECT_TRUE(run.contexts().gameState().isPause());
  Menu(run)->OnPlayButton();
  Frames(run, 60);
  EXPECT_EQ(menus(), 0);
  EXPECT_FALSE(run.contexts().gameState().isPause());
}

// The HUD's bottom bar in the app's own wiring, on level 4 with the tutorial done: on a first
// attempt its hint and skip buttons are hidden and take no taps (there, a tap reaches no
// button of the bar, so a tap on a boost above it never asks for a hint or skip advert); the
// same level started again shows them, clear of the boost buttons' tap targets.
TEST_F(LevelRunTest, TheBottomBarTakesNoTapsOnAFirstAttemptAndShowsClearOfTheBoostsOnARetry) {
  ASSERT_FALSE(dir.empty());
  std::filesystem::create_directories(options.dataDir);
  {
    engine::SqliteSettingsStore store(options.dataDir / "settings.sqlite3");
    store.setInt("Tutorial.Complete", 1);
    store.setInt("Twinspot.CompletedLevels", 3);
    store.save();
  }
  Screenshot("level-bottom-bar.png");
  {
    AppRun run(options);
    StartPlaying(run);
    GameContext& game = run.contexts().game();
    ASSERT_EQ(game.completedLevels().Value, 3);
    engine::Scene& scene = run.engine().scene();
    auto* bar = scene.findComponent<BottomUiView>();
    ui::EventSystem* events = ui::EventSystem::find(scene);
    ASSERT_TRUE(bar && events);
    ASSERT_EQ(bar->_bottomUiButtons.size(), 2u);
    auto* hint = dynamic_cast<LevelHintView*>(bar->_bottomUiButtons[0]);
    auto* skip = dynamic_cast<LevelSkipView*>(bar->_bottomUiButtons[1]);
    ASSERT_TRUE(hint && skip);
    auto onBar = [&](math::Vec2 at) {
      const auto hit = events->raycast(at);
      for (const engine::SceneObject* o = hit ? hit->object : nullptr; o != nullptr; o = o->parent())
        if (o == bar->sceneObject()) return true;
      return false;
    };
    const auto centre = [](BottomUiButton* button) { return ui::rectOf(button->sceneObject())->screenRect().center(); };
    math::Vec2 hintAt = centre(hint), skipAt = centre(skip);
    EXPECT_FALSE(bar->Active());
    EXPECT_FALSE(onBar(hintAt)) << "a hidden hint button takes the tap";
    EXPECT_FALSE(onBar(skipAt)) << "a hidden skip button takes the tap";

    LevelService::StartCurrentLevel();
    for (int i = 0; i < 120 && !bar->Active(); ++i) Frames(run, 1);
    Frames(run, 30);  // faded in
    EXPECT_TRUE(bar->Active()) << "the same level again is a replay";
    hintAt = centre(hint), skipAt = centre(skip);
    EXPECT_TRUE(onBar(hintAt));
    EXPECT_TRUE(onBar(skipAt));

    // Every part of the bar (buttons and their advert badges) stays off each boost button's
    // tap target (a box of about two units around its centre).
    engine::Camera& camera = *game.camera().Value;
    std::vector<math::Rect> parts;
    std::function<void(engine::SceneObject&)> collect = [&](engine::SceneObject& o) {
      if (!o.activeSelf()) return;
      if (auto* rect = ui::rectOf(o)) parts.push_back(rect->screenRect());
      for (engine::SceneObject* child : o.children()) collect(*child);
    };
    collect(hint->sceneObject());
    collect(skip->sceneObject());
    int boosts = 0;
    for (engine::SceneObject* root : scene.roots())
      for (auto* boost : root->getComponentsInChildren<Twinspot::BoostView>()) {
        ++boosts;
        const math::Vec3 at = boost->sceneObject()->position();
        const math::Vec3 low = camera.WorldToScreenPoint(at - math::Vec3(1.f, 1.f, 0.f));
        const math::Vec3 high = camera.WorldToScreenPoint(at + math::Vec3(1.f, 1.f, 0.f));
        for (const math::Rect& r : parts) {
          const bool apart = r.xMax() < std::min(low.x, high.x) || r.xMin() > std::max(low.x, high.x) ||
                             r.yMax() < std::min(low.y, high.y) || r.yMin() > std::max(low.y, high.y);
          EXPECT_TRUE(apart) << "a part of the bar (" << r.xMin() << ".." << r.xMax() << ", " << r.yMin() << ".."
                             << r.yMax() << ") covers a boost button (" << low.x << ".." << high.x << ", " << low.y
                             << ".." << high.y << ")";
        }
      }
    EXPECT_EQ(boosts, 3);

    // And above the banner advert at the foot of the screen (it once covered the buttons' feet).
    const engine::Screen& screen = run.engine().screen();
    const float bannerTop =
        static_cast<float>(screen.safeArea().yMin()) +
        sdk::BannerState::HeightFraction(screen.width(), screen.height()) * static_cast<float>(screen.height());
    for (const math::Rect& r : parts)
      EXPECT_GE(r.yMin(), bannerTop) << "a part of the bar (" << r.yMin() << ".." << r.yMax() << ") under the banner";
  }
}

}  // namespace
