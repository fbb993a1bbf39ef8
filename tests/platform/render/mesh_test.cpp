// The rounded cube, as made and as a renderer cuts it in equal steps: closed (every edge
// between exactly two triangles, wound alike), every vertex on the rounded shell with its
// exact outward normal, fronts wound as the renderer culls, and within the triangle budget of
// a block body; the shape it was made as stays with it until its geometry is replaced.
#include "platform/render/mesh.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

namespace {

TEST(RoundedCube, IsClosedAndRoundWithItsFrontsOutside) {
  struct Case {
    const char* what;
    math::Vec3 size;
    float radius;
    int segments;              // RoundedCube's, or with `equalSteps` the steps across an edge
    std::size_t maxTriangles;  // 0: no budget
    bool equalSteps = false;
  };
  const Case cases[] = {
      {"a block body", {1, 1, 1}, 0.2f, 2, 240},
      {"a tray slot: as thin as its rounding, no flat sides", {0.94f, 0.94f, 0.24f}, 0.12f, 3, 0},
      {"uneven sides, one step", {2, 1, 0.5f}, 0.1f, 1, 0},
      {"a sphere: the radius is half of every side", {1, 1, 1}, 0.5f, 4, 0},
      {"no rounding", {1, 2, 3}, 0.f, 2, 0},
      {"a block body in two equal steps", {1, 1, 1}, 0.15f, 2, 92, true},
      {"a block body in three equal steps (odd: no vertex on the diagonal)", {1, 1, 1}, 0.15f, 3, 156, true},
      {"a chamfer: one step", {2, 1, 0.5f}, 0.1f, 1, 44, true},
      {"a slot in five equal steps", {0.94f, 0.94f, 0.24f}, 0.12f, 5, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto mesh = c.equalSteps ? engine::Mesh::RoundedCubeInSteps({c.size, c.radius}, c.segments)
                                   : engine::Mesh::RoundedCube(c.size, c.radius, c.segments);
    ASSERT_TRUE(mesh->roundedBox());
    EXPECT_LT(glm::length(mesh->roundedBox()->size - c.size), 1e-5f);
    EXPECT_FLOAT_EQ(mesh->roundedBox()->radius, c.radius);
    const auto& v = mesh->vertices();
    const auto& idx = mesh->indices();
    ASSERT_FALSE(idx.empty());
    if (c.maxTriangles) {
      EXPECT_LE(idx.size() / 3, c.maxTriangles);
    }
    const math::Vec3 half = c.size * 0.5f, inner = half - math::Vec3(c.radius);
    EXPECT_LT(glm::length(mesh->boundsMin() + half), 1e-5f);
    EXPECT_LT(glm::length(mesh->boundsMax() - half), 1e-5f);
    for (const engine::Vertex& p : v) {
      EXPECT_NEAR(glm::length(p.normal), 1.f, 1e-5f);
      // On the shell: the radius away from the inner box, along the normal.
      const math::Vec3 core = glm::clamp(p.position, -inner, inner);
      EXPECT_LT(glm::length(core + p.normal * c.radius - p.position), 1e-5f);
    }
    // Each directed edge once, and its reverse once (by place: sides that meet at a sharp
    // edge have a vertex each): no cracks, no seam wound the other way.
    using Point = std::array<long, 3>;
    const auto at = [&](std::uint32_t i) {
      const math::Vec3 q = v[i].position * 1e4f;
      return Point{std::lround(q.x), std::lround(q.y), std::lround(q.z)};
    };
    std::map<std::pair<Point, Point>, int> edges;
    int inward = 0;
    for (std::size_t t = 0; t < idx.size(); t += 3) {
      const std::uint32_t a = idx[t], b = idx[t + 1], d = idx[t + 2];
      for (auto e : {std::pair{at(a), at(b)}, std::pair{at(b), at(d)}, std::pair{at(d), at(a)}}) ++edges[e];
      // Fronts wind clockwise seen from outside: (b - a) x (c - a) points outwards.
      const math::Vec3 face = glm::cross(v[b].position - v[a].position, v[d].position - v[a].position);
      if (glm::dot(face, v[a].normal + v[b].normal + v[d].normal) <= 0.f) ++inward;
    }
    EXPECT_EQ(inward, 0);
    int open = 0;
    for (const auto& [e, n] : edges) {
      const auto back = edges.find({e.second, e.first});
      if (n != 1 || back == edges.end() || back->second != 1) ++open;
    }
    EXPECT_EQ(open, 0);
  }
  // New geometry is no longer the box it was made as.
  auto mesh = engine::Mesh::RoundedCube();
  ASSERT_TRUE(mesh->setGeometry(engine::Mesh::Quad()->vertices(), engine::Mesh::Quad()->indices()));
  EXPECT_FALSE(mesh->roundedBox());
  EXPECT_FALSE(engine::Mesh::Box()->roundedBox());
}

// The steps a renderer cuts a rounded edge in: every chord within the tolerance of the curve,
// and one step fewer would not be.
TEST(RoundedCube, StepsForADrawnRadiusAreTheFewestWithinTheTolerance) {
  const auto sag = [](float radius, int steps) { return radius * (1.f - std::cos(0.7853982f / steps)); };
  for (const float radius : {0.6f, 2.f, 6.5f, 9.f, 13.f, 40.f, 300.f}) {
    for (const float tolerance : {0.25f, 0.5f, 1.f}) {
      SCOPED_TRACE(testing::Message() << "radius " << radius << ", tolerance " << tolerance);
      const int steps = engine::Mesh::RoundedStepsFor(radius, tolerance);
      EXPECT_LE(sag(radius, steps), tolerance * 1.001f);
      if (steps > 1) {
        EXPECT_GT(sag(radius, steps - 1), tolerance);
      }
    }
  }
  EXPECT_EQ(engine::Mesh::RoundedStepsFor(0.f, 0.5f), 1) << "no radius: a box";
  EXPECT_EQ(engine::Mesh::RoundedStepsFor(0.4f, 0.5f), 1) << "a radius under the tolerance: one chord";
  EXPECT_EQ(engine::Mesh::RoundedStepsFor(1e6f, 0.5f), 32) << "at most 32 steps";
  EXPECT_EQ(engine::Mesh::RoundedStepsFor(9.f, 0.f), 32) << "no tolerance: the finest";
}

}  // namespace
