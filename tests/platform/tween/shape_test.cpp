// Paths and punches: tweens whose value follows a shape rather than a straight line.
#include "platform/tween/tween.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using tween::Ease;

// Every path test here drives the one member pos, so the value a path reads as its start and the
// value it writes are the same variable.
class ShapeTest : public tween_test::Fixture {
 protected:
  math::Vec3 pos{0.f, 0.f, 0.f};
  // The getter and setter capture this, so the fixture must outlive the tween. Linear ease makes
  // the share of time passed equal the share of the path covered.
  tween::Tween pathOf(std::vector<math::Vec3> points, float duration, tween::PathType type) {
    return mgr.path([this] { return pos; }, [this](const math::Vec3& p) { pos = p; }, std::move(points), duration, type)
        .setEase(Ease::Linear);
  }
};

void expectNear(const math::Vec3& a, const math::Vec3& b, float eps, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, eps) << what;
  EXPECT_NEAR(a.y, b.y, eps) << what;
  EXPECT_NEAR(a.z, b.z, eps) << what;
}

TEST_F(ShapeTest, LinearPathMovesAtAnEvenSpeedThroughItsWaypoints) {
  pos = {0.f, 0.f, 5.f};
  pathOf({{1.f, 0.f, 5.f}, {1.f, 3.f, 5.f}}, 2.f, tween::PathType::Linear);  // legs of 1 and 3
  struct Row {
    float t;
    math::Vec3 expected;
  };
  // The path is 4 units long and takes 2 s, so it covers 2 units per second. At 0.25 s that is 0.5
  // along the first leg. At 1 s it is 2 units: the whole first leg plus 1 of the 3 on the second.
  const Row rows[] = {
      {0.25f, {0.5f, 0.f, 5.f}}, {0.5f, {1.f, 0.f, 5.f}}, {1.f, {1.f, 1.f, 5.f}}, {2.f, {1.f, 3.f, 5.f}}};
  float now = 0.f;
  for (const Row& r : rows) {
    // Row times are absolute and step takes a delta, so the rows must stay in ascending order.
    step(r.t - now);
    now = r.t;
    expectNear(pos, r.expected, 1e-5f, "t=" + std::to_string(r.t));
  }
}

TEST_F(ShapeTest, CatmullRomPathIsSmoothAndPassesThroughItsWaypoints) {
  const math::Vec3 corner{1.f, 0.f, 0.f}, end{1.f, 1.f, 0.f};
  pathOf({corner, end}, 1.f, tween::PathType::CatmullRom);
  float nearestToCorner = 10.f, widest = 0.f;
  for (int i = 0; i < 200; ++i) {
    step(1.f / 200.f);
    nearestToCorner = std::min(nearestToCorner, glm::length(pos - corner));
    widest = std::max(widest, pos.x);
  }
  // Two hundred float steps of 1/200 may add up to slightly less than 1 s. The extra step makes
  // sure the path has ended before the end point is checked.
  step(0.1f);
  EXPECT_LT(nearestToCorner, 0.02f);
  EXPECT_GT(widest, 1.02f) << "the curve rounds the corner instead of turning on the spot";
  expectNear(pos, end, 1e-5f, "end");
}

TEST_F(ShapeTest, PathStartsFromTheValueAtItsStart) {
  auto t = pathOf({{2.f, 0.f, 0.f}}, 1.f, tween::PathType::Linear).setDelay(0.5f);
  // Changed during the delay: the path must run from 1 to 2, not from the 0 it held at creation.
  pos = {1.f, 0.f, 0.f};
  // This step uses up the delay exactly and the next covers half the path, giving 1 + 0.5 * (2 -
  // 1) = 1.5.
  step(0.5f);
  step(0.5f);
  expectNear(pos, {1.5f, 0.f, 0.f}, 1e-5f, "halfway from where it was");
  EXPECT_TRUE(t.isActive());
}

// Linear ease, 1 s, vibrato 4: swings peak every 0.2 s with strengths 1, 0.75, 0.5, 0.25,
// alternating in direction; the back-swings are scaled by the elasticity.
TEST_F(ShapeTest, PunchSwingsAroundTheStartAndSettlesThere) {
  struct Row {
    float elasticity;
    float peaks[4];
  };
  // Back-swings are the odd entries: with elasticity 0.5 they are 0.75 * 0.5 = 0.375 and 0.25 *
  // 0.5 = 0.125. Forward swings do not change with elasticity.
  const Row rows[] = {
      {1.f, {1.f, -0.75f, 0.5f, -0.25f}}, {0.5f, {1.f, -0.375f, 0.5f, -0.125f}}, {0.f, {1.f, 0.f, 0.5f, 0.f}}};
  for (const Row& r : rows) {
    tween::Manager m;
    float v = 2.f, lowest = 2.f;
    m.punch<float>([&] { return v; },
                   [&](const float& n) {
                     v = n;
                     lowest = std::min(lowest, n);
                   },
                   1.f, 1.f, 4, r.elasticity)
        .setEase(Ease::Linear);
    for (int k = 0; k < 4; ++k) {
      m.update(0.2f, 0.2f);
      EXPECT_NEAR(v, 2.f + r.peaks[k], 1e-4f) << "peak " << k << " elasticity " << r.elasticity;
    }
    m.update(0.2f, 0.2f);
    EXPECT_FLOAT_EQ(v, 2.f) << "ends where it started";
    // The second peak is the deepest back-swing, and an update lands right on it. With elasticity
    // 0 it is 0, so the value must never drop below 2.
    EXPECT_NEAR(lowest, 2.f + std::min(r.peaks[1], 0.f), 1e-4f);
  }
}

TEST_F(ShapeTest, VectorPunchScalesEveryAxis) {
  math::Vec3 scale{1.f, 1.f, 1.f};
  std::vector<math::Vec3> seen;
  auto t = mgr.punch<math::Vec3>([&] { return scale; },
                                 [&](const math::Vec3& s) {
                                   scale = s;
                                   seen.push_back(s);
                                 },
                                 {0.25f, 0.25f, 0.f}, 0.3f, 15, 1.f)
               .setEase(Ease::InBounce);
  // Seven steps make 0.35 s, past the 0.3 s duration, so rounding cannot leave the tween just
  // short of its end.
  step(0.05f, 7);
  EXPECT_FALSE(t.isActive());
  expectNear(scale, {1.f, 1.f, 1.f}, 1e-6f, "settled");
  // Without this check the loop below would also pass for a punch that never moved or never called
  // its setter.
  const bool moved = std::any_of(seen.begin(), seen.end(), [](const math::Vec3& s) { return s.x != 1.f; });
  EXPECT_TRUE(moved);
  // x and y have equal strengths and must stay equal in every written value, while z has strength
  // 0 and must stay at 1.
  for (const auto& s : seen) {
    EXPECT_FLOAT_EQ(s.x, s.y);
    EXPECT_FLOAT_EQ(s.z, 1.f);
  }
}

}  // namespace
