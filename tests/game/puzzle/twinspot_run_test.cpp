// The hosted game in the app's own wiring on a manual clock: the game switcher starts
// Twinspot, the first level's board is built, taps go through the camera's ray into the
// physics world, blocks fly into the tray, triples match and the level is won.
// The block, slot, box and camera views are the game's own.
#include "app/screens/main_menu_view.h"
#include "app/wiring.h"
#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/ui/ui_buttons.h"
#include "frame/view/camera_view.h"
#include "frame/view/entity_view.h"
#include "game/puzzle/config/level_data.h"
#include "game/puzzle/systems/tray.h"
#include "game/puzzle/twinspot.h"
#include "game/puzzle/views/puzzle_templates.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/world.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/render/scene_collector.h"
#include "platform/tween/tween.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"
#include "support/app_run_fixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class TwinspotRunTest : public test_support::AppRunFixture {
 protected:
  TwinspotRunTest() {
    options.regionLookupUrl = "http://127.0.0.1:9/";  // a closed local port: no network
  }

  // Every light component in the scene, inactive ones too.
  static std::vector<engine::Light*> Lights(engine::Scene& scene) {
    std::vector<engine::Light*> out;
    for (engine::SceneObject* root : scene.roots())
      for (engine::Light* light : root->getComponentsInChildren<engine::Light>(true)) out.push_back(light);
    return out;
  }
};

TEST_F(TwinspotRunTest, TheFirstLevelIsBuiltPlayedThroughTheRayAndWon) {
  ASSERT_FALSE(dir.empty());
  AppRun run(options);
  AppContext& app = run.contexts().app();
  for (int i = 0; i < 600 && !run.contexts().game().hasCurrentLevel(); ++i) Frames(run, 1);
  GameContext& game = run.contexts().game();
  ASSERT_TRUE(app.isActiveGame());
  EXPECT_EQ(app.activeGameEntity()->game().GameName, "Twinspot");
  ASSERT_TRUE(run.contexts().config().hasTwinspotConfig());

  // Level 1: a tutorial level on the 3 x 3 grid, won by matching every block.
  const auto& level = run.contexts().config().twinspotConfig().value->Levels()[0];
  ASSERT_TRUE(game.hasCurrentLevel());
  EXPECT_EQ(game.currentLevel().Value, 0);
  auto blocks = BoardBlocks(game);
  ASSERT_EQ(blocks.size(), level.MainIds.size());
  EXPECT_EQ(game.requiredMatch().Value, static_cast<int>(level.MainIds.size()) / 3);
  EXPECT_EQ(Twinspot::Tray::Slots(game.GetGroup(GameMatcher::Tile())).size(), 10u);

  // The main menu covers the board; the player taps its play button and it closes.
  std::vector<GameEntity*> menus = game.GetGroup(GameMatcher::ModalCategory()).GetEntities();
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0]->asset().Value, "Twinspot MainMenu");
  for (int i = 0; i < 60 && !app.isGameReady(); ++i) Frames(run, 1);
  ASSERT_TRUE(menus[0]->hasView());
  auto* menu = dynamic_cast<MainMenuView*>(menus[0]->view().Value.get());
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(menu->PlayButton, nullptr);
  EXPECT_TRUE(app.isGameReady()) << "the menu has shown";
  // The splash lifts once the menu has shown; then the play button is the top of the UI.
  const math::Vec2 play = ui::rectOf(menu->PlayButton->sceneObject())->screenRect().center();
  auto* events = ui::EventSystem::find(run.engine().scene());
  ASSERT_NE(events, nullptr);
  for (int i = 0; i < 10 && events->raycast(play) && events->raycast(play)->object->name() != "PlayButton"; ++i)
    Frames(run, 1);
  ASSERT_TRUE(events->raycast(play).has_value());
  EXPECT_EQ(events->raycast(play)->object->name(), "PlayButton");
  run.engine().input().feedClick(play);
  Frames(run, 40);  // its slide out
  EXPECT_TRUE(game.GetGroup(GameMatcher::ModalCategory()).GetEntities().empty()) << "Play closed the menu";
  EXPECT_FALSE(menu->sceneObject()->activeSelf()) << "back in its pool";

  engine::Camera& camera = *game.camera().Value;
  int taps = 0;
  while (!game.isLevelComplete() && taps < 40) {
    // The type with most blocks left on the board, so the tray fills with triples.
    GameEntity* target = FirstOfMostCommonType(game);
    if (target == nullptr) {
      // Every block is in the tray: the last flights land and merge (bounded wait).
      for (int i = 0; i < 600 && !game.isLevelComplete(); ++i) Frames(run, 1);
      break;
    }
    const math::Vec3 screen = camera.WorldToScreenPoint(target->view().Value->sceneObject()->position());
    run.engine().input().feedClick({screen.x, screen.y});
    Frames(run, 1);
    ++taps;
    if (!target->isPicked()) {
      std::string state;
      for (GameEntity* e : game.GetGroup(GameMatcher::BlockTypeId()))
        state +=
            fmt::format(" [{} t{} picked{} match{} destroyed{} moving{}]", e->creationIndex(), e->blockTypeId().Value,
                        e->isPicked(), e->hasMatchBlock(), e->isDestroyed(), e->isMoving());
      const auto ray = camera.ScreenPointToRay({screen.x, screen.y});
      const auto hit = physics::World::of(&run.engine()).raycast(ray.origin, ray.direction, 1000.f, 1u << 12);
      std::string hitName = hit && hit->collider ? hit->collider->sceneObject().name() : "nothing";
      if (hit && hit->collider && hit->collider->sceneObject().parent())
        hitName += " under " + hit->collider->sceneObject().parent()->name();
      ADD_FAILURE() << "tap " << taps << " missed the block; input allowed " << game.isInputAllowed() << " hit "
                    << hitName << " at " << hit.has_value() << state;
    }
    Frames(run, 90);  // it flies, lands, a triple merges and the tray closes up
  }
  EXPECT_TRUE(game.isLevelComplete());
  EXPECT_EQ(taps, static_cast<int>(level.MainIds.size()));
  EXPECT_EQ(game.matchCount().Value, game.requiredMatch().Value);
  EXPECT_FALSE(game.isLevelFailed());
}

