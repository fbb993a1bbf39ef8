#pragma once
// Tap input and tray placement.
//
// GetUserInputSystem casts a ray from the game camera when the primary pointer goes down
// (unless an element of the interface lies under the pointer and takes the press): a
// hit boost button hears OnSelected; a hit block is flagged Picked; a hit on the closed bonus slot asks for the
// rewarded advert that opens it. BlockMoveSystem then places the picked block in the tray next to its own type, sliding
// the blocks behind that slot one place right, and starts its flight (MoveBlock, Moving). A block the tray cannot take
// loses Picked and stays on the board; the tray never loses or overwrites a block.
#include "entity/game/contexts.h"
#include "entity/game/generated/GameContext.h"
#include "platform/ecs/systems.h"
#include "platform/math/math.h"

#include <vector>

namespace engine {
class Engine;
class SceneObject;
}  // namespace engine

namespace Twinspot {

class BoostView;

class GetUserInputSystem final : public ecs::IExecuteSystem {
 public:
  static constexpr float kRayLength = 1000.f;
  static constexpr int kTapLayer = 12;
  static constexpr unsigned kTapLayerMask = 1u << kTapLayer;  // 4096
  static constexpr const char* kBonusTileTrigger = "bonus_tile";

  explicit GetUserInputSystem(Contexts& contexts) : contexts_(contexts) {}
  void Execute() override;

  // Whether taps are taken now: no modal open, level neither won nor lost, not paused, no
  // Match/Shuffle boost running nor the Same boost's countdown, and input allowed.
  bool InputOpen();
  // Whether a screen point lies on an element of the interface (a HUD or popup button, the
  // bottom bar, the banner, any graphic that takes pointer hits): such a press is the
  // element's and never reaches the board.
  static bool PointOverUi(engine::Engine& engine, math::Vec2 screenPosition);
  // The entity of the view hit at a screen point: the block whose view carries the hit
  // collider (or one of its parents), else the slot whose view carries it; null for none.
  GameEntity* HitEntity(math::Vec2 screenPosition);
  // The boost button hit at a screen point, or null.
  BoostView* HitBoostButton(math::Vec2 screenPosition);
  // Asks for the rewarded advert "bonus_tile"; success opens the bonus slot.
  void ShowAd();

 private:
  engine::SceneObject* HitObject(math::Vec2 screenPosition);

  Contexts& contexts_;
  math::Vec2 _inputInitPos{0.f, 0.f};
};

class BlockMoveSystem final : public ecs::ReactiveSystem<GameEntity> {
 public:
  explicit BlockMoveSystem(Contexts& contexts);

  bool Filter(GameEntity* entity) override;
  void ExecuteEntities(std::vector<GameEntity*>& entities) override;

  // The slot after the run of the block's type that starts at its leftmost slot; -1 when the
  // type is not in the tray or while the Same boost runs. May be the slot count itself when
  // the run reaches the end (the placement refuses that).
  static int GetTargetIndex(GameContext& game, const std::vector<GameEntity*>& tiles, int blockId);
  // Whether a triple waits within the first `checkBorder` slots (stops at the first empty one).
  static bool HasMatch(GameContext& game, const std::vector<GameEntity*>& tiles, int checkBorder);
  // Places `block` in the tray; false (and Picked cleared) when the tray cannot take it.
  bool Place(GameEntity* block);

 private:
  Contexts& contexts_;
  ecs::Group<GameEntity>& _tileGroup;
  ecs::Group<GameEntity>& _filledTilesGroup;
  std::vector<GameEntity*> tray_;
};

}  // namespace Twinspot
