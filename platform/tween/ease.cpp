/*
 * Computes the easing curves from closed formulas and translates between eases and their names.
 * evaluate() settles both ends and NaN first, so the formulas in its switch see t strictly between
 * 0 and 1. One table of ease and name pairs feeds the lookups in both directions and, at compile
 * time, the list that allEases() hands out. An unknown name gives an empty result in parseEase()
 * and a warning with the fallback in easeFromName().
 */
#include "platform/tween/ease.h"

#include "platform/tween/log.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tween {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBack = 1.70158f;  // overshoot of the Back curves (about 10 %)
constexpr float kBackInOut = kBack * 1.525f;

struct Entry {
  Ease ease;
  std::string_view name;
};

// Rows follow the enum's declaration order, because kAll copies that order and allEases() promises
// it. A new ease needs a row here, a larger array size and a case in evaluate().
constexpr std::array<Entry, 31> kEntries{{
    {Ease::Linear, "Linear"},
    {Ease::InSine, "InSine"},
    {Ease::OutSine, "OutSine"},
    {Ease::InOutSine, "InOutSine"},
    {Ease::InQuad, "InQuad"},
    {Ease::OutQuad, "OutQuad"},
    {Ease::InOutQuad, "InOutQuad"},
    {Ease::InCubic, "InCubic"},
    {Ease::OutCubic, "OutCubic"},
    {Ease::InOutCubic, "InOutCubic"},
    {Ease::InQuart, "InQuart"},
    {Ease::OutQuart, "OutQuart"},
    {Ease::InOutQuart, "InOutQuart"},
    {Ease::InQuint, "InQuint"},
    {Ease::OutQuint, "OutQuint"},
    {Ease::InOutQuint, "InOutQuint"},
    {Ease::InExpo, "InExpo"},
    {Ease::OutExpo, "OutExpo"},
    {Ease::InOutExpo, "InOutExpo"},
    {Ease::InCirc, "InCirc"},
    {Ease::OutCirc, "OutCirc"},
    {Ease::InOutCirc, "InOutCirc"},
    {Ease::InElastic, "InElastic"},
    {Ease::OutElastic, "OutElastic"},
    {Ease::InOutElastic, "InOutElastic"},
    {Ease::InBack, "InBack"},
    {Ease::OutBack, "OutBack"},
    {Ease::InOutBack, "InOutBack"},
    {Ease::InBounce, "InBounce"},
    {Ease::OutBounce, "OutBounce"},
    {Ease::InOutBounce, "InOutBounce"},
}};

constexpr std::array<Ease, kEntries.size()> kAll = [] {
  std::array<Ease, kEntries.size()> out{};
  for (std::size_t i = 0; i < kEntries.size(); ++i) out[i] = kEntries[i].ease;
  return out;
}();

// In-out form of a power curve: the in curve on the first half, its mirror on the second.
float inOutPower(float t, float p) {
  // The halves meet at 0.5. For p = 2, t = 0.25 gives 2 * 0.0625 = 0.125 and t = 0.75 gives 1 -
  // 0.25 / 2 = 0.875, its mirror.
  return t < 0.5f ? std::pow(2.f, p - 1.f) * std::pow(t, p) : 1.f - std::pow(-2.f * t + 2.f, p) / 2.f;
}

// Four parabolas of the same steepness, joined where they touch 1. Since n is d squared, the first
// reaches n * (1 / d)^2 = 1 at t = 1 / d, about 0.364.
float outBounce(float t) {
  constexpr float n = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1.f / d) return n * t * t;
  if (t < 2.f / d) {
    // Centres t on the second arc, whose lowest point is 0.75 at t = 1.5 / d. Its edges lie 0.5 /
    // d away and add 0.25, so it meets its neighbours at 1.
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

}  // namespace

