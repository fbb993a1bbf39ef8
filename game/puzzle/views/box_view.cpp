/*
 * Fits the box to the level and runs its door transition, driven by the three entity events that
 * Link subscribes to. New level bounds move the side walls and choose the frame, and a finished
 * level turns on the door colliders. The start of the next level snaps the doors, their visuals
 * and the boost holder back by the configured depth, then animates them through openSequence_.
 * That one sequence also carries the callbacks that hide the leaves and allow input again, so
 * killing it drops those too. A null scene pointer just skips its part of the work.
 */
#include "game/puzzle/views/box_view.h"

#include "entity/app/config_types.h"
#include "entity/game/contexts.h"
#include "entity/game/generated/Game.h"
#include "game/puzzle/views/view_support.h"
#include "platform/engine/scene_object.h"
#include "platform/physics/collider.h"

#include <algorithm>

namespace {

void SetWorldX(engine::SceneObject& object, float x) {
  math::Vec3 p = object.position();
  p.x = x;
  object.setPosition(p);
}

void SetWorldZ(engine::SceneObject& object, float z) {
  math::Vec3 p = object.position();
  p.z = z;
  object.setPosition(p);
}

// Writes x alone and rereads the rest on each step, so the depth set before the slide is kept.
tween::Tween LocalX(engine::SceneObject* object, float x, float duration) {
  return tween::to<float>([object] { return object->localPosition().x; },
                          [object](const float& v) {
                            math::Vec3 p = object->localPosition();
                            p.x = v;
                            object->setLocalPosition(p);
                          },
                          x, duration)
      .setEase(tween::Ease::Linear);
}

// Tweens the angle as a plain number from 0, so -180 and 180 turn opposite ways although they end
// in the same orientation.
tween::Tween LocalTurn(engine::SceneObject* object, float yDegrees, float duration) {
  return tween::value<float>(0.f, yDegrees, duration,
                             [object](const float& y) {
                               object->setLocalEulerAngles({0.f, y, 0.f});
                             })
      .setEase(tween::Ease::Linear);
}

}  // namespace

// A listener added here needs its matching removal in RemoveListeners, with the same cast.
void BoxView::Link(Contexts& contexts, GameEntity* entity) {
  EntityView::Link(contexts, entity);
  entity->AddAnyLevelBoundsListener(static_cast<IAnyLevelBoundsListener*>(this));
  entity->AddAnyStartNextLevelListener(static_cast<IAnyStartNextLevelListener*>(this));
  entity->AddAnyLevelCompleteListener(static_cast<IAnyLevelCompleteListener*>(this));
}

void BoxView::RemoveListeners(GameEntity* entity) {
  EntityView::RemoveListeners(entity);
  entity->RemoveAnyLevelBoundsListener(static_cast<IAnyLevelBoundsListener*>(this));
  entity->RemoveAnyStartNextLevelListener(static_cast<IAnyStartNextLevelListener*>(this));
  entity->RemoveAnyLevelCompleteListener(static_cast<IAnyLevelCompleteListener*>(this));
}

// The sequence's callbacks capture this, so it has to stop before the view goes.
void BoxView::onDestroy() {
  openSequence_.kill();
  EntityView::onDestroy();
}

// Gives 0 without contexts or a level, which the callers treat as the first level.
int BoxView::CurrentLevel() const {
  return contexts_ && contexts_->game().hasCurrentLevel() ? contexts_->game().currentLevel().Value : 0;
}

void BoxView::ShowFrame(bool firstLevel) {
  if (Frame2) Frame2->setActive(firstLevel);
  if (Frame1) Frame1->setActive(!firstLevel);
}

void BoxView::OnAnyLevelBounds(GameEntity*, const Bounds& bounds) {
  const math::Vec3 min = bounds.center - bounds.extents;
  const math::Vec3 max = bounds.center + bounds.extents;
  if (LeftWall) {
    engine::SceneObject& wall = LeftWall->sceneObject();
    // Half the x scale stands for half the wall's width. With min.x at -5 and a scale of 1 the
    // wall's centre goes to -5 - 1.25 - 0.5 = -6.75.
    SetWorldX(wall, min.x - kWallGap - 0.5f * wall.localScale().x);
  }
  if (RightWall) {
    engine::SceneObject& wall = RightWall->sceneObject();
    SetWorldX(wall, max.x + kWallGap + 0.5f * wall.localScale().x);
  }
  ShowFrame(CurrentLevel() <= 0);
}

