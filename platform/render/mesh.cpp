#include "platform/render/mesh.h"

#include "platform/engine/log.h"

#include <algorithm>
#include <atomic>
#include <cmath>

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
  const math::Vec3 h = glm::max(size * 0.5f, math::Vec3(1e-4f));
  const float r = std::clamp(radius, 0.f, std::min({h.x, h.y, h.z}));
  const math::Vec3 inner = h - math::Vec3(r);
  // Grid steps along one face axis from -1 to 1: the flat middle plus `segments` steps across
  // each rounded band, spaced by angle so the curve is even.
  auto steps = [&](float half, float innerHalf) {
    std::vector<float> s;
    for (int k = 0; k <= segments; ++k) {
      const float a = static_cast<float>(k) / static_cast<float>(segments) * 1.5707963f;
      s.push_back(-(innerHalf + (half - innerHalf) * std::cos(a)) / half);
    }
    for (int k = segments; k >= 0; --k) {
      const float a = static_cast<float>(k) / static_cast<float>(segments) * 1.5707963f;
      s.push_back((innerHalf + (half - innerHalf) * std::cos(a)) / half);
    }
    s.erase(std::unique(s.begin(), s.end(), [](float a, float b) { return std::abs(a - b) < 1e-6f; }), s.end());
    return s;
  };
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  for (const Face& f : kFaces) {
    const math::Vec3 au = glm::abs(f.u), av = glm::abs(f.v);
    const float hu = glm::dot(au, h), hv = glm::dot(av, h);
    const std::vector<float> su = steps(hu, glm::dot(au, inner));
    const std::vector<float> sv = steps(hv, glm::dot(av, inner));
    const auto base = static_cast<std::uint32_t>(vertices.size());
    for (float b : sv) {
      for (float a : su) {
        // The point on the box surface, pulled onto the rounded shell around the inner box.
        const math::Vec3 p = f.normal * h + f.u * (a * hu) + f.v * (b * hv);
        const math::Vec3 core = glm::clamp(p, -inner, inner);
        math::Vec3 n = p - core;
        const float len = glm::length(n);
        n = len > 1e-6f ? n / len : f.normal;
        vertices.push_back({core + n * r, n, {a * 0.5f + 0.5f, b * 0.5f + 0.5f}});
      }
    }
    const auto cols = static_cast<std::uint32_t>(su.size());
    for (std::uint32_t y = 0; y + 1 < sv.size(); ++y) {
      for (std::uint32_t x = 0; x + 1 < cols; ++x) {
        const std::uint32_t i0 = base + y * cols + x, i1 = i0 + 1, i2 = i0 + cols + 1, i3 = i0 + cols;
        for (std::uint32_t k : {i0, i2, i1, i0, i3, i2}) indices.push_back(k);
      }
    }
  }
  return std::make_shared<Mesh>("RoundedCube", std::move(vertices), std::move(indices));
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