float evaluate(Ease ease, float t) {
  if (!(t > 0.f)) return 0.f;  // also catches NaN
  // The exact end matters for curves that only come near it: the OutExpo formula gives 1 - 2^-10,
  // about 0.999, at t = 1.
  if (t >= 1.f) return 1.f;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return 1.f - std::cos(t * kPi / 2.f);
    case Ease::OutSine:
      return std::sin(t * kPi / 2.f);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1.f) / 2.f;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return 1.f - (1.f - t) * (1.f - t);
    case Ease::InOutQuad:
      return inOutPower(t, 2.f);
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic:
      return 1.f - std::pow(1.f - t, 3.f);
    case Ease::InOutCubic:
      return inOutPower(t, 3.f);
    case Ease::InQuart:
      return std::pow(t, 4.f);
    case Ease::OutQuart:
      return 1.f - std::pow(1.f - t, 4.f);
    case Ease::InOutQuart:
      return inOutPower(t, 4.f);
    case Ease::InQuint:
      return std::pow(t, 5.f);
    case Ease::OutQuint:
      return 1.f - std::pow(1.f - t, 5.f);
    case Ease::InOutQuint:
      return inOutPower(t, 5.f);
    case Ease::InExpo:
      return std::pow(2.f, 10.f * t - 10.f);
    case Ease::OutExpo:
      return 1.f - std::pow(2.f, -10.f * t);
    case Ease::InOutExpo:
      return t < 0.5f ? std::pow(2.f, 20.f * t - 10.f) / 2.f : (2.f - std::pow(2.f, -20.f * t + 10.f)) / 2.f;
    case Ease::InCirc:
      return 1.f - std::sqrt(1.f - t * t);
    case Ease::OutCirc:
      return std::sqrt(1.f - (t - 1.f) * (t - 1.f));
    case Ease::InOutCirc:
      return t < 0.5f ? (1.f - std::sqrt(1.f - 4.f * t * t)) / 2.f
                      : (std::sqrt(1.f - std::pow(-2.f * t + 2.f, 2.f)) + 1.f) / 2.f;
    case Ease::InElastic: {
      constexpr float c = 2.f * kPi / 3.f;
      // The phase 10.75 puts the sine at -1 when t = 1, so the swing ends on 1; one swing lasts
      // 0.3 of the tween.
      return -std::pow(2.f, 10.f * t - 10.f) * std::sin((10.f * t - 10.75f) * c);
    }
    case Ease::OutElastic: {
      constexpr float c = 2.f * kPi / 3.f;
      return std::pow(2.f, -10.f * t) * std::sin((10.f * t - 0.75f) * c) + 1.f;
    }
    case Ease::InOutElastic: {
      constexpr float c = 2.f * kPi / 4.5f;
      return t < 0.5f ? -(std::pow(2.f, 20.f * t - 10.f) * std::sin((20.f * t - 11.125f) * c)) / 2.f
                      : std::pow(2.f, -20.f * t + 10.f) * std::sin((20.f * t - 11.125f) * c) / 2.f + 1.f;
    }
    case Ease::InBack:
      // Negative while t is below kBack / (kBack + 1), about 0.63: the curve first pulls back,
      // then runs to 1.
      return (kBack + 1.f) * t * t * t - kBack * t * t;
    case Ease::OutBack: {
      const float u = t - 1.f;
      return 1.f + (kBack + 1.f) * u * u * u + kBack * u * u;
    }
    case Ease::InOutBack: {
      const float c = kBackInOut;
      return t < 0.5f ? (4.f * t * t * ((c + 1.f) * 2.f * t - c)) / 2.f
                      : (std::pow(2.f * t - 2.f, 2.f) * ((c + 1.f) * (2.f * t - 2.f) + c) + 2.f) / 2.f;
    }
    case Ease::InBounce:
      return 1.f - outBounce(1.f - t);
    case Ease::OutBounce:
      return outBounce(t);
    case Ease::InOutBounce:
      return t < 0.5f ? (1.f - outBounce(1.f - 2.f * t)) / 2.f : (1.f + outBounce(2.f * t - 1.f)) / 2.f;
  }
  // Reached only by a value outside the enum, which then runs linearly; easeName() names such a
  // value Linear too.
  return t;
}

std::span<const Ease> allEases() { return kAll; }

std::string_view easeName(Ease ease) {
  for (const auto& e : kEntries)
    if (e.ease == ease) return e.name;
  return "Linear";
}

std::optional<Ease> parseEase(std::string_view name) {
  for (const auto& e : kEntries)
    if (e.name == name) return e.ease;
  return std::nullopt;
}

Ease easeFromName(std::string_view name, Ease fallback) {
  if (auto e = parseEase(name)) return *e;
  log(LogLevel::Warning, fmt::format("unknown ease \"{}\"; using {}", name, easeName(fallback)));
  return fallback;
}

}  // namespace tween
