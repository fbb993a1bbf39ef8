// The rounded cube: closed (every edge between exactly two triangles, wound alike), every
// vertex on the rounded shell with its exact outward normal, fronts wound as the renderer
// culls, and within the triangle budget of a block body.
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
    int segments;
    std::size_t maxTriangles;  // 0: no budget
  };
  const Case cases[] = {
      {"a block body", {1, 1, 1}, 0.2f, 2, 240},
      {"a tray slot: as thin as its rounding, no flat sides", {0.94f, 0.94f, 0.24f}, 0.12f, 3, 0},
      {"uneven sides, one step", {2, 1, 0.5f}, 0.1f, 1, 0},
      {"a sphere: the radius is half of every side", {1, 1, 1}, 0.5f, 4, 0},
      {"no rounding", {1, 2, 3}, 0.f, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto mesh = engine::Mesh::RoundedCube(c.size, c.radius, c.segments);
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
}

}  // namespace
