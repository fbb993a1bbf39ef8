// The boosts in the app's own wiring on a manual clock: the buttons under the tray are tapped
// through the camera's ray; the Same boost counts in (and its picture is taken), the Match
// boost plays the tutorial level to its end, and a shuffle cut short by a rebuilt level
// leaves the input open.
#include "app/screens/main_menu_view.h"
#include "app/wiring.h"
#include "entity/app/generated/App.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "game/levels/level_service.h"
#include "game/puzzle/views/boost_view.h"
#include "game/puzzle/views/default_game_ui_view.h"
#include "game/puzzle/views/shuffle_view.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/settings_store.h"
#include "platform/render/camera.h"
#include "platform/sdk/sandboxes.h"
#include "platform/tween/tween.h"
#include "platform/ui/label.h"
#include "platform/ui/world_text.h"
#include "support/app_run_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

class BoostRunTest : public test_support::AppRunFixture {
 protected:
  BoostRunTest() { options.regionLookupUrl = "http://127.0.0.1:9/"; }
  // A player who has done the tutorial, as the stored settings say.
  void TutorialDone() {
    std::filesystem::create_directories(options.dataDir);
    engine::SqliteSettingsStore store(options.dataDir / "settings.sqlite3");
    store.setInt("Tutorial.Complete", 1);
    store.save();
  }
  // Up to the first level with the menu closed and every boost unlocked.
  GameContext& Ready(AppRun& run) {
    for (int i = 0; i < 600 && !run.contexts().game().hasCurrentLevel(); ++i) Frames(run, 1);
    GameContext& game = run.contexts().game();
    EXPECT_TRUE(game.hasCurrentLevel());
    EXPECT_TRUE(game.isTutorialComplete());
    // Play on the main menu, as a player starts: the menu closes and the splash has lifted.
    MainMenuView* menu = WaitForModal<MainMenuView>(run);
    EXPECT_NE(menu, nullptr);
    if (menu != nullptr) menu->OnPlayButton();
    Frames(run, 60);
    const engine::SceneObject* splash = run.engine().scene().find("SplashScreen");
    EXPECT_TRUE(splash == nullptr || !splash->activeInHierarchy()) << "the splash still covers the level";
    game.ReplaceCompletedLevels(9);
    Frames(run, 30);  // the blocks settle, the buttons bind
    EXPECT_FALSE(game.isTutorial()) << "no finger once the tutorial is done";
    return game;
  }
  Twinspot::BoostView* Button(AppRun& run, BoostType type) {
    for (engine::SceneObject* root : run.engine().scene().roots())
      for (auto* view : root->getComponentsInChildren<Twinspot::BoostView>())
        if (view->BoostType == type) return view;
    return nullptr;
  }
  void Tap(AppRun& run, BoostType type) {
    Twinspot::BoostView* button = Button(run, type);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->sceneObject()->activeInHierarchy());
    const math::Vec3 screen =
        run.contexts().game().camera().Value->WorldToScreenPoint(button->sceneObject()->position());
    run.engine().input().feedClick({screen.x, screen.y});
    Frames(run, 1);
  }
};

TEST_F(BoostRunTest, TheSameBoostCountsInFromItsButtonAndThePictureShowsIt) {
  ASSERT_FALSE(dir.empty());
  const std::filesystem::path picture = dir / "same-boost-count-in.png";
  options.screen.screenshot = picture;
  TutorialDone();
  {
    AppRun run(options);
    GameContext& game = Ready(run);
    GameEntity* same = ContextsExtensions::GetEntityWithBoostType(game, BoostType::Same);
    ASSERT_NE(same, nullptr);
    ASSERT_TRUE(same->isBoostUnlocked());
    ASSERT_EQ(same->boostAvailable().Value, 1);
    Tap(run, BoostType::Same);
    EXPECT_TRUE(game.isStartSameBoost());
    EXPECT_EQ(same->boostAvailable().Value, 0);
    EXPECT_TRUE(same->hasBoostCooldown());
    // 0.75 s in: "2", grown.
    Frames(run, 44);
    // The counters' view (the level HUD's bottom bar is a default HUD view too, without them).
    Twinspot::DefaultGameUiView* counters = nullptr;
    for (engine::SceneObject* root : run.engine().scene().roots())
      for (auto* view : root->getComponentsInChildren<Twinspot::DefaultGameUiView>())
        if (counters == nullptr && view->BoostCountdownLabel != nullptr) counters = view;
    ASSERT_NE(counters, nullptr);
    EXPECT_EQ(counters->BoostCountdownLabel->text(), "2");
    EXPECT_FALSE(game.isBlockSameBoost());
    run.Finish();
  }
  ASSERT_TRUE(std::filesystem::exists(picture));
  EXPECT_GT(std::filesystem::file_size(picture), 10000u);
  if (const char* keep = std::getenv("TWINSPOT_PICTURE_DIR"))
    std::filesystem::copy_file(picture, std::filesystem::path(keep) / picture.filename(),
                               std::filesystem::copy_options::overwrite_existing);
}

