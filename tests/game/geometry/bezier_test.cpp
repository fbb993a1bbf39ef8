// Bezier formulas, the attack-decay ease and the curve tweens.
#include "game/geometry/bezier.h"

#include "expect_near.h"
#include "game/geometry/bezier_tween.h"
#include "game/geometry/ease_attack_decay.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using geometry::Bezier;
using math::Vec2;
using math::Vec3;

// Holds the Bezier formulas to values worked out by hand, then checks the ease and the tweens. The
// same quadratic and cubic control points serve both the formula and the tween tests, so a moved
// object can be compared with the curve point at the same parameter. Tweens run on a manager that
// the test steps itself, so no real time passes. Comparisons here are ten times stricter than the
// shared helper's default.
void expectBezierNear(const Vec3& a, const Vec3& b) { geometry_test::expectNear(a, b, 1e-5f); }

// Both curves leave the xy plane, so a dropped z coordinate shows up in the results.
const Vec3 q0{0, 0, 0}, q1{1, 2, 0}, q2{2, 0, 1};
const Vec3 c0{0, 0, 0}, c1{1, 3, 0}, c2{3, 3, 2}, c3{4, 0, 0};

TEST(Bezier, ValuesAtKnownParameters) {
  // The weights at one half are 1/4, 1/2 and 1/4: x = 0.5 + 0.5 = 1, y = 0.5 * 2 = 1 and z = 0.25.
  expectBezierNear(Bezier::getPoint(q0, q1, q2, 0.5f), {1.f, 1.f, 0.25f});
  expectBezierNear(Bezier::getTangent(q0, q1, q2, 0.5f), {2.f, 0.f, 1.f});
  // The weights are 1/8, 3/8, 3/8 and 1/8, so y = 3 * 3/8 + 3 * 3/8 = 2.25.
  expectBezierNear(Bezier::getPoint(c0, c1, c2, c3, 0.5f), {2.f, 2.25f, 0.75f});
  // At its ends the cubic's tangent is three times the adjoining leg, here 3 * (1, 3, 0) = (3, 9,
  // 0).
  expectBezierNear(Bezier::getTangent(c0, c1, c2, c3, 0.f), 3.f * (c1 - c0));
  expectBezierNear(Bezier::getTangent(c0, c1, c2, c3, 1.f), 3.f * (c3 - c2));
}

TEST(Bezier, ClampingRules) {
  // Points clamp at both ends; the cubic tangent clamps; the quadratic tangent extrapolates.
  expectBezierNear(Bezier::getPoint(q0, q1, q2, 1.5f), q2);
  expectBezierNear(Bezier::getPoint(q0, q1, q2, -0.5f), q0);
  expectBezierNear(Bezier::getPoint(c0, c1, c2, c3, 1.5f), c3);
  expectBezierNear(Bezier::getPoint(c0, c1, c2, c3, -1.f), c0);
  expectBezierNear(Bezier::getTangent(c0, c1, c2, c3, 1.5f), Bezier::getTangent(c0, c1, c2, c3, 1.f));
  // Works out to -1 * (1, 2, 0) + 3 * (1, -2, 1) = (2, -8, 3). Clamped to 1 it would be (2, -4,
  // 2), which the last check rules out.
  const Vec3 extrapolated = 2.f * (1.f - 1.5f) * (q1 - q0) + 2.f * 1.5f * (q2 - q1);
  expectBezierNear(Bezier::getTangent(q0, q1, q2, 1.5f), extrapolated);
  EXPECT_NE(Bezier::getTangent(q0, q1, q2, 1.5f), Bezier::getTangent(q0, q1, q2, 1.f));
}

TEST(Bezier, TwoDAndScalarAgreeWithThreeD) {
  // Includes parameters below 0 and above 1, so the overloads must agree on clamping as well as on
  // the formula.
  for (float t : {-0.5f, 0.f, 0.3f, 0.8f, 1.f, 1.5f}) {
    const Vec3 p3 = Bezier::getPoint(c0, c1, c2, c3, t);
    const Vec2 p2 = Bezier::getPoint(Vec2(c0), Vec2(c1), Vec2(c2), Vec2(c3), t);
    EXPECT_FLOAT_EQ(p2.x, p3.x);
    EXPECT_FLOAT_EQ(p2.y, p3.y);
    EXPECT_FLOAT_EQ(Bezier::getPoint(c0.z, c1.z, c2.z, c3.z, t), p3.z);
    EXPECT_FLOAT_EQ(Bezier::getTangent(c0.y, c1.y, c2.y, c3.y, t), Bezier::getTangent(c0, c1, c2, c3, t).y);
    EXPECT_FLOAT_EQ(Bezier::getTangent(q0.y, q1.y, q2.y, t), Bezier::getTangent(q0, q1, q2, t).y);
    EXPECT_FLOAT_EQ(Bezier::getPoint(Vec2(q0), Vec2(q1), Vec2(q2), t).x, Bezier::getPoint(q0, q1, q2, t).x);
    EXPECT_FLOAT_EQ(Bezier::getTangent(Vec2(q0), Vec2(q1), Vec2(q2), t).x, Bezier::getTangent(q0, q1, q2, t).x);
  }
}

