#include "platform/render/mesh.h"

#include "platform/engine/log.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>

namespace engine {

namespace {

std::uint64_t nextMeshId() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1);
}

// One face of a box: its normal and the two axes spanning it, with (u x v) = normal so the
// winding is the same on every face.
struct Face {
  math::Vec3 normal, u, v;
};
constexpr Face kFaces[6] = {
    {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
};

}  // namespace

Mesh::Mesh() : id_(nextMeshId()) {}

Mesh::Mesh(std::string name, std::vector<Vertex> vertices, std::vector<std::uint32_t> indices)
    : name_(std::move(name)), id_(nextMeshId()) {
  setGeometry(std::move(vertices), std::move(indices));
}

bool Mesh::setGeometry(std::vector<Vertex> vertices, std::vector<std::uint32_t> indices) {
  for (std::uint32_t i : indices) {
    if (i >= vertices.size()) {
      logError("Mesh \"{}\": index {} points past its {} vertices; geometry not changed", name_, i, vertices.size());
      return false;
    }
  }
  if (indices.size() % 3 != 0) {
    logError("Mesh \"{}\": {} indices do not make whole triangles; geometry not changed", name_, indices.size());
    return false;
  }
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  roundedBox_.reset();
  computeBounds();
  ++revision_;
  return true;
}

void Mesh::computeBounds() {
  if (vertices_.empty()) {
    min_ = max_ = math::Vec3(0.f);
    return;
  }
  min_ = max_ = vertices_.front().position;
  for (const Vertex& v : vertices_) {
    min_ = glm::min(min_, v.position);
    max_ = glm::max(max_, v.position);
  }
}

std::shared_ptr<Mesh> Mesh::Box(math::Vec3 size) {
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  const math::Vec3 h = size * 0.5f;
  for (const Face& f : kFaces) {
    const auto base = static_cast<std::uint32_t>(vertices.size());
    for (int j = 0; j < 4; ++j) {
      const float su = (j == 1 || j == 2) ? 1.f : -1.f;
      const float sv = (j >= 2) ? 1.f : -1.f;
      const math::Vec3 p = (f.normal + f.u * su + f.v * sv) * h;
      vertices.push_back({p, f.normal, {su * 0.5f + 0.5f, sv * 0.5f + 0.5f}});
    }
    for (std::uint32_t k : {0u, 2u, 1u, 0u, 3u, 2u}) indices.push_back(base + k);
  }
  return std::make_shared<Mesh>("Box", std::move(vertices), std::move(indices));
}

std::shared_ptr<Mesh> Mesh::RoundedCube(math::Vec3 size, float radius, int segments) {
  segments = std::clamp(segments, 1, 16);
  // Each rounded edge turns from one face to the next in 2 x `segments` steps: from each face
  // `segments` steps to the diagonal, at the angles where the points cos(k / segments * 90
  // degrees) of the way across the face's part of the band meet the curve (finer towards the
  // diagonal, as the band's faces and edges have always been cut).
  const int steps = 2 * segments;
  std::vector<float> angle(static_cast<std::size_t>(steps) + 1);
  for (int k = 0; k <= segments; ++k) {
    const float a = std::atan(std::cos(static_cast<float>(segments - k) / static_cast<float>(segments) * 1.5707963f));
    angle[static_cast<std::size_t>(k)] = a;
    angle[static_cast<std::size_t>(steps - k)] = 1.5707963f - a;
  }
  return buildRoundedBox(size, radius, angle);
}

std::shared_ptr<Mesh> Mesh::RoundedCubeInSteps(const RoundedBoxShape& shape, int steps) {
  steps = std::clamp(steps, 1, 32);
  std::vector<float> angle(static_cast<std::size_t>(steps) + 1);
  for (int k = 0; k <= steps; ++k)
    angle[static_cast<std::size_t>(k)] = 1.5707963f * static_cast<float>(k) / static_cast<float>(steps);
  return buildRoundedBox(shape.size, shape.radius, angle);
}

int Mesh::RoundedStepsFor(float radius, float tolerance) {
  // A chord across an angle a of a circle of radius r lies at most r (1 - cos(a / 2)) inside it.
  if (!(radius > 0.f) || !(tolerance > 0.f)) return radius > 0.f ? 32 : 1;
  if (tolerance >= radius) return 1;
  const float half = std::acos(1.f - tolerance / radius);  // the widest half angle allowed
  const int steps = static_cast<int>(std::ceil(0.7853982f / half - 1e-4f));
  return std::clamp(steps, 1, 32);
}