// The lighting configuration asks for the game's directional light; its template lights the
// scene the renderer draws, and a new configuration replaces it rather than adding a second.
TEST_F(TwinspotRunTest, TheGameSceneIsLitByTheDirectionalLightItRequests) {
  ASSERT_FALSE(dir.empty());
  AppRun run(options);
  for (int i = 0; i < 600 && !run.contexts().game().hasCurrentLevel(); ++i) Frames(run, 1);
  GameContext& game = run.contexts().game();
  ASSERT_TRUE(game.hasCurrentLevel());
  ASSERT_TRUE(run.contexts().config().lightingConfig().value->UseDirectionalLight());
  Frames(run, 3);  // the views of what the game requested are built

  GameEntity* request = game.directionalLightEntity();
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->asset().Value, "Twinspot Directional Light");
  ASSERT_TRUE(request->hasView()) << "the template was not built";
  std::vector<engine::Light*> lights = Lights(run.engine().scene());
  ASSERT_EQ(lights.size(), 1u);
  engine::SceneObject* root = request->view().Value->sceneObject();
  EXPECT_EQ(lights[0]->sceneObject().parent(), root);
  EXPECT_TRUE(lights[0]->sceneObject().activeInHierarchy());

  // The renderer takes it as the scene's light: colour and the direction the object faces.
  render::SceneCollector collector;
  render::FramePacket packet;
  collector.collect(run.engine().scene(), 90, 160, packet);
  ASSERT_TRUE(packet.lighting.hasLight);
  EXPECT_NEAR(packet.lighting.lightColor.g, PuzzleTemplates::kSunColor.g * PuzzleTemplates::kSunIntensity, 1e-5f);
  // Forward (+z) turned 35 degrees down about x, then 25 degrees about y: from the upper
  // right of the camera, down into the box.
  const math::Vec3 expected{-0.3462f, -0.5736f, 0.7424f};
  EXPECT_NEAR(glm::dot(packet.lighting.lightDirection, expected), 1.f, 1e-3f);

  // The configuration applied again: the old request and its light go, one new light stays.
  auto lighting = run.contexts().config().lightingConfig().value;
  run.contexts().config().ReplaceLightingConfig(lighting);
  Frames(run, 3);
  GameEntity* next = game.directionalLightEntity();
  ASSERT_NE(next, nullptr);
  EXPECT_NE(next, request);
  lights = Lights(run.engine().scene());
  ASSERT_EQ(lights.size(), 1u);
  ASSERT_TRUE(next->hasView());
  EXPECT_EQ(lights[0]->sceneObject().parent(), next->view().Value->sceneObject());
}

}  // namespace
