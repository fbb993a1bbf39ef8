/*
 * Turns the components of one block entity into motion, physics and looks. Link resets the pooled
 * body and subscribes the view; after that each component change arrives as an On... call that
 * starts tweens or switches the rigidbody between simulated and kinematic. Moving is set when a
 * flight or shift starts and cleared when it ends, and other systems wait on it. The tweens
 * capture the view and its scene object, so they must be killed before either goes away or is
 * reused.
 */
#include "game/puzzle/views/block_view.h"

#include "entity/app/config_types.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "game/geometry/bezier.h"
#include "game/geometry/bezier_tween.h"
#include "game/puzzle/views/block_visual.h"
#include "game/puzzle/views/effect_request.h"
#include "game/puzzle/views/view_support.h"
#include "meta/skins/skin_data.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/world.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr math::Vec3 kForward{0.f, 0.f, 1.f};
// The quaternion constructor takes w first, so this is the identity.
const math::Quat kNoRotation{1.f, 0.f, 0.f, 0.f};

// Wraps any index into the list, negative ones included: with 5 entries, 7 gives entry 2 and -1
// gives entry 4. The result refers into `list` or to `fallback`, so both must outlive its use.
template <class T>
const T& Wrapped(const std::vector<T>& list, int index, const T& fallback) {
  if (list.empty()) return fallback;
  const int n = static_cast<int>(list.size());
  return list[static_cast<std::size_t>(((index % n) + n) % n)];
}

}  // namespace

// Only the height difference counts, at 0.075 s per unit: 12 units take 0.9 s. Anything up to 10
// units takes 0.75 s, and from 16 units on it stays at 1.2 s.
float BlockView::FlightDuration(const math::Vec3& from, const math::Vec3& to) {
  return std::clamp(std::abs(to.y - from.y) * 0.1f * 0.75f, 0.75f, 1.2f);
}

// The push fades with distance but never below about 7: a squared distance of 4 gives (0.075 +
// 0.7) * 10 = 7.75, and 1 or less gives the cap of 10. The lower bound of 0.1 avoids a division by
// zero.
float BlockView::PushStrength(float squaredDistance) {
  const float s = std::clamp(squaredDistance, 0.1f, std::numeric_limits<float>::max());
  return std::clamp((1.f / s * 0.3f + 0.7f) * 10.f, 0.f, 10.f);
}

void BlockView::Link(Contexts& contexts, GameEntity* entity) {
  EntityView::Link(contexts, entity);
  ResetBody();
  // Each listener added here has its counterpart in RemoveListeners. A new one must go into both,
  // or the entity would keep calling a view that has left it. The casts choose the interface, as
  // this class implements several.
  entity->AddBlockPositionListener(static_cast<IBlockPositionListener*>(this));
  entity->AddBlockTypeIdListener(static_cast<IBlockTypeIdListener*>(this));
  entity->AddMoveBlockListener(static_cast<IMoveBlockListener*>(this));
  entity->AddShiftBlockListener(static_cast<IShiftBlockListener*>(this));
  entity->AddMatchBlockListener(static_cast<IMatchBlockListener*>(this));
  entity->AddBlockUndoListener(static_cast<IBlockUndoListener*>(this));
  entity->AddFailBlockListener(static_cast<IFailBlockListener*>(this));
  entity->AddAnyBlockSameBoostListener(static_cast<IAnyBlockSameBoostListener*>(this));
  entity->AddAnySkinSelectedListener(static_cast<IAnySkinSelectedListener*>(this));
  entity->AddAnyStartNextLevelListener(static_cast<IAnyStartNextLevelListener*>(this));
  entity->AddAnyLevelCompleteListener(static_cast<IAnyLevelCompleteListener*>(this));
}

void BlockView::ResetBody() {
  // A pooled block comes back as the template built it: at rest, upright, full size, tappable.
  KillAll();
  engine::SceneObject& object = engine::Behaviour::sceneObject();
  object.setLocalScale(math::Vec3(1.f));
  object.setRotation(kNoRotation);
  object.setLayer(kBodyLayer);
  if (BlockVisual) {
    BlockVisual->sceneObject().setLocalPosition(math::Vec3(0.f));
    BlockVisual->sceneObject().setLocalScale(math::Vec3(1.f));
  }
  if (Rigidbody) {
    // The block stays kinematic until OnBlockPosition releases it, so it cannot fall before it has
    // been placed.
    Rigidbody->setIsKinematic(true);
    Rigidbody->setUseGravity(true);
    Rigidbody->setVelocity(math::Vec3(0.f));
    Rigidbody->setAngularVelocity(math::Vec3(0.f));
  }
  SetCollidersEnabled(true);
}