// A box of `size` whose edges are rounded with `radius` (at most half its smallest side), each
// quarter circle cut at `angle` (from 0 to 90 degrees, symmetric: angle[steps - k] = 90
// degrees - angle[k]); the mesh remembers the shape it was made as.
std::shared_ptr<Mesh> Mesh::buildRoundedBox(math::Vec3 size, float radius, const std::vector<float>& angle) {
  const math::Vec3 h = glm::max(size * 0.5f, math::Vec3(1e-4f));
  const float r = std::clamp(radius, 0.f, std::min({h.x, h.y, h.z}));
  const int steps = static_cast<int>(angle.size()) - 1;
  const math::Vec3 inner = h - math::Vec3(r);
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  // Vertices are shared where the faces, edge bands and corner patches meet (same place and
  // normal), so each is transformed once.
  std::map<std::array<std::int32_t, 6>, std::uint32_t> known;
  const auto vertex = [&](math::Vec3 core, math::Vec3 n) {
    const math::Vec3 p = core + n * r;
    std::array<std::int32_t, 6> key{};
    for (int i = 0; i < 3; ++i) {
      key[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(std::lround(p[i] * 1e5f));
      key[static_cast<std::size_t>(i + 3)] = static_cast<std::int32_t>(std::lround(n[i] * 1e5f));
    }
    if (auto it = known.find(key); it != known.end()) return it->second;
    // Texture coordinates: the point seen along the axis its normal leans to most.
    int axis = 0;
    for (int i = 1; i < 3; ++i)
      if (std::abs(n[i]) > std::abs(n[axis])) axis = i;
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    vertices.push_back({p, n, {p[a] / (2.f * h[a]) + 0.5f, p[b] / (2.f * h[b]) + 0.5f}});
    known.emplace(key, static_cast<std::uint32_t>(vertices.size() - 1));
    return static_cast<std::uint32_t>(vertices.size() - 1);
  };
  const float tiny = 1e-12f * std::max({h.x, h.y, h.z}) * std::max({h.x, h.y, h.z});
  // Fronts wind clockwise seen from outside (the engine looks along +z, x right, y up): with glm's
  // cross product, (b - a) x (c - a) points outwards.
  const auto triangle = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const math::Vec3 pa = vertices[a].position, pb = vertices[b].position, pc = vertices[c].position;
    const math::Vec3 cross = glm::cross(pb - pa, pc - pa);
    if (glm::length(cross) < tiny) return;  // no area (a side without a flat part)
    const math::Vec3 out = vertices[a].normal + vertices[b].normal + vertices[c].normal;
    if (glm::dot(cross, out) < 0.f) std::swap(b, c);
    indices.insert(indices.end(), {a, b, c});
  };
  const auto quad = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    triangle(a, b, c);
    triangle(a, c, d);
  };
  // A corner's point (i, j, k), i + j + k = steps, leans towards each axis by the sine of its
  // step's angle, so the corner's boundary meets the edge bands' points exactly.
  const auto lean = [&](int k) { return std::sin(angle[static_cast<std::size_t>(k)]); };
  for (int axis = 0; axis < 3; ++axis) {
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    for (const float side : {-1.f, 1.f}) {
      // The flat face.
      std::uint32_t corner[4];
      for (int c = 0; c < 4; ++c) {
        math::Vec3 core(0.f), n(0.f);
        n[axis] = side;
        core[axis] = side * inner[axis];
        core[a] = (c == 1 || c == 2 ? 1.f : -1.f) * inner[a];
        core[b] = (c >= 2 ? 1.f : -1.f) * inner[b];
        corner[c] = vertex(core, n);
      }
      quad(corner[0], corner[1], corner[2], corner[3]);
    }
    // The four edges along this axis: a band of `steps` strips from one face round to the next.
    for (const float sa : {-1.f, 1.f}) {
      for (const float sb : {-1.f, 1.f}) {
        for (int k = 0; k < steps; ++k) {
          std::uint32_t q[4];
          for (int i = 0; i < 4; ++i) {
            const int step = k + (i == 1 || i == 2 ? 1 : 0);
            const float turn = angle[static_cast<std::size_t>(step)];
            math::Vec3 core(0.f), n(0.f);
            core[axis] = (i >= 2 ? 1.f : -1.f) * inner[axis];
            core[a] = sa * inner[a];
            core[b] = sb * inner[b];
            n[a] = sa * std::cos(turn);
            n[b] = sb * std::sin(turn);
            q[i] = vertex(core, n);
          }
          quad(q[0], q[1], q[2], q[3]);
        }
      }
    }
  }
  // The eight corners: an eighth of a sphere each, cut in steps x steps triangles.
  for (int c = 0; c < 8; ++c) {
    const math::Vec3 sign(c & 1 ? 1.f : -1.f, c & 2 ? 1.f : -1.f, c & 4 ? 1.f : -1.f);
    const math::Vec3 core = sign * inner;
    const auto at = [&](int i, int j) {
      const int k = steps - i - j;
      return vertex(core, glm::normalize(sign * math::Vec3(lean(i), lean(j), lean(k))));
    };
    for (int i = 0; i < steps; ++i) {
      for (int j = 0; i + j < steps; ++j) {
        triangle(at(i, j), at(i + 1, j), at(i, j + 1));
        if (i + j + 2 <= steps) triangle(at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
      }
    }
  }
  auto mesh = std::make_shared<Mesh>("RoundedCube", std::move(vertices), std::move(indices));
  mesh->roundedBox_ = RoundedBoxShape{h * 2.f, r};
  return mesh;
}

std::shared_ptr<Mesh> Mesh::Quad() {
  std::vector<Vertex> v = {{{-0.5f, -0.5f, 0.f}, {0, 0, -1}, {0, 0}},
                           {{0.5f, -0.5f, 0.f}, {0, 0, -1}, {1, 0}},
                           {{0.5f, 0.5f, 0.f}, {0, 0, -1}, {1, 1}},
                           {{-0.5f, 0.5f, 0.f}, {0, 0, -1}, {0, 1}}};
  return std::make_shared<Mesh>("Quad", std::move(v), std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2});
}

std::shared_ptr<Mesh> Mesh::Plane() {
  std::vector<Vertex> v = {{{-5.f, 0.f, -5.f}, {0, 1, 0}, {0, 0}},
                           {{5.f, 0.f, -5.f}, {0, 1, 0}, {1, 0}},
                           {{5.f, 0.f, 5.f}, {0, 1, 0}, {1, 1}},
                           {{-5.f, 0.f, 5.f}, {0, 1, 0}, {0, 1}}};
  return std::make_shared<Mesh>("Plane", std::move(v), std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2});
}

}  // namespace engine
