/*
 * Turns the arrival and removal of the entity's BlockShuffle into two tweens, one for the body's
 * scale and one for its path. Link leaves the object inactive at zero scale; OnBlockShuffle
 * activates it and starts both tweens. The end of the path clears the component and marks the
 * entity destroyed, and the removal handler shrinks the body and switches the object off. The
 * game's isBoostActive flag is only cleared here, by the removal handler or by OnDestroyed.
 */
#include "game/puzzle/views/shuffle_view.h"

#include "entity/game/contexts.h"
#include "entity/game/generated.h"
#include "platform/engine/scene_object.h"
#include "platform/physics/rigidbody.h"

namespace Twinspot {

void ShuffleView::Link(Contexts& contexts, GameEntity* entity) {
  EntityView::Link(contexts, entity);
  entity->AddBlockShuffleListener(static_cast<IBlockShuffleListener*>(this));
  entity->AddBlockShuffleRemovedListener(static_cast<IBlockShuffleRemovedListener*>(this));
  engine::Behaviour::sceneObject().setActive(false);
  SetBodyScale(math::Vec3(0.f));
}

void ShuffleView::RemoveListeners(GameEntity* entity) {
  EntityView::RemoveListeners(entity);
  entity->RemoveBlockShuffleListener(static_cast<IBlockShuffleListener*>(this));
  entity->RemoveBlockShuffleRemovedListener(static_cast<IBlockShuffleRemovedListener*>(this));
}

math::Vec3 ShuffleView::BodyScale() const {
  return Rigidbody ? Rigidbody->sceneObject().localScale() : math::Vec3(0.f);
}

void ShuffleView::SetBodyScale(const math::Vec3& scale) {
  if (Rigidbody) Rigidbody->sceneObject().setLocalScale(scale);
}

void ShuffleView::OnBlockShuffle(GameEntity* entity) {
  // A shrink still running from an earlier removal would switch the object off in the middle of
  // the new stir.
  sizeTween_.kill();
  pathTween_.kill();
  engine::Behaviour::sceneObject().setActive(true);
  if (contexts_) contexts_->app().CreateEntity()->AddTapticImpactFeedback(ImpactFeedback::Medium);
  if (!Rigidbody) return;
  Rigidbody->sceneObject().setPosition(math::Vec3(0.f));
  sizeTween_ = tween::to<math::Vec3>([this] { return BodyScale(); }, [this](const math::Vec3& v) { SetBodyScale(v); },
                                     math::Vec3(1.f), 0.2f)
                   .setEase(tween::Ease::OutBack);
  physics::Rigidbody* body = Rigidbody;
  // The creation index is kept beside the pointer because the same entity object may stand for a
  // different entity by the time the path ends.
  const int creation = entity->creationIndex();
  pathTween_ = tween::defaultManager()
                   .path([body] { return body->sceneObject().position(); },
                         [body](const math::Vec3& p) { body->movePosition(p); }, points, kDuration)
                   .onComplete([this, entity, creation] {
                     if (linkedEntity_ != entity || !entity->isEnabled() || entity->creationIndex() != creation) return;
                     // Cleared before the entity is marked destroyed, so OnDestroyed finds no
                     // running shuffle and its early-exit branch applies only to interrupted ones.
                     entity->isBlockShuffle(false);
                     entity->isDestroyed(true);
                   });
}

void ShuffleView::OnBlockShuffleRemoved(GameEntity*) {
  if (contexts_) contexts_->game().isBoostActive(false);
  sizeTween_.kill();
  engine::SceneObject* object = &engine::Behaviour::sceneObject();
  sizeTween_ = tween::to<math::Vec3>([this] { return BodyScale(); }, [this](const math::Vec3& v) { SetBodyScale(v); },
                                     math::Vec3(0.f), 0.3f)
                   .onComplete([object] { object->setActive(false); });
}

void ShuffleView::OnDestroyed(GameEntity* entity) {
  // Gone before its path ended (the level was rebuilt): the boost is over all the same.
  if (contexts_ && entity->isBlockShuffle()) contexts_->game().isBoostActive(false);
  // Only the path stops here; a shrink in progress may go on until it ends or onDestroy kills it.
  pathTween_.kill();
  EntityView::OnDestroyed(entity);
}

void ShuffleView::onDestroy() {
  // The tween callbacks use this view and its body, so they must stop before either goes.
  sizeTween_.kill();
  pathTween_.kill();
  EntityView::onDestroy();
}

}  // namespace Twinspot
