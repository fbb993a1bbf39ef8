// Taps in the app's own wiring on a manual clock: a press on a HUD or boost button is the
// button's and never picks the block under it; the bonus slot stays truthful (open, or
// closed and tappable) across a restart, a retry, a revive and the next level, and one
// opening costs one advert.
#include "app/modal_buttons.h"
#include "app/screens/main_menu_view.h"
#include "app/wiring.h"
#include "entity/app/generated/App.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "entity/game/view.h"
#include "game/levels/level_service.h"
#include "game/puzzle/systems/input_systems.h"
#include "game/puzzle/systems/tray.h"
#include "game/puzzle/views/tile_view.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/settings_store.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/sdk/sandboxes.h"
#include "platform/ui/world_text.h"
#include "support/app_run_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

class TapsRunTest : public test_support::AppRunFixture {
 protected:
  TapsRunTest() { options.regionLookupUrl = "http://127.0.0.1:9/"; }

  // A player past the tutorial, on the menu's Play, then on progress index `level`.
  GameContext& Ready(AppRun& run, int level) {
    std::filesystem::create_directories(options.dataDir);
    for (int i = 0; i < 600 && !run.contexts().game().hasCurrentLevel(); ++i) Frames(run, 1);
    GameContext& game = run.contexts().game();
    MainMenuView* menu = WaitForModal<MainMenuView>(run);
    EXPECT_NE(menu, nullptr);
    if (menu != nullptr) menu->OnPlayButton();
    Frames(run, 60);
    LevelService::StartLevel(level);
    Frames(run, 300);  // the pile settles, the door opens, input is allowed
    EXPECT_TRUE(game.isInputAllowed());
    return game;
  }
  void TutorialDone() {
    std::filesystem::create_directories(options.dataDir);
    engine::SqliteSettingsStore store(options.dataDir / "settings.sqlite3");
    store.setInt("Tutorial.Complete", 1);
    store.save();
  }

  // Puts a board block, held still, where the ray through `point` meets it `beyond` world
  // units past `depthOf` (or at the board's middle plane): a tap there would take it were
  // nothing in front.
  GameEntity* PlantBlockUnder(AppRun& run, math::Vec2 point, float beyond) {
    GameContext& game = run.contexts().game();
    engine::Camera& camera = *game.camera().Value;
    const auto ray = camera.ScreenPointToRay(point);
    const float toBoard = ray.direction.z != 0.f ? -ray.origin.z / ray.direction.z : 20.f;
    for (GameEntity* block : BoardBlocks(game)) {
      if (!block->hasView() || !block->view().Value || !block->view().Value->sceneObject()) continue;
      engine::SceneObject& object = *block->view().Value->sceneObject();
      if (auto* body = object.getComponent<physics::Rigidbody>()) body->setIsKinematic(true);
      object.setPosition(ray.GetPoint(toBoard + beyond));
      Frames(run, 1);
      return block;
    }
    return nullptr;
  }

  int BonusAdverts(AppRun& run) {
    int count = 0;
    for (std::string_view stream : sdk::streams::kAll)
      for (const auto& line : run.sdks().recorder().Lines(stream)) {
        const std::string text = line.dump();
        if (text.find("\"ad_show\"") != std::string::npos && text.find("bonus_tile") != std::string::npos) ++count;
      }
    return count;
  }

