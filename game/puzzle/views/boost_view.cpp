/*
 * Connects one boost button to its boost entity. The first update finds the entity by type and
 * Link subscribes to it; from then on, component changes arrive through the On... handlers, which
 * re-read the entity and refresh badges, groups, pulse or visibility. A tap goes the other way:
 * OnSelected either flags the entity for activation or offers a rewarded video that refills the
 * stock. The Update... methods for icon, lock and stock read linkedEntity_ unchecked, so they may
 * run only while linked.
 */
#include "game/puzzle/views/boost_view.h"

#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/facades/ad_service.h"
#include "frame/facades/tracking_service.h"
#include "game/puzzle/config/puzzle_config.h"
#include "game/puzzle/views/view_support.h"
#include "platform/engine/scene_object.h"
#include "platform/render/renderers.h"
#include "platform/ui/world_text.h"

#include <string>

namespace Twinspot {

void BoostView::update() {
  if (bound_) return;
  // Set before the lookup, so the search runs once and a button without an entity does not repeat
  // it every frame.
  bound_ = true;
  Contexts& contexts = BindContexts ? *BindContexts : Contexts::sharedInstance();
  GameEntity* entity = ContextsExtensions::GetEntityWithBoostType(contexts.game(), BoostType);
  if (!entity) return;  // the template carries only configured types
  Link(contexts, entity);
}

void BoostView::Link(Contexts& contexts, GameEntity* entity) {
  EntityView::Link(contexts, entity);
  entity->AddBoostAvailableListener(static_cast<IBoostAvailableListener*>(this));
  entity->AddBoostActivateListener(static_cast<IBoostActivateListener*>(this));
  entity->AddBoostUnlockedListener(static_cast<IBoostUnlockedListener*>(this));
  entity->AddBoostUnlockedRemovedListener(static_cast<IBoostUnlockedRemovedListener*>(this));
  entity->AddBoostCooldownListener(static_cast<IBoostCooldownListener*>(this));
  entity->AddBoostCooldownRemovedListener(static_cast<IBoostCooldownRemovedListener*>(this));
  entity->AddAnyCompletedLevelsListener(static_cast<IAnyCompletedLevelsListener*>(this));
  // Also set here, so a button linked from outside is not linked a second time by update().
  bound_ = true;
  UpdateIcon();
  UpdateUnlocked();
  UpdateAvailable();
  // Comes after the listeners are added: a hidden button gets no more updates, and
  // OnAnyCompletedLevels is what checks its visibility again.
  UpdateVisibility();
  activeBoostGroup_ =
      &contexts.game().GetGroup(GameMatcher::AllOf({GameMatcher::BoostActivate()}).NoneOf({GameMatcher::Destroyed()}));
}

// Mirrors Link. A listener added there must be removed here too, or the entity would keep a
// pointer to a destroyed view.
void BoostView::RemoveListeners(GameEntity* entity) {
  EntityView::RemoveListeners(entity);
  entity->RemoveBoostAvailableListener(static_cast<IBoostAvailableListener*>(this));
  entity->RemoveBoostActivateListener(static_cast<IBoostActivateListener*>(this));
  entity->RemoveBoostUnlockedListener(static_cast<IBoostUnlockedListener*>(this));
  entity->RemoveBoostUnlockedRemovedListener(static_cast<IBoostUnlockedRemovedListener*>(this));
  entity->RemoveBoostCooldownListener(static_cast<IBoostCooldownListener*>(this));
  entity->RemoveBoostCooldownRemovedListener(static_cast<IBoostCooldownRemovedListener*>(this));
  entity->RemoveAnyCompletedLevelsListener(static_cast<IAnyCompletedLevelsListener*>(this));
}

void BoostView::onDestroy() {
  // Both tweens hold a raw pointer to the scene object, so they must end before it goes.
  scaleTween_.kill();
  useTween_.kill();
  EntityView::onDestroy();
}

bool BoostView::IsUsable() const {
  const GameEntity* e = linkedEntity_;
  // A stock of exactly 0 rules the boost out, while an entity with no stock component passes this
  // test.
  return e && e->isBoostUnlocked() && !(e->hasBoostAvailable() && e->boostAvailable().Value == 0) &&
         !e->hasBoostCooldown();
}

void BoostView::OnSelected() {
  GameEntity* e = linkedEntity_;
  if (!e || !contexts_) return;
  GameContext& game = contexts_->game();
  if (!e->isBoostUnlocked() || e->hasBoostCooldown()) return;
  // The group spans all boosts, this one included, so a second tap does nothing while any
  // activation is still pending.
  if (activeBoostGroup_ && activeBoostGroup_->count() > 0) return;
  if (game.isStartSameBoost() || game.isBlockSameBoost()) return;
  const int stock = e->hasBoostAvailable() ? e->boostAvailable().Value : 0;
  if (stock > 0) {
    // The use is reported by the boost's action once it has accepted the request.
    e->isBoostActivate(true);
    return;
  }
  if (!AdService::Instance) return;
  Contexts* contexts = contexts_;
  const ::BoostType type = BoostType;
  AdService::Instance->ShowRewardedVideo(
      kTriggerPrefix + BoostTypeName(type),
      [contexts, type](bool success) {
        if (!success) return;
        GameEntity* boost = ContextsExtensions::GetEntityWithBoostType(contexts->game(), type);
        if (!boost) return;
        const auto& data = boost->hasBoostData() ? boost->boostData().Value : nullptr;
        if (TrackingService::Instance)
          TrackingService::Instance->TrackBoosterCollect(BoostTypeName(data ? data->Type : type), "Rewarded", 0, 1);
        // Only fills the stock and does not start the boost; the player has to tap again.
        boost->ReplaceBoostAvailable(1);
      },
      nullptr);
}

void BoostView::UpdateIcon() {
  const auto& data = linkedEntity_->hasBoostData() ? linkedEntity_->boostData().Value : nullptr;
  if (!data) return;
  const auto sprite = IconNamed(data->Sprite);
  for (engine::SpriteRenderer* icon : Icons)
    if (icon) icon->setSprite(sprite);
}

void BoostView::UpdateUnlocked() {
  const bool unlocked = linkedEntity_->isBoostUnlocked();
  if (ActiveGroup) ActiveGroup->setActive(unlocked);
  if (KnobGroup) KnobGroup->setActive(unlocked);
  UpdatePulse();
}

void BoostView::UpdateAvailable() {
  const int stock = linkedEntity_->hasBoostAvailable() ? linkedEntity_->boostAvailable().Value : 0;
  if (AvailableLabel) {
    AvailableLabel->setText(std::to_string(stock));
    // A stock of many digits is drawn smaller, on one line inside the badge.
    if (availableFontSize_ <= 0.f) availableFontSize_ = AvailableLabel->fontSize();
    // Starts again from the remembered full size, so a short number after a long one grows back.
    // Each step takes 15 percent off: 0.525 is about 0.379 after two steps. Twelve steps at most
    // end the loop near 14 percent of the full size, even if the text still does not fit.
    AvailableLabel->setFontSize(availableFontSize_);
    for (int i = 0; i < 12 && (AvailableLabel->layout().lines.size() > 1 || !AvailableLabel->layout().fits); ++i)
      AvailableLabel->setFontSize(AvailableLabel->fontSize() * 0.85f);
  }
  if (AmountKnob) AmountKnob->setActive(stock > 0);
  if (AdKnob) AdKnob->setActive(stock <= 0);
  UpdatePulse();
}

void BoostView::UpdateVisibility() {
  engine::Behaviour::sceneObject().setActive(contexts_ && contexts_->game().isTutorialComplete());
}

// The scale is put back to 1 at start, kill and completion, so an interrupted punch leaves no odd
// size for the next one to build on. The button's own resting scale must therefore be 1.
tween::Tween BoostView::Punch(float strength, float duration) {
  engine::SceneObject* object = &engine::Behaviour::sceneObject();
  const auto reset = [object] { object->setLocalScale(math::Vec3(1.f)); };
  return tween::punch<math::Vec3>([object] { return object->localScale(); },
                                  [object](const math::Vec3& v) { object->setLocalScale(v); }, math::Vec3(strength),
                                  duration, 10, 1.f)
      .onStart(reset)
      .onKill(reset)
      .onComplete(reset);
}

// Pulses once when the boost becomes usable. pulseStored_ blocks repeats until it has been
// unusable in between: going from 0 to 1 in stock pulses, going from 3 to 2 does not.
void BoostView::UpdatePulse() {
  if (!IsUsable()) {
    scaleTween_.kill();
    pulseStored_ = false;
    return;
  }
  if (pulseStored_) return;
  pulseStored_ = true;
  scaleTween_ = Punch(0.05f, 0.7f);
}

void BoostView::OnBoostUnlocked(GameEntity*) { UpdateUnlocked(); }
void BoostView::OnBoostUnlockedRemoved(GameEntity*) { UpdateUnlocked(); }
void BoostView::OnBoostCooldown(GameEntity*, float) { UpdatePulse(); }
void BoostView::OnBoostCooldownRemoved(GameEntity*) { UpdatePulse(); }
void BoostView::OnBoostAvailable(GameEntity*, std::int32_t) { UpdateAvailable(); }
// Kept in a handle of its own, so UpdatePulse, which kills scaleTween_ when the boost stops being
// usable, does not end this punch.
void BoostView::OnBoostActivate(GameEntity*) { useTween_ = Punch(0.15f, 0.4f); }
void BoostView::OnAnyCompletedLevels(GameEntity*, std::int32_t) { UpdateVisibility(); }

}  // namespace Twinspot
