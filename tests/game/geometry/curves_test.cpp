// Line, single curve and spline components: evaluation, control point modes, length tables.
#include "game/geometry/curves.h"

#include "expect_near.h"
#include "game/geometry/bezier.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"

#include <gtest/gtest.h>

namespace {

using geometry::Bezier;
using geometry::BezierControlPointMode;
using geometry::BezierSpline;
using math::Vec3;

using geometry_test::expectNear;

// Exercises the curve components: picking the curve for a parameter, keeping joints smooth, and
// measuring length. The fixture's spline starts with one curve from (0, 0, 0) to (3, 0, 0), which
// several tests rely on without setting points. Length work goes in stages: the length is measured
// first, then the distance tables are built, and a table built from an old length keeps its old
// size. Bad input is expected to leave usable values and a log message, not an exception.
class SplineTest : public testing::Test {
 protected:
  SplineTest() : object(scene.create("Spline")), spline(object.addComponent<BezierSpline>()) {}

  // A two-curve spline along the x axis whose joint is point 3.
  void makeTwoCurves() {
    // Two curves share their joint, so there are 3 * 2 + 1 = 7 points, with one mode for the joint
    // and one for either end.
    ASSERT_TRUE(
        spline.setPoints({{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}, {4, -1, 0}, {5, -1, 0}, {6, 0, 0}},
                         {BezierControlPointMode::Free, BezierControlPointMode::Free, BezierControlPointMode::Free}));
  }

