/*
 * Produces a repeatable number stream from a seed and shapes it into ranges, vectors and text. The
 * constructor fills state_, then Sample combines two slots, overwrites one and returns it;
 * NextDouble scales that sample and the bounded Next overloads scale it again. Each sample
 * advances the state, so adding, removing or reordering draws changes later results for the same
 * seed.
 */
#include "frame/util/random_service.h"

#include <fmt/format.h>

namespace {

constexpr int32_t kSeedConstant = 161803398;

// The state arithmetic has always been 32-bit with wrap-around; keep it so without
// relying on signed overflow.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

}  // namespace

SubtractiveRandom::SubtractiveRandom(int32_t seed) {
  // Negating INT32_MIN would overflow, so it maps to kModulus; other seeds n and -n give the same
  // stream.
  const int32_t subtraction = seed == INT32_MIN ? kModulus : (seed < 0 ? -seed : seed);
  int32_t mj = Wrap(int64_t{kSeedConstant} - subtraction);
  state_[55] = mj;
  int32_t mk = 1;
  for (int i = 1; i < 55; ++i) {
    // 21 and 55 share no factor, so i = 1..54 reaches each slot 1..54 once.
    const int ii = (21 * i) % 55;
    state_[ii] = mk;
    mk = Wrap(int64_t{mj} - mk);
    if (mk < 0) mk = Wrap(int64_t{mk} + kModulus);
    mj = state_[ii];
  }
  for (int k = 1; k < 5; ++k) {
    for (int i = 1; i < 56; ++i) {
      state_[i] = Wrap(int64_t{state_[i]} - state_[1 + (i + 30) % 55]);
      if (state_[i] < 0) state_[i] = Wrap(int64_t{state_[i]} + kModulus);
    }
  }
}

int32_t SubtractiveRandom::Sample() {
  if (++inext_ >= 56) inext_ = 1;
  if (++inextp_ >= 56) inextp_ = 1;
  int32_t r = Wrap(int64_t{state_[inext_]} - state_[inextp_]);
  // Keeps the sample below kModulus, so NextDouble stays below 1.
  if (r == kModulus) --r;
  if (r < 0) r = Wrap(int64_t{r} + kModulus);
  state_[inext_] = r;
  return r;
}

double SubtractiveRandom::NextDouble() { return static_cast<double>(Sample()) / kModulus; }

int32_t SubtractiveRandom::Next(int32_t max) {
  if (max < 0) throw std::out_of_range(fmt::format("Random Next: max {} is negative", max));
  // The cast truncates: 0.75 with max 10 gives 7.
  return static_cast<int32_t>(NextDouble() * max);
}

int32_t SubtractiveRandom::Next(int32_t min, int32_t max) {
  if (min > max) throw std::out_of_range(fmt::format("Random Next: min {} is greater than max {}", min, max));
  const int64_t range = int64_t{max} - min;  // may exceed int32 when the bounds have opposite signs
  return static_cast<int32_t>(min + static_cast<int64_t>(NextDouble() * static_cast<double>(range)));
}

math::Vec2 RandomService::Vector2(math::Vec2 min, math::Vec2 max) {
  const float x = Float(min.x, max.x);
  const float y = Float(min.y, max.y);
  return {x, y};
}

math::Vec3 RandomService::Vector3(math::Vec3 min, math::Vec3 max) {
  const float x = Float(min.x, max.x);
  const float y = Float(min.y, max.y);
  const float z = Float(min.z, max.z);
  return {x, y, z};
}

std::string RandomService::String(int32_t length) {
  std::string s;
  if (length <= 0) return s;
  s.reserve(static_cast<size_t>(length));
  // The exclusive bound 62 gives indices 0..61, matching the 26 + 26 + 10 characters.
  for (int32_t i = 0; i < length; ++i) s.push_back(kChars[Int(0, 62)]);
  return s;
}
