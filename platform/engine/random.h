#pragma once
// The engine's global random generator, seeded by the app at start; some game code draws
// from it directly.
#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  void initState(std::int32_t seed) { gen_.seed(static_cast<std::uint32_t>(seed)); }
  // In [0, 1).
  float value() { return std::uniform_real_distribution<float>(0.f, 1.f)(gen_); }
  // Integer in [min, max); min when max <= min.
  int range(int min, int max) {
    if (max <= min) return min;
    return std::uniform_int_distribution<int>(min, max - 1)(gen_);
  }
  // Float in [min, max).
  float range(float min, float max) {
    if (!(max > min)) return min;
    return std::uniform_real_distribution<float>(min, max)(gen_);
  }

 private:
  std::mt19937 gen_{5489u};
};

}  // namespace engine