  // The order of these members matters: the scene makes the object and the object makes the
  // spline, and members are initialized as declared.
  engine::Scene scene;
  engine::SceneObject& object;
  BezierSpline& spline;
};

TEST_F(SplineTest, ChoosesTheCurveForAParameter) {
  makeTwoCurves();
  EXPECT_EQ(spline.curveCount(), 2);
  expectNear(spline.getLocalPoint(1.f), {6, 0, 0});
  // Parameters outside 0 to 1 are held at the ends.
  expectNear(spline.getLocalPoint(7.f), {6, 0, 0});
  expectNear(spline.getLocalPoint(-3.f), {0, 0, 0});
  // Scaled by two curves, 0.5 becomes 1.0, the start of the second curve; 0.75 becomes 1.5, the
  // middle of it.
  expectNear(spline.getLocalPoint(0.5f), {3, 0, 0});
  expectNear(spline.getLocalPoint(0.75f),
             Bezier::getPoint(Vec3(3, 0, 0), Vec3(4, -1, 0), Vec3(5, -1, 0), Vec3(6, 0, 0), 0.5f));
}

TEST_F(SplineTest, WorldPointsAndTangentsFollowTheObject) {
  object.setLocalPosition({10, 0, 0});
  object.setLocalScale({2, 2, 2});
  // The local end (3, 0, 0) is scaled by 2 and moved by 10: 3 * 2 + 10 = 16.
  expectNear(spline.getGlobalPoint(1.f), {16, 0, 0});
  // The tangent is a direction: scaled, not moved.
  expectNear(spline.getTangent(0.f), {6, 6, 0});
  const Vec3 n = spline.getNormal({1, 0, 0});
  expectNear(n, {0, 1, 0});
  expectNear(spline.getBinormal({1, 0, 0}, n), glm::cross(n, Vec3(1, 0, 0)));
  // A vertical tangent has no single upright normal, so the result need only be finite and
  // perpendicular. The dot product covers y as well, since a nan fails the comparison.
  const Vec3 straightUp = spline.getNormal({0, 1, 0});
  EXPECT_TRUE(std::isfinite(straightUp.x) && std::isfinite(straightUp.z));
  EXPECT_NEAR(glm::dot(straightUp, Vec3(0, 1, 0)), 0.f, 1e-5f);
}

TEST_F(SplineTest, EnforcesAlignedAndMirroredJoints) {
  makeTwoCurves();
  spline.setControlPointMode(2, BezierControlPointMode::Mirrored);  // point 2 fixed, 4 enforced
  // Mirroring (2, 1, 0) through the joint (3, 0, 0) gives the place where point 4 already is.
  expectNear(spline.getControlPoint(4), {4, -1, 0});
  spline.setControlPoint(2, {2, 2, 0});
  // The mirror image is twice the joint minus point 2: (6 - 2, 0 - 2) = (4, -2).
  expectNear(spline.getControlPoint(4), {4, -2, 0});
  spline.setControlPointMode(4, BezierControlPointMode::Aligned);  // point 4 fixed, 2 enforced
  spline.setControlPoint(4, {5, 0, 0});                            // 2 keeps its distance (sqrt 5), along 3 - 4
  // Aligned takes over only the direction. Point 2 was at (2, 2, 0), sqrt(1 + 4) from the joint,
  // and swings onto the x axis at about 0.76.
  expectNear(spline.getControlPoint(2), {3.f - std::sqrt(5.f), 0, 0});
  // Moving a joint carries its neighbours along.
  spline.setControlPoint(3, {3, 1, 0});
  // The joint rose by 1, and both neighbours rise by the same amount, so the alignment survives
  // the move.
  expectNear(spline.getControlPoint(4), {5, 1, 0});
  expectNear(spline.getControlPoint(2), {3.f - std::sqrt(5.f), 1, 0});
}

TEST_F(SplineTest, OneCurveIsNeverEnforced) {
  const std::vector<Vec3> before{{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    // A single curve has no joint with handles on both sides, so even the strictest mode must
    // leave the points alone.
    spline.setControlPointMode(i, BezierControlPointMode::Mirrored);
    spline.enforceMode(i);
  }
  for (int i = 0; i < 4; ++i) expectNear(spline.getControlPoint(i), before[i]);
}

TEST_F(SplineTest, AddAndRemoveCurves) {
  spline.addCurve();
  // A further curve adds three points, because it starts at the old end.
  EXPECT_EQ(spline.controlPointCount(), 7);
  EXPECT_EQ(spline.modes().size(), 3u);
  expectNear(spline.getControlPoint(6), {6, 0, 0});
  spline.removeCurve();
  EXPECT_EQ(spline.controlPointCount(), 4);
  spline.removeCurve();  // the last curve stays
  EXPECT_EQ(spline.controlPointCount(), 4);
  EXPECT_EQ(spline.curveCount(), 1);
}

TEST_F(SplineTest, LengthTablesAndDistanceLookup) {
  // A straight spline along x of length 3 with even parameter spacing.
  ASSERT_TRUE(spline.setPoints({{0, 0, 5}, {1, 0, -5}, {2, 0, 5}, {3, 0, 0}},
                               {BezierControlPointMode::Free, BezierControlPointMode::Free}));
  // Measured before the vertex path is built, since the evenly spaced table takes its size from
  // this length.
  spline.calculateSplineLength(spline.stepsPerCurve);
  EXPECT_NEAR(spline.splineLength(), 3.f, 1e-4f);  // z is ignored
  spline.calculateVertexPath();
  // Ten steps and the zero at the start.
  ASSERT_EQ(spline.distances().size(), 11u);
  EXPECT_NEAR(spline.distances().back(), 3.f, 1e-4f);
  // With evenly spaced x values, x is 3t, so half the distance is half the parameter.
  EXPECT_NEAR(spline.getTForDistance(1.5f), 0.5f, 1e-4f);
  EXPECT_NEAR(spline.getTForDistance(0.f), 0.f, 1e-6f);
  // Past the end the answer is exactly 1, hence no tolerance.
  EXPECT_EQ(spline.getTForDistance(10.f), 1.f);
  // 3 / 0.1 samples plus the start (rounding of the measured length may cost one).
  const auto& q = spline.quantizedDistances();
  ASSERT_GE(q.size(), 30u);
  ASSERT_LE(q.size(), 31u);
  // Entry 10 stands for 10 * 0.1 = 1 unit along the curve.
  EXPECT_NEAR(q[10], 1.f, 1e-3f);
  EXPECT_NEAR(q.back(), 0.1f * static_cast<float>(q.size() - 1), 1e-3f);
}

TEST_F(SplineTest, QuantizeUsesTheLastMeasuredLength) {
  spline.reset();
  const std::size_t before = spline.quantizedDistances().size();
  // Makes the curve roughly ten times as long while the stored length stays as it was.
  spline.setControlPoint(3, {30, 0, 0});
  spline.calculateVertexPath();
  EXPECT_EQ(spline.quantizedDistances().size(), before);  // length not measured again
  spline.calculateSplineLength(spline.stepsPerCurve);
  // Must follow the measuring above; only then does the table grow with the curve.
  spline.quantize();
  EXPECT_GT(spline.quantizedDistances().size(), before * 5);
}

TEST_F(SplineTest, EqualConsecutiveDistancesGiveAFiniteParameter) {
  // Every sample at the same place: all table steps have zero length.
  ASSERT_TRUE(spline.setPoints({{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}},
                               {BezierControlPointMode::Free, BezierControlPointMode::Free}));
  spline.calculateDistancesLookup();
  // The table entries around this distance are equal, so interpolating between them without a
  // guard would divide zero by zero.
  const float t = spline.getTForDistance(0.f);
  EXPECT_TRUE(std::isfinite(t));
  EXPECT_GE(t, 0.f);
  EXPECT_LE(t, 1.f);
}

TEST_F(SplineTest, ZeroSpacingAndBadPointListsAreRefused) {
  std::vector<std::string> errors;
  const auto id = engine::Log::addListener([&](engine::LogLevel level, std::string_view m) {
    // Quieter messages are ignored, so the count at the end covers only the refused calls.
    if (level >= engine::LogLevel::Warning) errors.emplace_back(m);
  });
  spline.reset();
  spline.vertexPathMinDistance = 0.f;
  spline.quantize();
  // With no spacing to step by, the table holds just the start instead of growing without end.
  EXPECT_EQ(spline.quantizedDistances(), std::vector<float>{0.f});
  EXPECT_FALSE(spline.setPoints({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {BezierControlPointMode::Free}));
  // The refused list had three points, so a count of four shows that the old ones were kept.
  EXPECT_EQ(spline.controlPointCount(), 4);
  // An index past the end gives the zero vector.
  expectNear(spline.getControlPoint(99), {0, 0, 0});
  // The listener writes to a local vector, so it has to go before that vector does.
  engine::Log::removeListener(id);
  // One message for the zero spacing, one for the short list and one for the bad index.
  EXPECT_EQ(errors.size(), 3u);
}

TEST(BezierCurve, WorldPointTangentResetAndShortPointLists) {
  engine::Scene scene;
  engine::SceneObject& object = scene.create("Curve");
  // The offset must show in points but not in tangents, which are directions.
  object.setLocalPosition({0, 0, 5});
  auto& curve = object.addComponent<geometry::BezierCurve>();
  expectNear(curve.getPoint(0.f), {0, 0, 5});
  expectNear(curve.getPoint(1.f), {3, 0, 5});
  expectNear(curve.getTangent(0.f), {3, 3, 0});
  curve.points = {{1, 2, 3}};  // fewer than four points: no crash, the point stands alone
  // The lone point (1, 2, 3) plus the object's offset of 5 on z, whatever the parameter.
  expectNear(curve.getPoint(0.5f), {1, 2, 8});
  expectNear(curve.getTangent(0.5f), {0, 0, 0});
  curve.points.clear();
  // With no points left, the answer is the object's own position.
  expectNear(curve.getPoint(0.5f), {0, 0, 5});
  curve.reset();
  EXPECT_EQ(curve.points.size(), 4u);
  expectNear(curve.getPoint(1.f), {3, 0, 5});

  auto& line = object.addComponent<geometry::Line>();
  line.p0 = {5, 5, 5};
  line.reset();
  expectNear(line.p0, {0, 0, 0});
  expectNear(line.p1, {1, 1, 0});
}

}  // namespace
