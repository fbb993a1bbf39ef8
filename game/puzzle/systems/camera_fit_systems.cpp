#include "game/puzzle/systems/camera_fit_systems.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/scene_object.h"
#include "platform/render/camera.h"

namespace Twinspot {

UpdatePerspectiveCameraToBoundsSystem::UpdatePerspectiveCameraToBoundsSystem(Contexts& contexts)
    : ecs::ReactiveSystem<GameEntity>(contexts.game().CreateCollector(GameMatcher::LevelBounds().Added())),
      contexts_(contexts) {}

bool UpdatePerspectiveCameraToBoundsSystem::Filter(GameEntity* entity) { return entity->hasLevelBounds(); }

void UpdatePerspectiveCameraToBoundsSystem::ExecuteEntities(std::vector<GameEntity*>& entities) {
  GameContext& game = contexts_.game();
  if (!game.hasCamera() || !game.camera().Value || game.camera().Value->orthographic()) return;
  Fit(*game.camera().Value, entities.front()->levelBounds().Value);
}

void UpdatePerspectiveCameraToBoundsSystem::Fit(engine::Camera& camera, const Bounds& bounds) {
  const math::Vec3 size = bounds.extents * 2.f;
  math::Vec3 padded{std::max(size.x + 1.5f, 4.f), std::max(size.y + 3.f, 7.f), 4.f};
  const math::Vec3 center = bounds.center + math::Vec3(0.f, -0.3f, 0.f);
  padded += math::Vec3(0.f, 3.f, 0.f);
  ShowDebugBounds(Bounds{center, padded * 0.5f});

  engine::SceneObject& object = camera.sceneObject();
  const glm::mat4 toLocal = glm::inverse(object.localToWorld());
  const math::Vec3 a = math::Vec3(toLocal * glm::vec4(center - padded * 0.5f, 1.f));
  const math::Vec3 b = math::Vec3(toLocal * glm::vec4(center + padded * 0.5f, 1.f));
  const math::Vec3 localCenter = (a + b) * 0.5f;
  const math::Vec3 localSize = b - a;
  const math::Vec3 localMin = glm::min(a, b);

  const float t = std::tan(camera.fieldOfView() * 0.5f * 0.017453292f);
  const float dV = (localSize.y * 0.5f) / t;
  const float dH = ((1.f / camera.aspect()) * localSize.x * 0.5f) / t;
  const float o = std::abs(localCenter.z - localMin.z);
  object.setLocalPosition({0.f, 0.f, -(std::max(dH + o, dV + o) - 1.f)});
  if (engine::SceneObject* parent = object.parent()) parent->setPosition({center.x, center.y, 0.f});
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
