// A steady headless frame of the whole app, through the app's own wiring (AppRun), allocates
// nothing: once start-up has settled, the frame loop (callbacks, scene, system lists, tweens,
// routines, UI) runs from buffers it keeps; so do a played level's frames and the UI's hit
// tests of pointer samples over its HUD and board. Counted with a replaced global operator new.
#include "app/modal_buttons.h"
#include "app/screens/main_menu_view.h"
#include "app/wiring.h"
#include "entity/game/contexts.h"
#include "entity/game/view.h"
#include "game/levels/level_service.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/render/camera.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "services/misc/xpromo_view.h"
#include "support/app_run_fixture.h"
#include "support/counting_new.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The app in-process on a manual clock, in a fresh data folder.
class SteadyFrame : public test_support::AppRunFixture {};

TEST_F(SteadyFrame, AnIdleHeadlessFrameOfTheAppAllocatesNothing) {
  ASSERT_FALSE(dir.empty());
  {
    AppRun run(options);
    auto frames = [&](int count) { Frames(run, count); };
    frames(630);  // start-up gates, first frames, buffers and pools warm
    // Five seconds of frames: the session length is written to the settings database once a
    // second, so the window holds five of those writes.
    const long before = countingnew::Count();
    frames(300);
    EXPECT_EQ(countingnew::Count() - before, 0) << "heap allocations in 300 steady frames (5 s)";

    // The cross-promotion clips' pictures, drawn as a renderer draws them when they show:
    // after the first drawing, the next frames of a clip allocate nothing either.
    std::vector<const ui::Texture*> clips;
    for (engine::SceneObject* root : run.engine().scene().roots())
      for (VideoPlayer* player : root->getComponentsInChildren<VideoPlayer>(true))
        if (player->Screen != nullptr && player->Screen->sprite() && player->Screen->sprite()->sourceTexture)
          clips.push_back(player->Screen->sprite()->sourceTexture.get());
    ASSERT_FALSE(clips.empty()) << "the menu holds no clip";
    auto drawnFrames = [&](int count) {
      for (int i = 0; i < count; ++i) {
        frames(1);
        for (const ui::Texture* clip : clips) clip->ensurePixels();
      }
    };
    drawnFrames(30);
    const long drawnBefore = countingnew::Count();
    drawnFrames(120);
    EXPECT_EQ(countingnew::Count() - drawnBefore, 0) << "heap allocations in 120 frames with the clips drawn";
  }
}

