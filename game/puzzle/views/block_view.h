#pragma once
// BlockView: the scene view of one block. It owns the block's body and every motion the
// player sees: the fall into the box, the flight into the tray (pushing neighbours aside),
// the slide between slots, the merge of a triple, the red flash of a lost tray, the flight
// back on revive, the Same-boost look and the carry-over to the next level. It also dresses
// the block from the selected "Block" skin.
//
// It decides nothing about the tray: it answers the components placement and matching set,
// and writes back only from its tweens' completions (clearing Moving; clearing Picked and
// BlockUndo after an undo; setting Destroyed after a merge).
#include "entity/game/generated/GameListeners.h"
#include "frame/view/entity_view.h"
#include "platform/engine/callbacks.h"
#include "platform/math/math.h"
#include "platform/tween/tween.h"

namespace physics {
class BoxCollider;
class Rigidbody;
class World;
}  // namespace physics
class BlockVisual;

class BlockView : public EntityView,
                  public IBlockPositionListener,
                  public IBlockTypeIdListener,
                  public IMoveBlockListener,
                  public IShiftBlockListener,
                  public IMatchBlockListener,
                  public IBlockUndoListener,
                  public IFailBlockListener,
                  public IAnyBlockSameBoostListener,
                  public IAnySkinSelectedListener,
                  public IAnyStartNextLevelListener,
                  public IAnyLevelCompleteListener {
 public:
  physics::BoxCollider* BoxCollider = nullptr;      // the block's physical collider
  physics::BoxCollider* RaycastCollider = nullptr;  // what a tap hits (layer 12)
  ::BlockVisual* BlockVisual = nullptr;             // the visual child
  physics::Rigidbody* Rigidbody = nullptr;

  static constexpr float kRandomAmount = 20.f;  // largest random tilt per axis, degrees
  static constexpr float kMaxSpeed = 7.5f;      // speed limit of the free body
  static constexpr int kTapLayerMask = 1 << 12;
  static constexpr int kBodyLayer = 0;  // the body; the tap collider sits on a child on layer 12
  static constexpr int kTapLayer = 12;
  static constexpr int kFlyingLayer = 8;

  // Seconds a flight from `from` to the slot at `to` takes: 0.075 s per unit of height,
  // between 0.75 s and 1.2 s.
  static float FlightDuration(const math::Vec3& from, const math::Vec3& to);
  // The velocity change a flying block gives a neighbour whose squared x-y distance is
  // `squaredDistance`: (0.3 / s + 0.7) x 10 with s at least 0.1, at most 10.
  static float PushStrength(float squaredDistance);

  void Link(Contexts& contexts, GameEntity* entity) override;
  void OnDestroyed(GameEntity* entity) override;

  void OnBlockPosition(GameEntity* entity, const math::Vec3& value) override;
  void OnBlockTypeId(GameEntity* entity, std::int32_t value) override;
  void OnMoveBlock(GameEntity* entity, const math::Vec3& value) override;
  void OnShiftBlock(GameEntity* entity, const math::Vec3& value) override;
  void OnMatchBlock(GameEntity* entity, float value) override;
  void OnFailBlock(GameEntity* entity, float value, bool isTileFull) override;
  void OnBlockUndo(GameEntity* entity) override;
  void OnAnyBlockSameBoost(GameEntity* entity) override;
  void OnAnySkinSelected(GameEntity* entity, const std::string& type, const std::string& id) override;
  void OnAnyLevelComplete(GameEntity* entity) override;
  void OnAnyStartNextLevel(GameEntity* entity, std::int32_t value) override;

  // Dresses the block from the selected "Block" skin, its type's colour and icon; does
  // nothing until all of them are there.
  void UpdateVisuals();
  // Kills the running flight and slide.
  void KillTweens();
  // The physics-step check: a free body faster than the limit is slowed to it.
  void ClampSpeed();

  const math::Vec3& undoPos() const { return undoPos_; }
  const math::Color& color() const { return color_; }

 protected:
  void RemoveListeners(GameEntity* entity) override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  void ResetBody();
  void SetCollidersEnabled(bool enabled);
  void PushNeighbours();
  void Haptic(ImpactFeedback strength);
  void KillAll();

  tween::Sequence moveTween_;
  tween::Sequence shiftSequence_;
  tween::Tween scaleTween_;
  tween::Sequence matchSequence_;
  tween::Sequence moveSequence_;
  tween::Tween rotateTween_;
  tween::Tween punchTween_;
  math::Vec3 undoPos_{0.f};
  math::Color color_ = math::Color::white();
  physics::World* stepWorld_ = nullptr;
  engine::CallbackId stepListener_ = 0;
};
