// A steady headless frame of the whole app, through the app's own wiring (AppRun), allocates
// nothing: once start-up has settled, the frame loop (callbacks, scene, system lists, tweens,
// routines, UI) runs from buffers it keeps; so do the UI's hit tests of pointer samples in a
// played level. Counted with a replaced global operator new.
#include "app/wiring.h"
#include "counting_new.h"

#include "entity/game/contexts.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/tween/tween.h"
#include "platform/ui/event_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

TEST(SteadyFrame, AnIdleHeadlessFrameOfTheAppAllocatesNothing) {
  std::string pattern = (std::filesystem::temp_directory_path() / "twinspot-alloc-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  {
    auto clock = std::make_shared<engine::ManualClock>();
    AppOptions options;
    options.dataDir = dir / "data";
    options.clock = clock;
    AppRun run(options);
    auto frames = [&](int count) {
      for (int i = 0; i < count; ++i) {
        clock->advance(1.0 / 60);
        run.engine().frame();
      }
    };
    frames(630);  // start-up gates, first frames, buffers and pools warm
    // Five seconds of frames: the session length is written to the settings database once a
    // second, so the window holds five of those writes.
    const long before = countingnew::Count();
    frames(300);
    EXPECT_EQ(countingnew::Count() - before, 0) << "heap allocations in 300 steady frames (5 s)";
  }
  tween::resetDefaultManager();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// A level being played: the pile has fallen and settled, the HUD is up. Hit tests over the whole
// screen (HUD buttons and the board), between the frames of the level, allocate nothing.
TEST(SteadyFrame, APlayedLevelsUiHitTestsAllocateNothing) {
  std::string pattern = (std::filesystem::temp_directory_path() / "twinspot-alloc-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  {
    auto clock = std::make_shared<engine::ManualClock>();
    AppOptions options;
    options.dataDir = dir / "data";
    options.clock = clock;
    options.regionLookupUrl = "http://127.0.0.1:9/";  // a closed local port: no network
    AppRun run(options);
    auto frames = [&](int count) {
      for (int i = 0; i < count; ++i) {
        clock->advance(1.0 / 60);
        run.engine().frame();
      }
    };
    GameContext& game = run.contexts().game();
    for (int i = 0; i < 900 && !game.hasCurrentLevel(); ++i) frames(1);
    ASSERT_TRUE(game.hasCurrentLevel()) << "the game built no level";
    // The main menu goes as its play button would take it; a level of 60 blocks starts.
    for (GameEntity* e : game.GetGroup(GameMatcher::ModalCategory()).GetEntities()) e->isDestroyed(true);
    game.isTutorialComplete(true);
    game.CreateEntity()->AddStartLevel(20);
    const engine::Screen& screen = run.engine().screen();
    frames(600);  // the door, the fall and the settling of the pile
    ASSERT_TRUE(game.hasCurrentLevel());
    int blocks = 0;
    for (GameEntity* e : game.GetGroup(GameMatcher::BlockTypeId()))
      if (!e->isPicked() && !e->hasMatchBlock() && !e->isDestroyed()) ++blocks;
    ASSERT_GT(blocks, 20) << "the level is on the board";

    ui::EventSystem* events = ui::EventSystem::find(run.engine().scene());
    ASSERT_NE(events, nullptr);
    // Samples in a grid over the screen, the HUD's strips at the top and bottom included.
    auto sample = [&] {
      int overUi = 0;
      for (int y = 0; y <= 10; ++y)
        for (int x = 0; x <= 6; ++x) {
          const math::Vec2 p{screen.width() * x / 6.f, screen.height() * y / 10.f};
          overUi += events->isPointerOverUi(p);
          overUi += events->raycast(p).has_value();
        }
      return overUi;
    };
    const int overUi = sample();
    EXPECT_GT(overUi, 0) << "no sample fell on the HUD";
    EXPECT_LT(overUi, 2 * 77) << "every sample fell on the UI: the board takes none";

    long allocations = 0;
    for (int i = 0; i < 120; ++i) {
      frames(1);
      const long before = countingnew::Count();
      const int over = sample();
      allocations += countingnew::Count() - before;
      EXPECT_EQ(over, overUi);
    }
    EXPECT_EQ(allocations, 0) << "heap allocations in the hit tests of 120 played frames";
  }
  tween::resetDefaultManager();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
