#include "game/puzzle/systems/camera_fit_systems.h"

#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "entity/game/generated/Game.h"
#include "game/levels/level_templates.h"
#include "game/puzzle/views/box_view.h"
#include "game/puzzle/views/tile_view.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/screen.h"
#include "platform/render/camera.h"
#include "platform/ui/geometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Twinspot {

UpdatePerspectiveCameraToBoundsSystem::UpdatePerspectiveCameraToBoundsSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::LevelBounds().Added())),
      contexts_(contexts) {}

bool UpdatePerspectiveCameraToBoundsSystem::Filter(GameEntity* entity) { return entity->hasLevelBounds(); }

void UpdatePerspectiveCameraToBoundsSystem::ExecuteEntities(std::vector<GameEntity*>& entities) {
  GameContext& game = contexts_.game();
  if (!game.hasCamera() || !game.camera().Value || game.camera().Value->orthographic()) return;
  Fit(*game.camera().Value, entities.front()->levelBounds().Value, BoardBand(contexts_));
  AlignTray(game, *game.camera().Value);
}

void UpdatePerspectiveCameraToBoundsSystem::AlignTray(GameContext& game, const engine::Camera& camera) {
  const math::Vec3 eye = camera.sceneObject().position();
  for (GameEntity* e : game.GetGroup(GameMatcher::AllOf({GameMatcher::Tile(), GameMatcher::View()}))) {
    if (e->isDestroyed() || !e->hasPosition3() || !e->view().Value) continue;
    engine::SceneObject* object = e->view().Value->sceneObject();
    if (!object) continue;
    const math::Vec3 aligned = TileView::AlignedToEye(e->position3().Value, eye);
    object->setPosition({aligned.x, aligned.y, object->position().z});
  }
}

ScreenBand UpdatePerspectiveCameraToBoundsSystem::BoardBand(Contexts& contexts) {
  engine::Engine* engine = engine::Engine::current();
  if (!engine || engine->screen().width() <= 0 || engine->screen().height() <= 0) return {};
  const float w = static_cast<float>(engine->screen().width());
  const float h = static_cast<float>(engine->screen().height());
  math::Vec2 reference{1080.f, 1920.f};
  ConfigContext& config = contexts.config();
  if (config.hasAppConfig() && config.appConfig().value && config.app()->ReferenceResolution().x > 0.f &&
      config.app()->ReferenceResolution().y > 0.f)
    reference = config.app()->ReferenceResolution();
  if (contexts.app().hasSafeAreaFactor()) reference = contexts.app().safeAreaFactor().RequiredCanvasSize;
  // The HUD is laid out in canvas units, inside the safe area the app measured (else the
  // screen's own). Its canvas keeps the whole reference on screen: it scales by the width on
  // a phone and by the height on a wider screen (a tablet, a landscape window).
  const float unit = ui::expandToScreen({w, h}, reference);
  const math::Rect safe = engine->screen().safeArea();
  float safeTop = h - safe.yMax(), safeBottom = safe.yMin();
  if (contexts.app().hasSafeArea()) {
    safeTop = static_cast<float>(contexts.app().safeArea().Top);
    safeBottom = static_cast<float>(contexts.app().safeArea().Bottom);
  }
  const float top = safeTop + LevelTemplates::kHudTopHeight * unit;
  // The banner stands on the bottom inset (above the home bar), as the HUD's bottom bar does.
  const float bottom = safeBottom + std::max(LevelTemplates::kHudBottomHeight * unit, h * kBannerShare);
  return {std::clamp(bottom / h, 0.f, 0.5f), std::clamp(1.f - top / h, 0.5f, 1.f)};
}