  GameEntity* BonusSlot(GameContext& game) {
    for (GameEntity* slot : game.GetGroup(GameMatcher::BonusTile()).GetEntities())
      if (!slot->isDestroyed() && slot->hasView()) return slot;
    return nullptr;
  }
  Twinspot::TileView* BonusView(GameContext& game) {
    GameEntity* slot = BonusSlot(game);
    if (slot == nullptr || !slot->view().Value || !slot->view().Value->sceneObject()) return nullptr;
    return slot->view().Value->sceneObject()->getComponent<Twinspot::TileView>();
  }
  // The bonus slot shows what a tap would do: open, or closed with its badge and tappable.
  void ExpectBonusSlotTruthful(AppRun& run, const char* route) {
    SCOPED_TRACE(route);
    GameContext& game = run.contexts().game();
    Twinspot::TileView* view = BonusView(game);
    ASSERT_NE(view, nullptr);
    const auto point = modal_buttons::FindGameButton(run.contexts(), run.engine(), "bonusslot");
    ASSERT_TRUE(point.has_value());
    Twinspot::GetUserInputSystem input(run.contexts());
    const bool tappable = input.HitEntity(*point) == BonusSlot(game);
    if (game.isBonusTileAvailable()) {
      EXPECT_FALSE(tappable) << "an open slot takes no tap (it could open nothing)";
      EXPECT_FALSE(view->BonusContainer->activeInHierarchy()) << "no \"+AD\" on an open slot";
      EXPECT_TRUE(view->BonusRemainingTime->sceneObject().activeInHierarchy()) << "its time shows";
    } else {
      EXPECT_TRUE(tappable);
      EXPECT_TRUE(view->BonusContainer->activeInHierarchy());
      EXPECT_FALSE(view->BonusRemainingTime->sceneObject().activeInHierarchy()) << "no time to count";
    }
  }
  void TapNamed(AppRun& run, const char* name) {
    const auto found = modal_buttons::FindAnyButton(run.contexts(), run.engine(), name);
    ASSERT_TRUE(found.has_value()) << name;
    run.engine().input().feedClick(*found);
    Frames(run, 1);
  }
  void WaitForAdvert(AppRun& run) {
    for (int i = 0; i < 1200 && run.AdvertShowing(); ++i) Frames(run, 1);
    Frames(run, 30);
  }
};

// Each HUD button and boost button, with a block planted right under (or behind) its centre,
// takes the tap itself: no block is picked in the frame of the tap.
TEST_F(TapsRunTest, TapsOnTheHudAndBoostButtonsNeverReachTheBoard) {
  TutorialDone();
  AppRun run(options);
  GameContext& game = Ready(run, 29);
  auto picked = game.CreateCollector(GameMatcher::Picked());
  struct Case {
    const char* name;
    float beyond;      // where the block goes along the ray: the UI has no depth, a boost has
    int settleFrames;  // what the button starts (a boost, a rebuilt level) runs out first
  };
  // The restart comes first: from the replay on, the bottom bar shows hint and skip.
  for (const Case& c : {Case{"restart", 0.f, 300}, Case{"shuffle", 4.f, 400}, Case{"same", 4.f, 700},
                        Case{"hint", 0.f, 0}, Case{"pause", 0.f, 0}}) {
    SCOPED_TRACE(c.name);
    const auto point = modal_buttons::FindGameButton(run.contexts(), run.engine(), c.name);
    ASSERT_TRUE(point.has_value());
    GameEntity* block = PlantBlockUnder(run, *point, c.beyond);
    ASSERT_NE(block, nullptr);
    Twinspot::GetUserInputSystem input(run.contexts());
    if (c.beyond == 0.f) {
      ASSERT_EQ(input.HitEntity(*point), block) << "the board's own ray would take the block under the button";
    }
    picked->ClearCollectedEntities();
    const int occupiedBefore = static_cast<int>(game.GetGroup(GameMatcher::TileOccupier()).count());
    run.engine().input().feedClick(*point);
    Frames(run, 2);
    EXPECT_EQ(picked->count(), 0) << "the tap went through the button onto the board";
    EXPECT_EQ(static_cast<int>(game.GetGroup(GameMatcher::TileOccupier()).count()), occupiedBefore);
    Frames(run, c.settleFrames);
    WaitForAdvert(run);
    for (int i = 0; i < 900 && game.isBoostActive(); ++i) Frames(run, 1);
  }
  run.Finish();
}

