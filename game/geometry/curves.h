#pragma once
// Curve components a scene may carry: a line, a single cubic curve and a spline of joined
// cubic curves with length tables. Points are in the component's local space; lengths of
// the spline are measured in the x-y plane (z is ignored).
#include "platform/engine/behaviour.h"
#include "platform/math/math.h"

#include <vector>

namespace geometry {

enum class BezierControlPointMode { Free = 0, Aligned = 1, Mirrored = 2 };

class Line : public engine::Behaviour {
 public:
  math::Vec3 p0{0.f, 0.f, 0.f};
  math::Vec3 p1{1.f, 1.f, 0.f};

  void reset();
};

class BezierCurve : public engine::Behaviour {
 public:
  // The first four are the control points. With fewer, the last one given stands in for the
  // missing ones (none: the local origin).
  std::vector<math::Vec3> points{{0.f, 0.f, 0.f}, {1.f, 1.f, 0.f}, {2.f, 1.f, 0.f}, {3.f, 0.f, 0.f}};
  int lineSteps = 10;  // kept for scenes that carry it; nothing at run time reads it

  math::Vec3 getPoint(float t) const;    // world space
  math::Vec3 getTangent(float t) const;  // world direction (includes rotation and scale)
  void reset();
};

class BezierSpline : public engine::Behaviour {
 public:
  BezierSpline();

  int stepsPerCurve = 10;              // samples per curve for the length tables
  float vertexPathMinDistance = 0.1f;  // spacing of the quantised table

  int curveCount() const { return (static_cast<int>(points_.size()) - 1) / 3; }
  int controlPointCount() const { return static_cast<int>(points_.size()); }
  // Out-of-range indexes are logged; the getters then give the origin and Free.
  math::Vec3 getControlPoint(int index) const;
  void setControlPoint(int index, const math::Vec3& point);
  BezierControlPointMode getControlPointMode(int index) const;
  void setControlPointMode(int index, BezierControlPointMode mode);
  void enforceMode(int index);

  // t in [0, 1] over the whole spline; outside it evaluates the ends. A spline with fewer
  // than four points has no curve: its first point (or the origin) stands for it.
  math::Vec3 getLocalPoint(float t) const;
  math::Vec3 getGlobalPoint(float t) const;
  math::Vec3 getTangent(float t) const;
  math::Vec3 getNormal(const math::Vec3& tangent) const;
  math::Vec3 getBinormal(const math::Vec3& tangent, const math::Vec3& normal) const;

  void addCurve();
  // Refused (logged) when only one curve is left.
  void removeCurve();
  void reset();

  float splineLength() const { return splineLength_; }
  void calculateSplineLength(int stepsPerCurve);
  void calculateVertexPath();
  void calculateDistancesLookup();
  // Uses the length from the last calculateSplineLength: measure again after editing.
  void quantize();
  const std::vector<float>& quantizedDistances() const { return quantizedDistances_; }
  const std::vector<float>& distances() const { return distances_; }
  float getTForDistance(float distance) const;

  const std::vector<BezierControlPointMode>& modes() const { return modes_; }
  // Replaces points and modes as stored in a scene. Refused (logged, false) unless there
  // are 3 x curves + 1 points (at least four) and one mode per joint.
  bool setPoints(std::vector<math::Vec3> points, std::vector<BezierControlPointMode> modes);

  // The longest quantised table built; a longer one is cut here, with a warning.
  static constexpr int kMaxQuantizedSamples = 100000;

 private:
  bool validPoint(int index, const char* what) const;

  std::vector<BezierControlPointMode> modes_;
  std::vector<math::Vec3> points_;
  float splineLength_ = 0.f;
  std::vector<float> distances_;
  std::vector<float> quantizedDistances_;
};

}  // namespace geometry
