#pragma once
// Seeded pseudo-random streams shared by the frame, the views and the hosted game.
//
// The generator is Knuth's subtractive generator in the form that has long been the
// platform default (modulus 2^31 - 1, seed constant 161803398, 55 state values, read
// positions 21 apart), so one seed gives the same sequence on every machine and run.
// Level orders rely on that: they seed a stream with a fixed value and expect the same
// shuffle every time.
#include "platform/math/math.h"

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The bare generator: raw samples and the derived draws everything else is built on.
class SubtractiveRandom {
 public:
  static constexpr int32_t kModulus = 2147483647;  // 2^31 - 1

  explicit SubtractiveRandom(int32_t seed);

  // 0 .. 2^31 - 2.
  int32_t Sample();
  // Sample() / (2^31 - 1): 0 <= x < 1.
  double NextDouble();
  int32_t Next() { return Sample(); }
  // 0 .. max - 1 (0 when max is 0). A negative max is refused.
  int32_t Next(int32_t max);
  // min .. max - 1 (min when both are equal). min greater than max is refused.
  int32_t Next(int32_t min, int32_t max);

 private:
  std::array<int32_t, 56> state_{};
  int inext_ = 0;
  int inextp_ = 21;
};

class RandomService {
 public:
  // The streams of the run: App and View are seeded at start-up, Game by the hosted game.
  // Tests may assign or reset them.
  static inline std::shared_ptr<RandomService> App;
  static inline std::shared_ptr<RandomService> View;
  static inline std::shared_ptr<RandomService> Game;

  explicit RandomService(int32_t seed) : random_(seed) {}
  virtual ~RandomService() = default;

  virtual bool Bool(float chance) { return Float() < chance; }
  virtual int32_t Int() { return random_.Next(); }
  virtual int32_t Int(int32_t maxValue) { return random_.Next(maxValue); }
  virtual int32_t Int(int32_t minValue, int32_t maxValue) { return random_.Next(minValue, maxValue); }
  // 1 or -1.
  virtual int32_t Sign() { return random_.Next(0, 2) == 1 ? 1 : -1; }
  // NextDouble rounded to single precision; 0 .. 1 (a sample next to 1 may round to 1).
  virtual float Float() { return static_cast<float>(random_.NextDouble()); }
  virtual float Float(float minValue, float maxValue) { return (maxValue - minValue) * Float() + minValue; }
  virtual math::Vec2 Vector2(math::Vec2 min, math::Vec2 max);
  virtual math::Vec3 Vector3(math::Vec3 min, math::Vec3 max);
  // length characters from A-Z, a-z, 0-9; empty for a length of 0 or less.
  virtual std::string String(int32_t length);

  // One element chosen uniformly; the list must not be empty.
  template <class T>
  const T& Element(const std::vector<T>& elements) {
    if (elements.empty()) throw std::invalid_argument("RandomService::Element: the list is empty");
    return elements[static_cast<size_t>(Int(0, static_cast<int32_t>(elements.size())))];
  }

  static constexpr const char* kChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

 private:
  SubtractiveRandom random_;
};