void BlockView::RemoveListeners(GameEntity* entity) {
  EntityView::RemoveListeners(entity);
  entity->RemoveBlockPositionListener(static_cast<IBlockPositionListener*>(this));
  entity->RemoveBlockTypeIdListener(static_cast<IBlockTypeIdListener*>(this));
  entity->RemoveMoveBlockListener(static_cast<IMoveBlockListener*>(this));
  entity->RemoveShiftBlockListener(static_cast<IShiftBlockListener*>(this));
  entity->RemoveMatchBlockListener(static_cast<IMatchBlockListener*>(this));
  entity->RemoveBlockUndoListener(static_cast<IBlockUndoListener*>(this));
  entity->RemoveFailBlockListener(static_cast<IFailBlockListener*>(this));
  entity->RemoveAnyBlockSameBoostListener(static_cast<IAnyBlockSameBoostListener*>(this));
  entity->RemoveAnySkinSelectedListener(static_cast<IAnySkinSelectedListener*>(this));
  entity->RemoveAnyStartNextLevelListener(static_cast<IAnyStartNextLevelListener*>(this));
  entity->RemoveAnyLevelCompleteListener(static_cast<IAnyLevelCompleteListener*>(this));
}

void BlockView::onEnable() {
  stepWorld_ = &physics::World::of(engine());
  // The callback captures this view, so the listener id is kept for onDisable to unsubscribe with.
  stepListener_ = stepWorld_->onStep([this] { ClampSpeed(); });
}

void BlockView::onDisable() {
  if (stepWorld_) stepWorld_->removeStepListener(stepListener_);
  stepWorld_ = nullptr;
}

void BlockView::onDestroy() {
  // The tween callbacks write to this view and its scene object, so they end before the base class
  // tears down.
  KillAll();
  EntityView::onDestroy();
}

void BlockView::ClampSpeed() {
  // A moving block is driven by its tweens, so its speed is left alone.
  if (!Rigidbody || (linkedEntity_ && linkedEntity_->isMoving())) return;
  const math::Vec3 v = Rigidbody->velocity();
  const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // Scales the whole vector, which keeps the direction: at twice kMaxSpeed the velocity is halved.
  if (speed > kMaxSpeed) Rigidbody->setVelocity(v * (kMaxSpeed / speed));
}

void BlockView::OnBlockPosition(GameEntity*, const math::Vec3& value) {
  engine::Behaviour::sceneObject().setPosition(value);
  // Remembered as the place OnBlockUndo flies back to.
  undoPos_ = value;
  // During the tutorial the blocks stay as ResetBody left them, upright and kinematic, so they
  // keep their exact places for the finger to point at.
  if (!contexts_ || !contexts_->game().isTutorialComplete()) return;
  engine::Engine* eng = engine();
  if (eng) {
    engine::Random& random = eng->random();
    engine::Behaviour::sceneObject().setLocalEulerAngles({random.range(-kRandomAmount, kRandomAmount),
                                                          random.range(-kRandomAmount, kRandomAmount),
                                                          random.range(-kRandomAmount, kRandomAmount)});
  }
  if (Rigidbody) {
    // A kinematic body does not react to forces, so it is released before the burst from the
    // origin.
    Rigidbody->setIsKinematic(false);
    Rigidbody->addExplosionForce(10.f, math::Vec3(0.f), 25.f);
  }
}

void BlockView::OnBlockTypeId(GameEntity*, std::int32_t) { UpdateVisuals(); }

void BlockView::OnAnySkinSelected(GameEntity*, const std::string& type, const std::string&) {
  if (type == Twinspot::SkinType::Block) UpdateVisuals();
}

// Follows the selected skin to its entity and on to its block data, then combines that mesh with
// the colour and icon of the block's type. If a link of the chain is missing, the block keeps its
// present look, and a later type or skin change tries again.
void BlockView::UpdateVisuals() {
  if (!contexts_ || !linkedEntity_ || !linkedEntity_->hasBlockTypeId() || !BlockVisual) return;
  GameEntity* selected = ContextsExtensions::GetEntityWithSkinSelected(contexts_->game(), Twinspot::SkinType::Block);
  if (!selected) return;
  GameEntity* skin = ContextsExtensions::GetEntityWithSkinId(contexts_->game(), selected->skinSelected().Id);
  if (!skin || !skin->hasSkinData()) return;
  // Skin data is held by its base type; data of another kind gives null here.
  const auto* data = dynamic_cast<const Twinspot::BlockSkinData*>(skin->skinData().Value.get());
  if (!data) return;
  const ITwinspotConfig* config = TwinspotConfigOf(*contexts_);
  if (!config) return;
  const int type = linkedEntity_->blockTypeId().Value;
  static const math::Color kNoColor = math::Color::clear();
  static const std::string kNoIcon;
  // Kept in the field because OnMatchBlock tints its effect with it.
  color_ = Wrapped(config->BlockColors(), type, kNoColor);
  BlockVisual->SetVisual(data->Mesh, color_, IconNamed(Wrapped(config->BlockIcons(), type, kNoIcon)), data->SpriteSize,
                         data->SpriteYPos);
}