// A level being played, started as a player starts it (the menu's Play, then a level of 60
// blocks): the pile has fallen and settled, the HUD is up, the mouse rests over the board.
// Its frames and the UI's hit tests between them (at the HUD's buttons, on the board's
// blocks and in a grid over the screen) allocate nothing.
TEST_F(SteadyFrame, APlayedLevelsFramesAndUiHitTestsAllocateNothing) {
  ASSERT_FALSE(dir.empty());
  {
    options.regionLookupUrl = "http://127.0.0.1:9/";  // a closed local port: no network
    AppRun run(options);
    auto frames = [&](int count) { Frames(run, count); };
    GameContext& game = run.contexts().game();
    MainMenuView* menu = WaitForModal<MainMenuView>(run, 900);
    ASSERT_NE(menu, nullptr) << "the main menu never showed";
    game.isTutorialComplete(true);
    menu->OnPlayButton();
    frames(60);
    LevelService::StartLevel(20);
    frames(600);  // the door, the fall and the settling of the pile
    ASSERT_TRUE(game.hasCurrentLevel());
    ASSERT_TRUE(game.isInputAllowed()) << "the level does not take taps";

    ui::EventSystem* events = ui::EventSystem::find(run.engine().scene());
    ASSERT_NE(events, nullptr);
    // Where the HUD's buttons are (screen pixels, as pointer samples give them) and where the
    // board's blocks show.
    std::vector<math::Vec2> hud;
    for (const char* name : {"pause", "restart"})
      if (const auto point = modal_buttons::FindGameButton(run.contexts(), run.engine(), name)) hud.push_back(*point);
    ASSERT_FALSE(hud.empty()) << "no HUD button found";
    std::vector<math::Vec2> board;
    for (GameEntity* e : game.GetGroup(GameMatcher::BlockTypeId())) {
      if (e->isPicked() || e->hasMatchBlock() || e->isDestroyed() || !e->hasView() || !e->view().Value) continue;
      engine::SceneObject* object = e->view().Value->sceneObject();
      if (object == nullptr || !game.hasCamera() || !game.camera().Value) continue;
      board.push_back(math::Vec2(game.camera().Value->WorldToScreenPoint(object->position())));
    }
    ASSERT_GT(board.size(), 20u) << "the level is on the board";
    const engine::Screen& screen = run.engine().screen();
    std::vector<math::Vec2> samples = hud;
    samples.insert(samples.end(), board.begin(), board.end());
    for (int y = 0; y <= 10; ++y)
      for (int x = 0; x <= 6; ++x)
        samples.push_back({static_cast<float>(screen.width()) * static_cast<float>(x) / 6.f,
                           static_cast<float>(screen.height()) * static_cast<float>(y) / 10.f});
    const auto overUi = [&] {
      std::vector<bool> over;
      over.reserve(samples.size());
      for (const math::Vec2& p : samples) over.push_back(events->isPointerOverUi(p));
      return over;
    };
    const std::vector<bool> before = overUi();
    for (std::size_t i = 0; i < hud.size(); ++i) EXPECT_TRUE(before[i]) << "HUD button " << i << " takes no hit";
    std::size_t onBoardOverUi = 0;
    for (std::size_t i = hud.size(); i < hud.size() + board.size(); ++i) onBoardOverUi += before[i];
    EXPECT_LT(onBoardOverUi, board.size() / 2) << "the UI covers the board: taps on blocks would go to the UI";

    // The pointer rests over a block, so every frame hit-tests it too.
    run.engine().input().feedPointerMove(0, board.front());
    frames(30);
    std::vector<bool> over(samples.size());
    long frameAllocations = 0;
    long sampleAllocations = 0;
    for (int i = 0; i < 120; ++i) {
      long mark = countingnew::Count();
      frames(1);
      frameAllocations += countingnew::Count() - mark;
      mark = countingnew::Count();
      for (std::size_t k = 0; k < samples.size(); ++k) over[k] = events->isPointerOverUi(samples[k]);
      sampleAllocations += countingnew::Count() - mark;
      ASSERT_EQ(over, before) << "what the UI covers changed in a steady frame " << i;
    }
    EXPECT_EQ(frameAllocations, 0) << "heap allocations in 120 frames of a played level";
    EXPECT_EQ(sampleAllocations, 0) << "heap allocations in the hit tests of 120 played frames";

    // Paths a tap takes beyond a resting frame, each run once to warm up and then counted: the
    // HUD's layouts run again (as after a change of the UI), a tree of objects destroyed (as
    // a matched block goes), tweens killed and released (as a tapped block's are replaced).
    engine::Scene& scene = run.engine().scene();
    std::vector<ui::Canvas*> canvases;
    ui::rootCanvasesInTreeOrder(scene, canvases);
    ASSERT_FALSE(canvases.empty());
    const auto hudLayouts = [&] {
      const long mark = countingnew::Count();
      for (ui::Canvas* canvas : canvases) ui::runLayouts(canvas->sceneObject());
      return countingnew::Count() - mark;
    };
    const auto destroyedTree = [&] {
      engine::SceneObject& root = scene.create("Doomed");
      for (int i = 0; i < 4; ++i) scene.create("Grandchild", &scene.create("Child", &root));
      const long mark = countingnew::Count();
      scene.destroy(&root);
      frames(1);
      return countingnew::Count() - mark;
    };
    float value = 0.f;
    const auto killedTweens = [&] {
      std::vector<tween::Tween> made;
      for (int i = 0; i < 8; ++i)
        made.push_back(tween::to<float>([&value] { return value; }, [&value](const float& v) { value = v; }, 1.f, 1.f));
      frames(1);
      const long mark = countingnew::Count();
      for (tween::Tween& t : made) t.kill();
      frames(1);
      return countingnew::Count() - mark;
    };
    hudLayouts();
    destroyedTree();
    killedTweens();
    EXPECT_EQ(hudLayouts(), 0) << "heap allocations running the HUD's layouts again";
    EXPECT_EQ(destroyedTree(), 0) << "heap allocations destroying a tree of objects and the frame after";
    EXPECT_EQ(killedTweens(), 0) << "heap allocations killing tweens and the frame that releases them";
  }
}

}  // namespace
