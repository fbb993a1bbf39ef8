#pragma once
// A small CPU particle emitter for effects: bursts of particles that fly out from the
// object, fall with gravity, fade and shrink over their lifetime, drawn as soft round
// alpha-blended sprites facing the camera.
//
// Particles live in world space and advance with the game's scaled time in the engine's
// update. The particle store is sized once (maxParticles), so emitting allocates nothing;
// emits beyond the limit are dropped. Its own random generator keeps the game's draws intact.
#include "platform/math/math.h"
#include "platform/render/render_component.h"

#include <cstdint>
#include <random>
#include <vector>

namespace engine {

struct Particle {
  math::Vec3 position{0.f};
  math::Vec3 velocity{0.f};
  math::Color color;
  float size = 0.f;
  float age = 0.f;
  float lifetime = 1.f;
};

class ParticleSystem : public RenderComponent {
 public:
  Kind renderKind() const override { return Kind::ParticleSystem; }

  struct Settings {
    int burstCount = 30;          // emitted by Play()
    float startLifetime = 1.f;    // seconds
    float startSpeed = 5.f;       // units per second, in a random direction of the sphere
    float startSize = 0.25f;      // world units
    float gravityModifier = 0.f;  // times 9.81 units per second squared, pulling down -y
    float radius = 0.f;           // particles start within this sphere around the object
    math::Color startColor = math::Color::white();
    // When set, each particle picks one of the two start colours at random.
    bool twoColors = false;
    math::Color startColor2 = math::Color::white();
    int maxParticles = 256;
    bool playOnEnable = false;
  };

  const Settings& settings() const { return settings_; }
  // Negative counts, lifetimes, speeds and sizes become 0; maxParticles 1 to 10000.
  void setSettings(const Settings& s);
  void setStartColor(const math::Color& c);
  // Each particle takes one of the two at random.
  void setStartColors(const math::Color& a, const math::Color& b);

  // Emits the burst.
  void Play() { Emit(settings_.burstCount); }
  void Emit(int count);
  void Clear() { count_ = 0; }
  int particleCount() const { return static_cast<int>(count_); }
  bool isAlive() const { return count_ > 0; }
  // The living particles (particleCount of them).
  const Particle* particles() const { return store_.data(); }

  // Advances by dt seconds (the engine's update does it with the scaled delta).
  void Simulate(float dt);
  void seed(std::uint32_t s) { random_.seed(s); }

 protected:
  void awake() override;
  void onEnable() override;
  void update() override;

 private:
  float unit() { return std::uniform_real_distribution<float>(0.f, 1.f)(random_); }

  Settings settings_;
  std::vector<Particle> store_;
  std::size_t count_ = 0;
  std::minstd_rand random_{12345u};
};

}  // namespace engine