void BlockView::SetCollidersEnabled(bool enabled) {
  if (BoxCollider) BoxCollider->setEnabled(enabled);
  if (RaycastCollider) RaycastCollider->setEnabled(enabled);
}

void BlockView::Haptic(ImpactFeedback strength) {
  if (contexts_) contexts_->app().CreateEntity()->AddTapticImpactFeedback(strength);
}

void BlockView::PushNeighbours() {
  if (!Rigidbody) return;
  physics::World& world = physics::World::of(engine());
  const math::Vec3 b = Rigidbody->position();
  // Sweeps a capsule that reaches 1.5 units to either side of the block along z, so neighbours in
  // front and behind are found as well.
  const auto hits = world.capsuleCastAll(b - kForward * 1.5f, b + kForward * 1.5f, 0.5f, kForward, 1.f, kTapLayerMask);
  for (const physics::RaycastHit& hit : hits) {
    physics::Rigidbody* other = hit.rigidbody();
    // Colliders without a body cannot be pushed, and the block must not push itself.
    if (!other || other == Rigidbody) continue;
    const math::Vec3 to = other->position() - b;
    const float length = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
    // A neighbour at exactly the same position has no direction; it gets a zero push instead of a
    // division by zero.
    const math::Vec3 d = length > 0.f ? to / length : math::Vec3(0.f);
    // Strength depends on the distance in x and y alone, while the direction uses all three axes.
    // A neighbour straight behind the block therefore gets the full 10.
    const float s = to.x * to.x + to.y * to.y;
    other->addForce(d * PushStrength(s), physics::ForceMode::VelocityChange);
  }
}

// Flies a picked block to its tray slot at `q`. The body leaves the simulation first, the
// neighbours are pushed while the block is still in its old place, and then separate tweens handle
// path, size and rotation. The end of the path clears Moving.
void BlockView::OnMoveBlock(GameEntity* entity, const math::Vec3& q) {
  // Otherwise gravity and contacts would work against the tween that sets the position.
  if (Rigidbody) Rigidbody->setIsKinematic(true);
  entity->isMoving(true);
  SetCollidersEnabled(false);
  PushNeighbours();
  const ITwinspotConfig* config = contexts_ ? TwinspotConfigOf(*contexts_) : nullptr;
  if (config) PlayAppSound(*contexts_, config->SelectSound());
  Haptic(ImpactFeedback::Light);

  engine::SceneObject& object = engine::Behaviour::sceneObject();
  const math::Vec3 a = object.position();
  // The control points lift the block towards negative z before it travels across. From (2, 8, 0)
  // to (0, -4, -1) they are (2, 8, -5) and (0, -4, -3), so the block comes down on the slot from
  // the front.
  const math::Vec3 p1{a.x, a.y, a.z - 5.f};
  const math::Vec3 p2{q.x, q.y, a.z - 3.f};
  const float duration = FlightDuration(a, q);

  // KillTweens covers the position tweens only, so scale and rotation are stopped separately.
  scaleTween_.kill();
  scaleTween_ =
      tween::to<math::Vec3>([&object] { return object.localScale(); },
                            [&object](const math::Vec3& s) { object.setLocalScale(s); }, math::Vec3(0.8f), 0.6f)
          .setEase(tween::Ease::InCubic)
          .setTarget(this);
  // An older flight or shift would keep writing the position alongside the new one.
  KillTweens();
  object.setLayer(kFlyingLayer);

  physics::Rigidbody* body = Rigidbody;
  // Start, control points and target are captured by value because these locals are gone once the
  // tween runs. With a body the move goes through physics; without one it sets the object
  // directly.
  auto move = tween::value<float>(0.f, 1.f, duration, [&object, body, a, p1, p2, q](const float& t) {
    const math::Vec3 p = geometry::Bezier::getPoint(a, p1, p2, q, t);
    if (body)
      body->movePosition(p);
    else
      object.setPosition(p);
  });
  moveTween_ = tween::sequence();
  moveTween_.append(move).setTarget(this).onComplete([this] {
    Haptic(ImpactFeedback::Light);
    if (BoxCollider) BoxCollider->setEnabled(false);
    // The entity may have been unlinked during the flight.
    if (linkedEntity_) linkedEntity_->isMoving(false);
  });

  rotateTween_.kill();
  const math::Quat from = object.rotation();
  // Half a second is less than the shortest flight of 0.75 s, so the block is upright before it
  // lands.
  rotateTween_ = tween::value<float>(0.f, 1.f, 0.5f, [&object, body, from](const float& t) {
                   const math::Quat r = glm::slerp(from, kNoRotation, t);
                   if (body)
                     body->moveRotation(r);
                   else
                     object.setRotation(r);
                 }).setTarget(this);
}

