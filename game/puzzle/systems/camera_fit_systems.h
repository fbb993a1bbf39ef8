#pragma once
// Frame the board: when a fresh level sets LevelBounds, the game camera is moved (perspective)
// or sized (orthographic) so the tray and the board fit the picture.
#include <vector>

#include "entity/game/contexts.h"
#include "platform/ecs/systems.h"

namespace engine {
class Camera;
}

namespace Twinspot {

class UpdatePerspectiveCameraToBoundsSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit UpdatePerspectiveCameraToBoundsSystem(Contexts& contexts);
  bool Filter(GameEntity* entity) override;
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

  // Moves the camera back along its local z and its parent to the bounds' (shifted) centre.
  static void Fit(engine::Camera& camera, const Bounds& bounds);
  // An empty debug hook.
  static void ShowDebugBounds(const Bounds&) {}

 private:
  Contexts& contexts_;
};

class UpdateOrthographicCameraToBoundsSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit UpdateOrthographicCameraToBoundsSystem(Contexts& contexts);
  bool Filter(GameEntity* entity) override;
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

  static void Fit(engine::Camera& camera, const Bounds& bounds);

 private:
  Contexts& contexts_;
};

}  // namespace Twinspot