// Opened with one advert, the bonus slot stays open through a restart, a retry, a revive and
// the next level (and takes no tap there); when its time is up it closes and is tappable.
TEST_F(TapsRunTest, TheBonusSlotTellsTheTruthOverRestartRetryReviveAndContinue) {
  ScriptSdk(kRewardedAdvertPlays);
  TutorialDone();
  AppRun run(options);
  GameContext& game = Ready(run, 29);
  for (int i = 0; i < 600 && !run.contexts().app().isRewardedVideoAvailable(); ++i) Frames(run, 1);
  ExpectBonusSlotTruthful(run, "a fresh level");
  TapNamed(run, "bonusslot");
  for (int i = 0; i < 900 && !game.isBonusTileAvailable(); ++i) Frames(run, 1);
  WaitForAdvert(run);
  ASSERT_TRUE(game.isBonusTileAvailable()) << "the advert opened the slot";
  ExpectBonusSlotTruthful(run, "opened");
  EXPECT_EQ(BonusAdverts(run), 1);

  TapNamed(run, "restart");
  Frames(run, 300);
  ExpectBonusSlotTruthful(run, "restart");
  TapNamed(run, "bonusslot");  // taken by nothing: the slot is open
  WaitForAdvert(run);

  game.isLevelFailed(true);  // as a full tray ends it
  Frames(run, 200);
  TapNamed(run, "retry");
  Frames(run, 300);
  ExpectBonusSlotTruthful(run, "retry");

  game.isLevelFailed(true);
  Frames(run, 200);
  TapNamed(run, "revive");
  for (int i = 0; i < 900 && game.isLevelFailed(); ++i) Frames(run, 1);
  WaitForAdvert(run);
  Frames(run, 120);
  ExpectBonusSlotTruthful(run, "revive");

  game.isLevelComplete(true);  // as the last triple wins it
  Frames(run, 200);
  TapNamed(run, "continue");
  WaitForAdvert(run);
  Frames(run, 400);
  ExpectBonusSlotTruthful(run, "continue");
  EXPECT_EQ(BonusAdverts(run), 1) << "one advert for one opening";

  // The time runs out: closed again, with its badge, and a tap would open it.
  if (game.hasBonusTileRemainingTime()) game.ReplaceBonusTileRemainingTime(0.05f);
  Frames(run, 10);
  EXPECT_FALSE(game.isBonusTileAvailable());
  ExpectBonusSlotTruthful(run, "closed");
  run.Finish();
}

// A block resting in a slot shows centred on the slot's body: on a fresh level and after a
// restart, each slot's body projects to the same screen point as a block at the slot's point.
TEST_F(TapsRunTest, TrayBlocksShowCentredOnTheirSlots) {
  TutorialDone();
  AppRun run(options);
  GameContext& game = Ready(run, 4);
  for (const char* route : {"a fresh level", "restart"}) {
    SCOPED_TRACE(route);
    if (std::string(route) == "restart") {
      TapNamed(run, "restart");
      Frames(run, 300);
    }
    const engine::Camera& camera = *game.camera().Value;
    int slots = 0;
    for (GameEntity* tile : game.GetGroup(GameMatcher::AllOf({GameMatcher::Tile(), GameMatcher::View()}))) {
      if (tile->isDestroyed() || !tile->hasPosition3() || !tile->view().Value || !tile->view().Value->sceneObject())
        continue;
      const math::Vec3 body =
          tile->view().Value->sceneObject()->position() + math::Vec3(0.f, 0.f, Twinspot::TileView::kBodyDepth);
      const math::Vec3 shownBody = camera.WorldToScreenPoint(body);
      const math::Vec3 shownBlock = camera.WorldToScreenPoint(tile->position3().Value);
      EXPECT_NEAR(shownBody.x, shownBlock.x, 1.f) << "slot view " << slots;
      EXPECT_NEAR(shownBody.y, shownBlock.y, 1.f) << "slot view " << slots;
      ++slots;
    }
    EXPECT_EQ(slots, 8) << "every slot with a view was seen";
  }
}

}  // namespace