void BlockView::OnShiftBlock(GameEntity* entity, const math::Vec3& q) {
  entity->isMoving(true);
  // A block may be told to shift while still flying to its slot. The flight is dropped and the
  // slide starts from wherever the block is now; scale and rotation tweens run on.
  KillTweens();
  engine::SceneObject& object = engine::Behaviour::sceneObject();
  physics::Rigidbody* body = Rigidbody;
  const math::Vec3 from = object.position();
  shiftSequence_ = tween::sequence();
  shiftSequence_
      .append(tween::value<math::Vec3>(from, q, 0.2f,
                                       [&object, body](const math::Vec3& p) {
                                         if (body)
                                           body->movePosition(p);
                                         else
                                           object.setPosition(p);
                                       })
                  .setEase(tween::Ease::OutExpo))
      .setTarget(this)
      .onComplete([this] {
        if (linkedEntity_) linkedEntity_->isMoving(false);
      });
}

// Plays the merge and then destroys the entity. The block moves to z -0.5 in 0.1 s while its
// visual slides to x -v over 0.3 s; the slide is joined to the first tween, so the ending comes
// after 0.3 s, or 0.1 s without a visual.
void BlockView::OnMatchBlock(GameEntity*, float v) {
  engine::SceneObject& object = engine::Behaviour::sceneObject();
  engine::SceneObject* visual = BlockVisual ? &BlockVisual->sceneObject() : nullptr;
  matchSequence_.kill();
  matchSequence_ = tween::sequence();
  const math::Vec3 start = object.position();
  matchSequence_.append(tween::value<float>(start.z, -0.5f, 0.1f, [&object](const float& z) {
    math::Vec3 p = object.position();
    p.z = z;
    object.setPosition(p);
  }));
  if (visual) {
    const float x0 = visual->localPosition().x;
    matchSequence_.join(tween::value<float>(x0, -v, 0.3f, [visual](const float& x) {
                          math::Vec3 p = visual->localPosition();
                          p.x = x;
                          visual->setLocalPosition(p);
                        }).setEase(tween::Ease::InBack));
  }
  // The shrink begun in OnMoveBlock may still be running and has to stop before the block goes.
  matchSequence_.appendCallback([this] { scaleTween_.kill(); });
  matchSequence_.setTarget(this).onComplete([this, v] {
    if (!contexts_ || !linkedEntity_) return;
    // Sound, haptic and effect belong to the block with offset 0, so the others of the match
    // disappear without repeating them.
    if (v == 0.f) {
      const ITwinspotConfig* config = TwinspotConfigOf(*contexts_);
      // Under the same-block boost the blocks show the shared colour, so the effect takes it too.
      if (contexts_->game().isBlockSameBoost() && config) color_ = config->SameColor();
      if (config) PlayAppSound(*contexts_, config->MatchSound());
      Haptic(ImpactFeedback::Medium);
      CreateEffectRequest(contexts_->game(), "MergeEffectMini", engine::Behaviour::sceneObject().localPosition(),
                          color_);
    }
    // Comes last because the effect above still needs the block's position.
    linkedEntity_->isDestroyed(true);
  });
}

void BlockView::OnFailBlock(GameEntity*, float value, bool isTileFull) {
  if (isTileFull && BlockVisual) BlockVisual->FailAnimation(value);
}

