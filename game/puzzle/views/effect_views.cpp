/*
 * Shows short-lived effects for entities and applies the pull of a force field. EffectView
 * remembers the object's original placement, applies the entity's values on each Link and marks
 * the entity destroyed once its duration has passed. MergeEffectSmall and RingEffect build on that
 * Link, adding tinted particles and two animated rings. ForceFieldHandView works apart from them,
 * pushing rigid bodies for as long as they stay in its trigger.
 */
#include "game/puzzle/views/effect_views.h"

#include "entity/game/contexts.h"
#include "entity/game/generated/Game.h"
#include "platform/engine/scene_object.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/particles.h"
#include "platform/render/renderers.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace Twinspot {

// --- EffectView -------------------------------------------------------------------------------

void EffectView::awake() {
  // OnCreated is the hook for one-time setup, so subclasses that override it must call the base
  // version to have the placement recorded.
  EntityView::awake();
  OnCreated();
}

void EffectView::OnCreated() {
  engine::SceneObject& object = engine::Behaviour::sceneObject();
  object.markSurvivesSceneLoads();
  initialPosition_ = object.localPosition();
  initialRotation_ = object.localRotation();
  initialScale_ = object.localScale();
}

void EffectView::Link(Contexts& contexts, GameEntity* entity) {
  EntityView::Link(contexts, entity);
  engine::SceneObject& object = engine::Behaviour::sceneObject();
  // Each value falls back to the recorded one, so an object linked again does not keep the
  // placement of its previous effect.
  object.setLocalPosition(entity->hasEffectPosition() ? entity->effectPosition().Value : initialPosition_);
  object.setLocalRotation(entity->hasEffectRotation() ? entity->effectRotation().Value : initialRotation_);
  object.setLocalScale(entity->hasEffectScale() ? entity->effectScale().Value : initialScale_);
  destroyTween_.kill();
  // Entity objects can be reused, so the pointer alone does not identify the effect. The creation
  // index, together with the linkedEntity_ check, keeps a late call from destroying a different
  // one.
  const int creation = entity->creationIndex();
  destroyTween_ = tween::delayedCall(
      _duration,
      [this, entity, creation] {
        if (entity->isEnabled() && entity->creationIndex() == creation && linkedEntity_ == entity)
          entity->isDestroyed(true);
      },
      tween::Clock::Scaled);
}

void EffectView::OnDestroyed(GameEntity* entity) {
  destroyTween_.kill();
  // Leaves the parent before the base class finishes, so the object does not stay attached to the
  // view it was shown under.
  engine::Behaviour::sceneObject().setParent(nullptr);
  EntityView::OnDestroyed(entity);
}

void EffectView::onDestroy() {
  destroyTween_.kill();
  // Read before the base call so the entity is still at hand afterwards. Marking it destroyed
  // keeps the request from outliving its view.
  GameEntity* entity = linkedEntity_;
  EntityView::onDestroy();
  if (entity && entity->isEnabled() && !entity->isDestroyed()) entity->isDestroyed(true);
}

// --- MergeEffectSmall -------------------------------------------------------------------------

std::pair<math::Color, math::Color> MergeEffectSmall::Shades(const math::Color& color) {
  // Scaling the value of a colour at fixed hue and saturation scales its three channels.
  const auto shade = [&](float k) {
    // A channel of 0.8 gives 0.76 and 0.84, while 0.98 times 1.05 is cut to 1. Alpha is 1 whatever
    // the input's alpha.
    return math::Color{std::clamp(color.r * k, 0.f, 1.f), std::clamp(color.g * k, 0.f, 1.f),
                       std::clamp(color.b * k, 0.f, 1.f), 1.f};
  };
  return {shade(0.95f), shade(1.05f)};
}

void MergeEffectSmall::Link(Contexts& contexts, GameEntity* entity) {
  EffectView::Link(contexts, entity);
  if (!Particles) return;
  if (entity->hasEffectColor()) {
    const auto [darker, lighter] = Shades(entity->effectColor().Value);
    // Set before Play so that the first particles already carry the tint.
    Particles->setStartColors(darker, lighter);
  }
  Particles->Play();
}