TEST(EaseAttackDecay, RejectsRatiosAboveOne) {
  try {
    // The ratios add up to 1.1, just past the limit.
    geometry::EaseFactory::easeAttackDecay(0.6f, 0.5f);
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Sum of attack and decay ratio must not be bigger than 1.");
  }
  // A sum of exactly 1 is allowed: attack and decay then meet with nothing between them.
  EXPECT_NO_THROW(geometry::EaseFactory::easeAttackDecay(0.5f, 0.5f));
}

TEST(EaseAttackDecay, ContinuousMonotoneAndFlatAtTheEnds) {
  struct Case {
    float attack, decay;
  };
  // Covers both phases with a middle, no middle, no attack, no decay and neither. A zero ratio is
  // where dividing by the phase length would give a value that is not finite.
  for (const Case c : {Case{0.2f, 0.3f}, Case{0.5f, 0.5f}, Case{0.f, 0.4f}, Case{0.3f, 0.f}, Case{0.f, 0.f}}) {
    SCOPED_TRACE(testing::Message() << c.attack << ", " << c.decay);
    const auto ease = geometry::EaseFactory::easeAttackDecay(c.attack, c.decay);
    // Not 1, so an ease that forgets to divide the time by the duration fails.
    const float duration = 2.f;
    EXPECT_NEAR(ease(0.f, duration), 0.f, 1e-6f);
    EXPECT_NEAR(ease(duration, duration), 1.f, 1e-6f);
    float previous = 0.f;
    for (int i = 1; i <= 1000; ++i) {
      const float v = ease(duration * i / 1000.f, duration);
      ASSERT_TRUE(std::isfinite(v));
      EXPECT_GE(v, previous - 1e-6f);
      // One step is a thousandth of the duration, so the limit allows a slope of 10: steep pieces
      // pass, a break between pieces does not.
      EXPECT_LT(v - previous, 0.01f) << "jump at step " << i;  // no jumps between pieces
      previous = v;
    }
    if (c.attack > 0.f) {
      // The time is 0.0005 of the duration. A linear start would already reach about 5e-4, so
      // staying below 1e-4 shows that the curve sets off flat.
      EXPECT_LT(ease(0.001f, duration), 1e-4f);
    }
    if (c.decay > 0.f) {
      EXPECT_GT(ease(duration - 0.001f, duration), 1.f - 1e-4f);
    }
  }
}

TEST(BezierTweens, MoveAndTurnAlongTheCurve) {
  tween::Manager manager;
  engine::Scene scene;
  engine::SceneObject& parent = scene.create("Parent");
  // The offset separates local from world positions: mixing the two up would put x off by 10.
  parent.setLocalPosition({10.f, 0.f, 0.f});
  engine::SceneObject& local = scene.create("Local", &parent);
  engine::SceneObject& world = scene.create("World", &parent);
  engine::SceneObject& turning = scene.create("Turning");
  const math::Quat r0(1.f, 0.f, 0.f, 0.f);
  const math::Quat r1 = glm::angleAxis(glm::radians(90.f), Vec3(0.f, 1.f, 0.f));

  // With linear easing, half the duration is curve parameter 0.5, which makes the comparisons
  // below direct.
  geometry::BezierTweenExtensions::doLocalBezierMove(local, c0, c1, c2, c3, 1.f, manager).setEase(tween::Ease::Linear);
  geometry::BezierTweenShortcuts::doBezierMove(world, q0, q1, q2, 1.f, manager).setEase(tween::Ease::Linear);
  geometry::BezierTweenShortcuts::doBezierMoveRotation(turning, c0, c1, c2, c3, r0, r1, 1.f, manager)
      .setEase(tween::Ease::Linear);
  manager.update(0.5f, 0.5f);
  expectBezierNear(local.localPosition(), Bezier::getPoint(c0, c1, c2, c3, 0.5f));
  expectBezierNear(world.position(), Bezier::getPoint(q0, q1, q2, 0.5f));
  expectBezierNear(turning.position(), Bezier::getPoint(c0, c1, c2, c3, 0.5f));
  const math::Quat half = glm::angleAxis(glm::radians(45.f), Vec3(0.f, 1.f, 0.f));
  // A quaternion and its negative are the same rotation, so the absolute dot product is compared
  // with 1.
  EXPECT_NEAR(std::abs(glm::dot(turning.rotation(), half)), 1.f, 1e-5f);
  // Completes the duration, so the objects have to rest on the end of the curve and not just short
  // of it.
  manager.update(0.5f, 0.5f);
  expectBezierNear(world.position(), q2);
  EXPECT_NEAR(std::abs(glm::dot(turning.rotation(), r1)), 1.f, 1e-5f);
}

TEST(BezierTweens, StopsTouchingADestroyedObject) {
  tween::Manager manager;
  engine::Scene scene;
  engine::SceneObject* object = &scene.create("Block");
  geometry::BezierTweenExtensions::doBezierMove(*object, c0, c1, c2, c3, 1.f, manager);
  // The tween has not been stepped yet and is still registered, so the next update meets an object
  // that no longer exists.
  scene.destroyImmediate(object);
  manager.update(0.5f, 0.5f);  // must not touch freed memory (ASan)
  SUCCEED();
}

}  // namespace
