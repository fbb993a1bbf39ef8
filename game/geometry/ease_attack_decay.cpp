/*
 * Builds an ease from three joined pieces whose slopes agree: a cubic rise, a line of slope b and
 * the mirrored cubic at the end.
 */
#include "game/geometry/ease_attack_decay.h"

#include "game/geometry/bezier.h"

#include <cmath>
#include <stdexcept>

namespace geometry {

tween::EaseFunction EaseFactory::easeAttackDecay(float attackRatio, float decayRatio) {
  // Written negated so that NaN is refused too.
  if (!(attackRatio + decayRatio <= 1.f))
    throw std::invalid_argument("Sum of attack and decay ratio must not be bigger than 1.");
  if (!(attackRatio >= 0.f) || !(decayRatio >= 0.f))
    throw std::invalid_argument("Attack and decay ratios must not be negative.");
  // Chosen so that the pieces add up to 1: ratios of 0.25 and 0.25 give b = 1.5, so 0.125 + 0.5 *
  // 1.5 + 0.125 = 1.
  const float b = 1.f / (1.f - 2.f / 3.f * attackRatio - 2.f / 3.f * decayRatio);
  const float attackTop = attackRatio * b / 3.f;
  const float decayTop = decayRatio * b / 3.f;
  return [=](float time, float duration) -> float {
    if (!(duration > 0.f)) return 1.f;
    const float a = attackRatio * duration;
    const float d = decayRatio * duration;
    if (time <= a) {
      if (a <= 0.f) return 0.f;
      return Bezier::getPoint(0.f, 0.f, 0.f, attackTop, time / a);
    }
    if (time >= duration - d) {
      if (d <= 0.f) return 1.f;
      return 1.f - Bezier::getPoint(0.f, 0.f, 0.f, decayTop, (duration - time) / d);
    }
    return attackTop + (time - a) * b / duration;
  };
}

}  // namespace geometry
