#pragma once
// Easing curves: map the normalised time of a tween (0 at its start, 1 at its end) to the
// normalised progress of its value. The Back and Elastic curves leave [0, 1] on the way.
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace tween {

enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InElastic,
  OutElastic,
  InOutElastic,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
};

// The ease a new manager gives tweens that name none.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// A caller's own curve: progress for `time` seconds into a tween of `duration` seconds.
using EaseFunction = std::function<float(float time, float duration)>;

// Progress at normalised time t; t is clamped to [0, 1]. Every curve gives 0 at 0 and 1 at 1.
float evaluate(Ease ease, float t);

// Every ease, in declaration order.
std::span<const Ease> allEases();

// The ease's name as configuration assets spell it ("Linear", "InOutSine", ...).
std::string_view easeName(Ease ease);

// The ease of that exact name, or nothing.
std::optional<Ease> parseEase(std::string_view name);

// The ease of that name; an unknown name logs a warning and gives `fallback`.
Ease easeFromName(std::string_view name, Ease fallback);

}  // namespace tween