// Sends a picked block back to undoPos_, the reverse of OnMoveBlock: a lower arc, a turn to
// upright on the way and growth back to full size. Collisions and simulation stay off until it
// arrives, so it does not knock other blocks about in passing.
void BlockView::OnBlockUndo(GameEntity* entity) {
  if (Rigidbody) Rigidbody->setIsKinematic(true);
  entity->isMoving(true);
  SetCollidersEnabled(false);
  engine::SceneObject& object = engine::Behaviour::sceneObject();
  const math::Vec3 a = object.position();
  const math::Vec3 p1{a.x, a.y, a.z - 3.f};
  const math::Vec3 p2{undoPos_.x, undoPos_.y, a.z - 2.f};
  const math::Vec3 target = undoPos_;
  const math::Quat from = object.rotation();
  KillTweens();
  rotateTween_.kill();
  moveTween_ = tween::sequence();
  moveTween_
      .append(geometry::BezierTweenShortcuts::doBezierMoveRotation(object, a, p1, p2, target, from, kNoRotation, 0.5f))
      .setTarget(this)
      .onComplete([this] {
        if (linkedEntity_) {
          linkedEntity_->isMoving(false);
          // Cleared on arrival and not at the start, so the block counts as pickable again only
          // once it is back.
          linkedEntity_->isPicked(false);
          linkedEntity_->isBlockUndo(false);
        }
        if (Rigidbody) Rigidbody->setIsKinematic(false);
        SetCollidersEnabled(true);
      });
  scaleTween_.kill();
  scaleTween_ =
      tween::to<math::Vec3>([&object] { return object.localScale(); },
                            [&object](const math::Vec3& s) { object.setLocalScale(s); }, math::Vec3(1.f), 0.6f)
          .setEase(tween::Ease::InCubic)
          .setTarget(this);
}

void BlockView::OnAnyBlockSameBoost(GameEntity*) {
  const ITwinspotConfig* config = contexts_ ? TwinspotConfigOf(*contexts_) : nullptr;
  if (!config || !BlockVisual) return;
  BlockVisual->SetSameVisual(config->SameColor(), IconNamed(config->SameIcon()));
  engine::SceneObject& visual = BlockVisual->sceneObject();
  // Completing puts the visual at the old punch's end scale. A mere kill would freeze it half
  // stretched, and the new punch would take that as its base.
  punchTween_.complete();
  punchTween_ = tween::punch<math::Vec3>([&visual] { return visual.localScale(); },
                                         [&visual](const math::Vec3& s) { visual.setLocalScale(s); }, math::Vec3(0.25f),
                                         0.3f, 15, 1.f)
                    .setEase(tween::Ease::InBounce)
                    .setTarget(this);
}

// Freezes the blocks still on the field where they are. Picked ones need no freezing, as
// OnMoveBlock already made them kinematic. MoveWithLevel marks the blocks that OnAnyStartNextLevel
// has to carry over.
void BlockView::OnAnyLevelComplete(GameEntity*) {
  if (!linkedEntity_) return;
  if (!linkedEntity_->isPicked() && Rigidbody) {
    Rigidbody->setIsKinematic(true);
    Rigidbody->setUseGravity(false);
  }
  linkedEntity_->isMoveWithLevel(true);
}

void BlockView::OnAnyStartNextLevel(GameEntity*, std::int32_t) {
  if (!linkedEntity_ || !linkedEntity_->isMoveWithLevel() || !contexts_) return;
  const ITwinspotConfig* config = TwinspotConfigOf(*contexts_);
  const float zAmount = config ? config->ZAmount() : 0.f;
  // Blocks on the field jump at once: z 12 with a ZAmount of 20 becomes -8. Picked blocks take the
  // animated slide below instead.
  if (!linkedEntity_->isPicked()) {
    engine::SceneObject& object = engine::Behaviour::sceneObject();
    math::Vec3 p = object.position();
    p.z -= zAmount;
    object.setPosition(p);
    linkedEntity_->isMoveWithLevel(false);
    if (Rigidbody) {
      // Undoes the freeze of OnAnyLevelComplete, after the jump, so the simulation resumes at the
      // new position.
      Rigidbody->setUseGravity(true);
      Rigidbody->setIsKinematic(false);
    }
    return;
  }
  StartNextLevelSlide(engine::Behaviour::sceneObject(), zAmount, config ? config->TransitionDuration() : 0.f,
                      moveSequence_);
}

// Stops just the tweens that drive the block's own position, so a new flight, shift or undo can
// take over while scale or rotation finishes.
void BlockView::KillTweens() {
  moveTween_.kill();
  shiftSequence_.kill();
}

// A new tween member must be added here too, or it would run on into the block's next use from the
// pool.
void BlockView::KillAll() {
  KillTweens();
  scaleTween_.kill();
  matchSequence_.kill();
  moveSequence_.kill();
  rotateTween_.kill();
  punchTween_.kill();
}

void BlockView::OnDestroyed(GameEntity* entity) {
  // Stops the position tweens before the base class handles the destruction; the remaining ones
  // are killed by ResetBody at the next Link or by onDestroy.
  KillTweens();
  EntityView::OnDestroyed(entity);
}
