/*
 * Emits and ages particles in a store whose living entries lie packed at the front, with count_
 * marking where they end. Emit appends at that mark and Simulate slides the survivors down over
 * the dead, so once the store has its size neither allocates. setSettings brings the numbers into
 * range first, which is why Emit uses them unchecked.
 */
#include "platform/render/particles.h"

#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// NaN and infinity become 0 too.
float nonNegative(float v) { return std::isfinite(v) && v > 0.f ? v : 0.f; }
}  // namespace

void ParticleSystem::setSettings(const Settings& s) {
  settings_ = s;
  settings_.burstCount = std::max(0, s.burstCount);
  settings_.startLifetime = nonNegative(s.startLifetime);
  settings_.startSpeed = nonNegative(s.startSpeed);
  settings_.startSize = nonNegative(s.startSize);
  settings_.radius = nonNegative(s.radius);
  if (!std::isfinite(settings_.gravityModifier)) settings_.gravityModifier = 0.f;
  settings_.maxParticles = std::clamp(s.maxParticles, 1, 10000);
  store_.resize(static_cast<std::size_t>(settings_.maxParticles));
  // A smaller maximum drops the particles at the end of the store, those emitted last; a count_
  // beyond the new size would send Simulate out of bounds.
  count_ = std::min(count_, store_.size());
}

void ParticleSystem::setStartColor(const math::Color& c) {
  settings_.startColor = c;
  settings_.twoColors = false;
}

void ParticleSystem::setStartColors(const math::Color& a, const math::Color& b) {
  settings_.startColor = a;
  settings_.startColor2 = b;
  settings_.twoColors = true;
}

void ParticleSystem::awake() { store_.resize(static_cast<std::size_t>(settings_.maxParticles)); }

void ParticleSystem::onEnable() {
  if (settings_.playOnEnable) Play();
}

void ParticleSystem::Emit(int count) {
  // Covers an Emit that comes before awake has sized the store, when the loop would find no room.
  if (store_.size() != static_cast<std::size_t>(settings_.maxParticles))
    store_.resize(static_cast<std::size_t>(settings_.maxParticles));
  const math::Vec3 origin = sceneObject().position();
  for (int i = 0; i < count && count_ < store_.size(); ++i) {
    // A uniform direction on the sphere.
    const float z = unit() * 2.f - 1.f;
    const float a = unit() * 6.2831853f;
    const float rxy = std::sqrt(std::max(0.f, 1.f - z * z));
    const math::Vec3 dir{rxy * std::cos(a), rxy * std::sin(a), z};
    Particle& p = store_[count_++];
    // The cube root spreads the starts evenly through the sphere's volume: a draw of 0.5 gives
    // 0.79 of the radius, and that inner sphere holds half the volume.
    p.position = origin + dir * (settings_.radius * std::cbrt(unit()));
    p.velocity = dir * settings_.startSpeed * (0.5f + 0.5f * unit());
    p.color = settings_.twoColors && unit() < 0.5f ? settings_.startColor2 : settings_.startColor;
    p.size = settings_.startSize;
    p.age = 0.f;
    p.lifetime = std::max(settings_.startLifetime * (0.75f + 0.25f * unit()), 1e-3f);
  }
}

void ParticleSystem::Simulate(float dt) {
  // Written as a negation so that a NaN step is refused along with zero and negative ones.
  if (!(dt > 0.f)) return;
  const math::Vec3 gravity{0.f, -9.81f * settings_.gravityModifier, 0.f};
  std::size_t live = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    Particle p = store_[i];
    p.age += dt;
    if (p.age >= p.lifetime) continue;
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
    store_[live++] = p;
  }
  count_ = live;
}

void ParticleSystem::update() {
  if (Engine* e = engine()) Simulate(e->time().deltaTime());
}

}  // namespace engine