void UpdatePerspectiveCameraToBoundsSystem::Fit(engine::Camera& camera, const Bounds& bounds, const ScreenBand& band) {
  ShowDebugBounds(bounds);
  using Layout = BoxView;
  // The box: its inner faces stand kWallGap beyond the tray's bounds, the walls are a unit
  // thick. The board's top is the top wall's upper face at the walls' near rim (the HUD's bar
  // ends just above it); its bottom the boost buttons under the tray.
  const float left = bounds.center.x - bounds.extents.x - BoxView::kWallGap - 1.f - kSideMargin;
  const float right = bounds.center.x + bounds.extents.x + BoxView::kWallGap + 1.f + kSideMargin;
  const float topY = Layout::kRimTopY + kTopMargin, topZ = Layout::kWallTopZ;
  const float bottomY = Layout::kBoardBottomY, bottomZ = Layout::kBoardBottomZ;
  const float t = std::tan(camera.fieldOfView() * 0.5f * 0.017453292f);
  const float aspect = std::max(camera.aspect(), 0.01f);
  // The band as heights of the view from -1 (bottom edge) to 1 (top edge).
  const float upper = band.top * 2.f - 1.f;
  const float lower = band.bottom * 2.f - 1.f;
  // A point (y, z) seen from (cy, -d) lies at (y - cy) / ((z + d) t). The smallest distance d
  // at which the top stays under `upper`, the bottom over `lower` and the walls in the width.
  const float dV = ((topY - bottomY) / t - upper * topZ + lower * bottomZ) / std::max(upper - lower, 0.05f);
  const float dH = (right - left) * 0.5f / (t * aspect) - topZ;
  const float d = std::max(dV, dH);
  // Any height between these keeps both ends in the band; the middle shares what is left.
  const float lowest = topY - upper * t * (topZ + d);
  const float highest = bottomY - lower * t * (bottomZ + d);
  const float cy = (lowest + highest) * 0.5f;
  const float cx = (left + right) * 0.5f;

  engine::SceneObject& object = camera.sceneObject();
  if (engine::SceneObject* parent = object.parent()) {
    object.setLocalPosition({0.f, 0.f, -d});
    parent->setPosition({cx, cy, 0.f});
  } else {
    object.setPosition({cx, cy, -d});
  }
}

void RefitCameraToScreenSystem::Execute() {
  GameContext& game = contexts_.game();
  engine::Engine* engine = engine::Engine::current();
  if (!engine || !game.hasLevelBounds() || !game.hasCamera() || !game.camera().Value ||
      game.camera().Value->orthographic())
    return;
  // The screen as the band depends on it: its size and the safe area the app measured.
  const engine::Screen& s = engine->screen();
  std::array<int, 4> screen{s.width(), s.height(), 0, 0};
  if (contexts_.app().hasSafeArea())
    screen = {s.width(), s.height(), contexts_.app().safeArea().Top, contexts_.app().safeArea().Bottom};
  if (screen == screen_) return;
  const bool first = screen_[0] == 0;
  screen_ = screen;
  // The level's own fit has placed the camera for the screen it was built on.
  if (first) return;
  engine::Camera& camera = *game.camera().Value;
  UpdatePerspectiveCameraToBoundsSystem::Fit(camera, game.levelBounds().Value,
                                             UpdatePerspectiveCameraToBoundsSystem::BoardBand(contexts_));
  UpdatePerspectiveCameraToBoundsSystem::AlignTray(game, camera);
}

UpdateOrthographicCameraToBoundsSystem::UpdateOrthographicCameraToBoundsSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::LevelBounds().Added())),
      contexts_(contexts) {}

bool UpdateOrthographicCameraToBoundsSystem::Filter(GameEntity* entity) { return entity->hasLevelBounds(); }

void UpdateOrthographicCameraToBoundsSystem::ExecuteEntities(std::vector<GameEntity*>& entities) {
  GameContext& game = contexts_.game();
  if (!game.hasCamera() || !game.camera().Value || !game.camera().Value->orthographic()) return;
  Fit(*game.camera().Value, entities.front()->levelBounds().Value);
}

void UpdateOrthographicCameraToBoundsSystem::Fit(engine::Camera& camera, const Bounds& bounds) {
  camera.setOrthographicSize(std::max(bounds.extents.x / camera.aspect(), bounds.extents.y));
}

}  // namespace Twinspot
