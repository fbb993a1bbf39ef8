#pragma once
// BoxView: the box around the board. It fits the side walls around the tray's bounds, picks
// the box frame (the first level has its own), and plays the door transition that carries
// the board into the next level; 3 s into it, taps are allowed again (InputAllowed).
#include "entity/game/generated/GameListeners.h"
#include "frame/view/entity_view.h"
#include "platform/tween/tween.h"

namespace physics {
class BoxCollider;
}

class BoxView : public EntityView,
                public IAnyLevelBoundsListener,
                public IAnyStartNextLevelListener,
                public IAnyLevelCompleteListener {
 public:
  physics::BoxCollider* LeftWall = nullptr;
  physics::BoxCollider* RightWall = nullptr;
  physics::BoxCollider* LeftDoorCollider = nullptr;  // door floors: hold the board after a win
  physics::BoxCollider* RightDoorCollider = nullptr;
  engine::SceneObject* LeftDoor = nullptr;
  engine::SceneObject* RightDoor = nullptr;
  engine::SceneObject* DoorVisualParent = nullptr;
  engine::SceneObject* LeftDoorVisual = nullptr;  // the turning door leaves
  engine::SceneObject* RightDoorVisual = nullptr;
  engine::SceneObject* Frame1 = nullptr;  // box frame of later levels
  engine::SceneObject* Frame2 = nullptr;  // box frame of the first level
  engine::SceneObject* Boosters = nullptr;

  static constexpr float kWallGap = 1.25f;
  // The box the template builds around the tray: the top wall's inner edge, the near rim of
  // the walls (towards the camera; the floor is at z 2), and the lowest point of the board
  // (the boost buttons under the tray) with its depth. The camera fit frames these.
  static constexpr float kBoxTopY = 5.45f;
  static constexpr float kRimTopY = kBoxTopY + 0.5f;  // the top wall's upper face, its highest point
  static constexpr float kBoxBottomY = -6.15f;
  static constexpr float kWallTopZ = -2.2f;
  static constexpr float kBottomRimZ = 0.f;  // the wall before the tray is lower: the tray shows
  static constexpr float kBoardBottomY = -11.2f;
  static constexpr float kBoardBottomZ = 0.6f;
  static constexpr float kInputDelay = 3.f;

  void Link(Contexts& contexts, GameEntity* entity) override;

  void OnAnyLevelBounds(GameEntity* entity, const Bounds& value) override;
  void OnAnyStartNextLevel(GameEntity* entity, std::int32_t value) override;
  void OnAnyLevelComplete(GameEntity* entity) override;

 protected:
  void RemoveListeners(GameEntity* entity) override;
  void onDestroy() override;

 private:
  int CurrentLevel() const;
  void ShowFrame(bool firstLevel);

  tween::Sequence openSequence_;
};
