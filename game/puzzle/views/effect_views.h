#pragma once
// Effect views: short-lived, pooled views that place themselves from their request and
// destroy their own entity after a fixed time of game time.
//  - EffectView: the placement and the lifetime; a reused effect starts from the template's
//    own placement, not from where its last use left it.
//  - MergeEffectSmall: tints its particles from the request's colour, a shade darker or
//    lighter per particle.
//  - RingEffect: two expanding, fading rings and a burst of particles.
//  - ForceFieldHandView: a trigger volume that pulls bodies inside it towards the middle and
//    towards the camera.
#include "frame/view/entity_view.h"
#include "platform/math/math.h"
#include "platform/physics/collider.h"
#include "platform/tween/tween.h"

namespace engine {
class ParticleSystem;
class SpriteRenderer;
}  // namespace engine

namespace Twinspot {

class EffectView : public EntityView {
 public:
  float _duration = 1.f;  // seconds of game time from the link to the entity's destruction

  void Link(Contexts& contexts, GameEntity* entity) override;
  void OnDestroyed(GameEntity* entity) override;

  const math::Vec3& initialPosition() const { return initialPosition_; }

 protected:
  void awake() override;
  void onDestroy() override;
  // Records the template's placement; RingEffect extends it.
  virtual void OnCreated();

 private:
  math::Vec3 initialPosition_{0.f};
  math::Quat initialRotation_{};
  math::Vec3 initialScale_{1.f};
  tween::Tween destroyTween_;
};

class MergeEffectSmall : public EffectView {
 public:
  engine::ParticleSystem* Particles = nullptr;

  // The two start colours for `color`: same hue and saturation, value x 0.95 and x 1.05,
  // fully opaque.
  static std::pair<math::Color, math::Color> Shades(const math::Color& color);
  void Link(Contexts& contexts, GameEntity* entity) override;
};

class RingEffect : public EffectView {
 public:
  engine::SpriteRenderer* Ring1Sprite = nullptr;
  engine::SpriteRenderer* Ring2Sprite = nullptr;
  math::Vec3 Ring1StartScale{0.5f}, Ring1EndScale{2.f}, Ring2StartScale{0.5f}, Ring2EndScale{2.5f};
  float Ring1ScaleDuration = 0.5f, Ring2ScaleDuration = 0.6f, Ring2Delay = 0.15f;
  engine::ParticleSystem* ParticleSystem = nullptr;

  static constexpr int kBurst = 30;

  void Link(Contexts& contexts, GameEntity* entity) override;

 protected:
  void OnCreated() override;
  void onDestroy() override;

 private:
  void Play(const math::Color& color);
  void PlayRing(engine::SpriteRenderer* ring, const math::Vec3& from, const math::Vec3& to, float duration, float delay,
                const math::Color& color, tween::Tween& scale, tween::Sequence& fade);

  tween::Tween scale1_, scale2_;
  tween::Sequence fade1_, fade2_;
};

class ForceFieldHandView : public engine::Behaviour, public physics::ITriggerListener {
 public:
  float Strength = 1.f;

  // The velocity change for a body at `body` (rigid body position) whose collider sits at
  // `collider`, with the field at `field`.
  static math::Vec3 Pull(float strength, const math::Vec3& field, const math::Vec3& collider, const math::Vec3& body);
  void onTriggerStay(physics::Collider& other) override;
};

}  // namespace Twinspot
