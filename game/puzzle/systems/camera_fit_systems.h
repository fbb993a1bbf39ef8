#pragma once
// Frame the board: when a fresh level sets LevelBounds, the game camera is moved (perspective)
// or sized (orthographic) so the board fits the picture. The perspective camera looks down
// into the box: the box's walls fill the screen's width, its top edge stays under the HUD's
// top band and the tray with the boost buttons above the HUD's bottom band, on every screen
// shape and safe area.
#include "entity/game/contexts.h"
#include "entity/game/generated/GameContext.h"
#include "platform/ecs/systems.h"

#include <array>
#include <vector>

namespace engine {
class Camera;
}

namespace Twinspot {

// A horizontal band of the screen as shares of its height from the bottom edge (0) to the top (1).
struct ScreenBand {
  float bottom = 0.f;
  float top = 1.f;
};

class UpdatePerspectiveCameraToBoundsSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit UpdatePerspectiveCameraToBoundsSystem(Contexts& contexts);
  bool Filter(GameEntity* entity) override;
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

  // The band the board may fill on the current screen: between the HUD's top band (under the
  // safe area's top) and its bottom band (over the safe area's bottom, and the banner).
  static ScreenBand BoardBand(Contexts& contexts);
  // Moves the camera back along its local z and its parent over the box, so the box, the tray
  // (whose bounds are `bounds`) and the boost buttons fit the band, as large as they can.
  static void Fit(engine::Camera& camera, const Bounds& bounds, const ScreenBand& band);

  // Moves each tray slot's view off its point along the camera's ray, so that a block resting
  // in the slot (at the point, in front of the slot's body) shows centred on it.
  static void AlignTray(GameContext& game, const engine::Camera& camera);

  static constexpr float kSideMargin = 0.15f;    // world units beside the walls
  static constexpr float kTopMargin = 0.05f;     // world units over the top wall's rim
  static constexpr float kBannerShare = 0.085f;  // the banner's height and a margin, of the screen's
  // An empty debug hook.
  static void ShowDebugBounds(const Bounds&) {}

 private:
  Contexts& contexts_;
};

// Refits the perspective camera to the level's bounds when the screen's shape or safe area
// changes under a level (a window resized, a device turned), so the board keeps its place
// between the HUD's bands. A frame without a change costs a few comparisons.
class RefitCameraToScreenSystem final : public ecs::IExecuteSystem {
 public:
  explicit RefitCameraToScreenSystem(Contexts& contexts) : contexts_(contexts) {}
  void Execute() override;

 private:
  Contexts& contexts_;
  std::array<int, 4> screen_{};  // width, height, safe top and bottom of the last fit; 0 before it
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
