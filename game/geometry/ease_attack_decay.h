#pragma once
// A custom ease with a cubic attack, a linear middle and a cubic decay: zero slope at both
// ends, no jumps where the pieces meet.
#include "platform/tween/ease.h"

namespace geometry {

struct EaseFactory {
  // Throws std::invalid_argument "Sum of attack and decay ratio must not be bigger than 1."
  // when attackRatio + decayRatio > 1 (also for negative or non-finite ratios). A ratio of 0
  // leaves its cubic piece out: the curve starts (or ends) with the linear part.
  static tween::EaseFunction easeAttackDecay(float attackRatio, float decayRatio);
};

}  // namespace geometry
