/*
 * Compares the easing function with a table of expected values, then walks the full list of curves
 * to check what they share: start at 0, end at 1, time held to that range. The same list drives
 * the name checks, where a curve's name must parse back to the curve. An unknown name has three
 * outcomes: parseEase gives nothing, easeFromName warns and returns the caller's fallback, and the
 * manager returns its own default.
 */
#include "platform/tween/ease.h"

#include "support.h"

#include <gtest/gtest.h>

namespace {

using tween::Ease;

// Values worked out by hand from each curve's definition.
TEST(Ease, ValuesAtChosenTimes) {
  struct Case {
    Ease ease;
    float t;
    float expected;
  };
  // Several rows follow from others. InOutQuad at 0.25 is 2 * 0.25^2 = 0.125, and its mirror at
  // 0.75 is 1 - 0.125. InBounce at 0.5 is 1 - 0.765625 = 0.234375, and InOutBounce at 0.25 is half
  // of that.
  const Case cases[] = {
      {Ease::Linear, 0.3f, 0.3f},
      {Ease::InSine, 0.5f, 0.29289322f},      // 1 - cos(pi/4)
      {Ease::OutSine, 0.5f, 0.70710678f},     // sin(pi/4)
      {Ease::InOutSine, 0.25f, 0.14644661f},  // (1 - cos(pi/4)) / 2
      {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InOutQuad, 0.75f, 0.875f},
      {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InOutCubic, 0.25f, 0.0625f},
      {Ease::InQuart, 0.5f, 0.0625f},
      {Ease::OutQuart, 0.5f, 0.9375f},
      {Ease::InOutQuart, 0.25f, 0.03125f},
      {Ease::InQuint, 0.5f, 0.03125f},
      {Ease::OutQuint, 0.5f, 0.96875f},
      {Ease::InOutQuint, 0.75f, 0.984375f},
      {Ease::InExpo, 0.5f, 0.03125f},  // 2^-5
      {Ease::OutExpo, 0.5f, 0.96875f},
      {Ease::InOutExpo, 0.25f, 0.015625f},
      {Ease::InCirc, 0.5f, 0.13397460f},  // 1 - sqrt(3)/2
      {Ease::OutCirc, 0.5f, 0.86602540f},
      {Ease::InOutCirc, 0.25f, 0.06698730f},
      {Ease::InElastic, 0.9f, -0.25f},  // -2^-1 * sin(-7pi/6)
      {Ease::OutElastic, 0.1f, 1.25f},  // 2^-1 * sin(pi/6) + 1
      {Ease::InOutElastic, 0.5f, 0.5f},
      {Ease::InBack, 0.5f, -0.08769750f},  // overshoot 1.70158
      {Ease::OutBack, 0.5f, 1.08769750f},
      {Ease::InOutBack, 0.25f, -0.09968184f},  // overshoot 1.70158 * 1.525
      {Ease::InOutBack, 0.75f, 1.09968184f},
      {Ease::OutBounce, 0.2f, 0.3025f},    // first arc: 7.5625 t^2
      {Ease::OutBounce, 0.5f, 0.765625f},  // second arc
      {Ease::OutBounce, 0.9f, 0.988125f},  // third arc
      {Ease::InBounce, 0.5f, 0.234375f},
      {Ease::InOutBounce, 0.25f, 0.1171875f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(tween::evaluate(c.ease, c.t), c.expected, 1e-5f) << tween::easeName(c.ease) << " at " << c.t;
}

TEST(Ease, EveryCurveStartsAtZeroEndsAtOneAndClampsTime) {
  // Linear plus ten families in In, Out and InOut form: 1 + 10 * 3. A new curve has to raise this
  // number.
  ASSERT_EQ(tween::allEases().size(), 31u);
  for (Ease e : tween::allEases()) {
    // The plain InExpo formula gives 2^-10, about 0.001, at time 0, so hitting 0 needs the ends
    // handled apart from the formula.
    EXPECT_FLOAT_EQ(tween::evaluate(e, 0.f), 0.f) << tween::easeName(e);
    EXPECT_FLOAT_EQ(tween::evaluate(e, 1.f), 1.f) << tween::easeName(e);
    EXPECT_FLOAT_EQ(tween::evaluate(e, -2.f), 0.f) << tween::easeName(e);
    EXPECT_FLOAT_EQ(tween::evaluate(e, 3.f), 1.f) << tween::easeName(e);
  }
}

TEST(Ease, NamesRoundTripAndUnknownNamesFallBack) {
  for (Ease e : tween::allEases()) EXPECT_EQ(tween::parseEase(tween::easeName(e)), e);
  EXPECT_EQ(tween::easeName(Ease::InOutSine), "InOutSine");
  // The case of the letters counts, so outquad is not OutQuad.
  EXPECT_EQ(tween::parseEase("outquad"), std::nullopt);
  EXPECT_EQ(tween::parseEase(""), std::nullopt);

  tween_test::LogCapture logs;
  EXPECT_EQ(tween::easeFromName("OutBack", Ease::Linear), Ease::OutBack);
  EXPECT_TRUE(logs.warnings.empty());
  EXPECT_EQ(tween::easeFromName("Wobbly", Ease::InCubic), Ease::InCubic);
  ASSERT_EQ(logs.warnings.size(), 1u);
  EXPECT_NE(logs.warnings[0].find("Wobbly"), std::string::npos);

  tween::Manager mgr;
  mgr.setDefaultEase(Ease::OutExpo);
  EXPECT_EQ(mgr.easeByName("nope"), Ease::OutExpo);
  EXPECT_EQ(mgr.easeByName("InBounce"), Ease::InBounce);
}

}  // namespace