void BoxView::OnAnyLevelComplete(GameEntity*) {
  if (LeftDoorCollider) LeftDoorCollider->setEnabled(true);
  if (RightDoorCollider) RightDoorCollider->setEnabled(true);
}

void BoxView::OnAnyStartNextLevel(GameEntity*, std::int32_t) {
  if (!contexts_) return;
  const ITwinspotConfig* config = TwinspotConfigOf(*contexts_);
  // Without a config there is no depth shift and the slide takes 1 s.
  const float zAmount = config ? config->ZAmount() : 0.f;
  const float duration = config ? config->TransitionDuration() : 1.f;
  if (CurrentLevel() > 0) ShowFrame(false);
  // Killed before anything is placed, or a transition still running would overwrite the start
  // positions set below.
  openSequence_.kill();
  if (LeftDoor) LeftDoor->setLocalPosition({-15.f, LeftDoor->localPosition().y, LeftDoor->localPosition().z});
  if (RightDoor) RightDoor->setLocalPosition({15.f, RightDoor->localPosition().y, RightDoor->localPosition().z});
  if (DoorVisualParent) {
    // Back to zero first: the shift further down is relative to the current position and would
    // otherwise add up from level to level.
    DoorVisualParent->setLocalPosition(math::Vec3(0.f));
    DoorVisualParent->setActive(true);
  }
  if (LeftDoorVisual) LeftDoorVisual->setLocalEulerAngles(math::Vec3(0.f));
  if (RightDoorVisual) RightDoorVisual->setLocalEulerAngles(math::Vec3(0.f));
  if (LeftDoor) SetWorldZ(*LeftDoor, 2.f - zAmount);
  if (RightDoor) SetWorldZ(*RightDoor, 2.f - zAmount);
  // The boost holder slides back to where it stood before the shift.
  const float boostersZ = Boosters ? Boosters->position().z : 0.f;
  if (Boosters) SetWorldZ(*Boosters, boostersZ - zAmount);
  if (DoorVisualParent) SetWorldZ(*DoorVisualParent, DoorVisualParent->position().z - zAmount);

  // A transition shorter than 1 s would give the leaves a negative turning time: they then
  // turn at once.
  const float turn = std::max(0.f, 2.f * duration - 2.f);
  openSequence_ = tween::sequence();
  if (LeftDoor) openSequence_.insert(0.5f, LocalX(LeftDoor, -22.5f, duration));
  if (RightDoor) openSequence_.insert(0.5f, LocalX(RightDoor, 22.5f, duration));
  // With a duration of 1.5 s turn is 1 s: the leaves turn from 0.5 s to 1.5 s while the doors
  // slide on until 2 s.
  if (LeftDoorVisual) openSequence_.insert(0.5f, LocalTurn(LeftDoorVisual, -180.f, turn));
  if (RightDoorVisual) openSequence_.insert(0.5f, LocalTurn(RightDoorVisual, 180.f, turn));
  // Turned open, the leaves lie beside the box: out of sight on a phone, but on a wider screen
  // they would stay there through the level as two blank panels. They go until the next turn.
  if (DoorVisualParent)
    openSequence_.insertCallback(0.5f + turn, [this] {
      if (DoorVisualParent) DoorVisualParent->setActive(false);
    });
  if (Boosters) {
    engine::SceneObject* boosters = Boosters;
    openSequence_.insert(0.5f, tween::to<float>([boosters] { return boosters->localPosition().z; },
                                                [boosters](const float& z) {
                                                  math::Vec3 p = boosters->localPosition();
                                                  p.z = z;
                                                  boosters->setLocalPosition(p);
                                                },
                                                boostersZ, duration)
                                   .setEase(tween::Ease::Linear));
  }
  // Input opens at a fixed time, whatever the configured duration. A restart before then drops
  // this callback with the old sequence, and the new sequence brings its own.
  openSequence_.insertCallback(kInputDelay, [this] {
    if (contexts_) contexts_->game().isInputAllowed(true);
  });
  openSequence_.setTarget(this);
}