// --- RingEffect -------------------------------------------------------------------------------

void RingEffect::OnCreated() {
  EffectView::OnCreated();
  for (engine::SpriteRenderer* ring : {Ring1Sprite, Ring2Sprite})
    if (ring) {
      // The rings stay invisible until the first Play gives them a colour.
      math::Color c = ring->color();
      c.a = 0.f;
      ring->setColor(c);
    }
}

void RingEffect::Link(Contexts& contexts, GameEntity* entity) {
  EffectView::Link(contexts, entity);
  Play(entity->hasEffectColor() ? entity->effectColor().Value : math::Color::white());
}

void RingEffect::PlayRing(engine::SpriteRenderer* ring, const math::Vec3& from, const math::Vec3& to, float duration,
                          float delay, const math::Color& color, tween::Tween& scale, tween::Sequence& fade) {
  // The old tweens are stopped first, since they would go on writing to the same scale and colour.
  scale.kill();
  fade.kill();
  if (!ring) return;
  engine::SceneObject* object = &ring->sceneObject();
  object->setLocalScale(from);
  ring->setColor({color.r, color.g, color.b, 0.3f});
  scale = tween::to<math::Vec3>([object] { return object->localScale(); },
                                [object](const math::Vec3& v) { object->setLocalScale(v); }, to, duration)
              .setDelay(delay);
  // Changes alpha only, so the tint set above survives the fade.
  const auto alpha = [ring](const float& a) {
    math::Color c = ring->color();
    c.a = a;
    ring->setColor(c);
  };
  fade = tween::sequence();
  // The two parts add up to the scale's duration: for 0.8 s alpha rises for 0.2 s and falls for
  // 0.6 s. Both tweens take the same delay, so growth and fade end together.
  fade.append(tween::value<float>(0.3f, 1.f, 0.25f * duration, alpha))
      .append(tween::value<float>(1.f, 0.f, 0.75f * duration, alpha))
      .setDelay(delay);
}

void RingEffect::Play(const math::Color& color) {
  PlayRing(Ring1Sprite, Ring1StartScale, Ring1EndScale, Ring1ScaleDuration, 0.f, color, scale1_, fade1_);
  PlayRing(Ring2Sprite, Ring2StartScale, Ring2EndScale, Ring2ScaleDuration, Ring2Delay, color, scale2_, fade2_);
  // The burst is emitted at once and does not wait for the second ring's delay.
  if (ParticleSystem) ParticleSystem->Emit(kBurst);
}

void RingEffect::onDestroy() {
  scale1_.kill();
  scale2_.kill();
  fade1_.kill();
  fade2_.kill();
  EntityView::onDestroy();
}

// --- ForceFieldHandView -----------------------------------------------------------------------

math::Vec3 ForceFieldHandView::Pull(float strength, const math::Vec3& field, const math::Vec3& collider,
                                    const math::Vec3& body) {
  const float dx = collider.x - field.x, dy = collider.y - field.y;
  // The floor of 0.1 keeps the division below finite when the collider sits on the field's centre.
  const float d2 = std::max(dx * dx + dy * dy, 0.1f);
  // At strength 1 the factor is 3.7 at the floor, 1 at distance 1, and nears 0.7 far away.
  // Strength 3 at the floor would give 11.1 and is held at 10; a negative strength gives 0.
  const float k = std::clamp(strength * (0.3f / d2 + 0.7f), 0.f, 10.f);
  const float length = glm::length(body);
  // A body exactly at the origin has no direction, so x and y become 0 instead of dividing by
  // zero.
  const math::Vec3 u = length > 0.f ? -body / length : math::Vec3(0.f);
  return math::Vec3(u.x, u.y, -1.f) * k;
}

void ForceFieldHandView::onTriggerStay(physics::Collider& other) {
  physics::Rigidbody* body = other.attachedRigidbody();
  if (!body) return;
  const math::Vec3 change = Pull(Strength, engine::Behaviour::sceneObject().position(), other.sceneObject().position(),
                                 body->sceneObject().position());
  // VelocityChange ignores mass, so light and heavy bodies get the same change on each call.
  body->addForce(change, physics::ForceMode::VelocityChange);
}

}  // namespace Twinspot