TEST_F(BoostRunTest, TheSameBoostRunsSevenSecondsAfterItsCountInAndEnds) {
  TutorialDone();
  AppRun run(options);
  GameContext& game = Ready(run);
  Tap(run, BoostType::Same);
  Frames(run, 150);  // 2.5 s: still counting in
  EXPECT_FALSE(game.isBlockSameBoost());
  Frames(run, 6);  // past 2.55 s
  EXPECT_TRUE(game.isBlockSameBoost());
  EXPECT_FALSE(game.isStartSameBoost());
  Frames(run, 7 * 60 + 5);
  EXPECT_FALSE(game.isBlockSameBoost());
  EXPECT_FALSE(game.hasCurrentBlocks());
}

TEST_F(BoostRunTest, TheMatchBoostPlaysThreeTriplesAndWinsTheTutorialLevel) {
  TutorialDone();
  AppRun run(options);
  GameContext& game = Ready(run);
  ASSERT_EQ(game.requiredMatch().Value, 3);
  Tap(run, BoostType::Match);
  EXPECT_TRUE(game.isBoostActive());
  for (int i = 0; i < 600 && game.isBoostActive(); ++i) Frames(run, 1);
  EXPECT_FALSE(game.isBoostActive());
  EXPECT_EQ(game.matchCount().Value, 3);
  EXPECT_TRUE(game.isLevelComplete());
}

TEST_F(BoostRunTest, ALevelRebuiltDuringTheShuffleLeavesTheInputOpen) {
  TutorialDone();
  AppRun run(options);
  GameContext& game = Ready(run);
  Tap(run, BoostType::Shuffle);
  EXPECT_TRUE(game.isBoostActive());
  Frames(run, 30);
  EXPECT_NE(run.engine().scene().findComponent<Twinspot::ShuffleView>(), nullptr);
  LevelService::StartLevel(0);  // a restart while the body stirs
  Frames(run, 5);
  EXPECT_FALSE(game.isBoostActive());
  EXPECT_EQ(game.GetGroup(GameMatcher::BlockShuffle()).count(), 0);
  Frames(run, 300);
  EXPECT_FALSE(game.isBoostActive()) << "nothing of the old shuffle comes back";
}

TEST_F(BoostRunTest, AnEmptyStockAsksForItsRewardedAdvertWhichGivesOne) {
  ScriptSdk(kRewardedAdvertPlays);
  TutorialDone();
  AppRun run(options);
  GameContext& game = Ready(run);
  GameEntity* shuffle = ContextsExtensions::GetEntityWithBoostType(game, BoostType::Shuffle);
  ASSERT_NE(shuffle, nullptr);
  shuffle->ReplaceBoostAvailable(0);
  for (int i = 0; i < 600 && !run.contexts().app().isRewardedVideoAvailable(); ++i) Frames(run, 1);
  ASSERT_TRUE(run.contexts().app().isRewardedVideoAvailable());
  Tap(run, BoostType::Shuffle);
  EXPECT_FALSE(game.isBoostActive()) << "no use without stock";
  Frames(run, 400);
  // The trigger reaches the analytics of the advert.
  bool asked = false;
  for (std::string_view stream : sdk::streams::kAll)
    for (const auto& line : run.sdks().recorder().Lines(stream))
      if (line.dump().find("booster_activate_Shuffle") != std::string::npos) asked = true;
  EXPECT_TRUE(asked) << "the advert is asked for under the boost's trigger";
  EXPECT_EQ(shuffle->boostAvailable().Value, 1);
  EXPECT_FALSE(game.isBoostActive()) << "the reward fills the stock; it does not use it";
}

// A stock of many digits (here the largest a stored int holds) stays on one line inside its
// badge, however many digits it has; it once wrapped over the button below.
TEST_F(BoostRunTest, ALargeStockShowsOnOneLineInsideItsBadge) {
  TutorialDone();
  AppRun run(options);
  GameContext& game = Ready(run);
  for (const int stock : {7, 2147483647}) {
    SCOPED_TRACE(stock);
    GameEntity* shuffle = ContextsExtensions::GetEntityWithBoostType(game, BoostType::Shuffle);
    ASSERT_NE(shuffle, nullptr);
    shuffle->ReplaceBoostAvailable(stock);
    Frames(run, 2);
    Twinspot::BoostView* button = Button(run, BoostType::Shuffle);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->AvailableLabel, nullptr);
    EXPECT_EQ(button->AvailableLabel->text(), std::to_string(stock));
    const ui::TextLayout& layout = button->AvailableLabel->layout();
    EXPECT_EQ(layout.lines.size(), 1u);
    EXPECT_TRUE(layout.fits);
    EXPECT_LE(layout.extent.x, button->AvailableLabel->size().x);
  }
}

}  // namespace
