#include "meta/skins/block_skin_meshes.h"

#include "platform/render/mesh.h"
#include "platform/ui/graphic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>

namespace BlockSkinMeshes {

namespace {

constexpr float kPi = 3.14159265358979f;
// Steps across each rounded edge of the cube body: 300 triangles, and the corners' curve
// stays within a pixel of a true quarter circle at the sizes blocks are drawn.
constexpr int kRoundedCubeSegments = 2;

using Outline2 = std::vector<math::Vec2>;

// A regular polygon of n corners on the unit circle, the first at `rotation`.
Outline2 Polygon(int n, float rotation) {
  Outline2 points;
  for (int i = 0; i < n; ++i) {
    const float a = rotation + 2.f * kPi * static_cast<float>(i) / static_cast<float>(n);
    points.push_back({std::cos(a), std::sin(a)});
  }
  return points;
}

// Points of a polar curve r(a), `samples` of them.
Outline2 Polar(int samples, const std::function<float(float)>& radius) {
  Outline2 points;
  for (int i = 0; i < samples; ++i) {
    const float a = 2.f * kPi * static_cast<float>(i) / static_cast<float>(samples);
    const float r = radius(a);
    points.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return points;
}

Outline2 Star(int points, float innerRatio) {
  Outline2 outline;
  for (int i = 0; i < 2 * points; ++i) {
    const float a = kPi / 2.f + kPi * static_cast<float>(i) / static_cast<float>(points);
    const float r = (i % 2 == 0) ? 1.f : innerRatio;
    outline.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return outline;
}

Outline2 RoundedSquare(float cornerRadius, int segments) {
  Outline2 outline;
  const float inner = 1.f - cornerRadius;
  const math::Vec2 centres[4] = {{inner, inner}, {-inner, inner}, {-inner, -inner}, {inner, -inner}};
  for (int c = 0; c < 4; ++c) {
    for (int s = 0; s <= segments; ++s) {
      const float a = kPi / 2.f * (static_cast<float>(c) + static_cast<float>(s) / static_cast<float>(segments));
      outline.push_back(centres[c] + cornerRadius * math::Vec2(std::cos(a), std::sin(a)));
    }
  }
  return outline;
}

Outline2 Heart(int samples) {
  Outline2 outline;
  for (int i = 0; i < samples; ++i) {
    const float t = 2.f * kPi * static_cast<float>(i) / static_cast<float>(samples);
    const float s = std::sin(t);
    outline.push_back(
        {16.f * s * s * s, 13.f * std::cos(t) - 5.f * std::cos(2.f * t) - 2.f * std::cos(3.f * t) - std::cos(4.f * t)});
  }
  return outline;
}

Outline2 Cross(float armHalfWidth) {
  const float w = armHalfWidth;
  return {{w, -1.f}, {w, -w}, {1.f, -w}, {1.f, w},   {w, w},   {w, 1.f},
          {-w, 1.f}, {-w, w}, {-1.f, w}, {-1.f, -w}, {-w, -w}, {-w, -1.f}};
}

Outline2 Superellipse(float exponent, int samples) {
  Outline2 outline;
  for (int i = 0; i < samples; ++i) {
    const float a = 2.f * kPi * static_cast<float>(i) / static_cast<float>(samples);
    const float c = std::cos(a), s = std::sin(a);
    const float e = 2.f / exponent;
    outline.push_back({std::copysign(std::pow(std::abs(c), e), c), std::copysign(std::pow(std::abs(s), e), s)});
  }
  return outline;
}

// Counter-clockwise, centred on its bounding box and scaled so that box's longer side is 1.
Outline2 Normalized(Outline2 outline) {
  float area = 0.f;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const math::Vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
    area += a.x * b.y - b.x * a.y;
  }
  if (area < 0.f) std::reverse(outline.begin(), outline.end());
  math::Vec2 lo = outline.front(), hi = outline.front();
  for (const auto& p : outline) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  const math::Vec2 centre = (lo + hi) * 0.5f;
  const float size = std::max(hi.x - lo.x, hi.y - lo.y);
  for (auto& p : outline) p = (p - centre) / size;
  return outline;
}

enum class Body { Prism, RoundedCube, Box, Sphere };

struct ShapeInfo {
  Outline2 outline;
  Body body = Body::Prism;
  bool smooth = false;  // smooth side walls (curved outlines) or one flat wall per edge
  float bevel = 0.06f;
  // The body's outline when it needs fewer points than the icon's (a curved outline sampled
  // for a 300-triangle body; the walls' smooth normals keep it round); empty: `outline`.
  Outline2 bodyOutline = {};
};

const std::map<std::string, ShapeInfo, std::less<>>& Catalogue() {
  static const std::map<std::string, ShapeInfo, std::less<>> shapes = [] {
    std::map<std::string, ShapeInfo, std::less<>> m;
    m["RoundedCube"] = {Normalized(RoundedSquare(0.3f, 6)), Body::RoundedCube, true, 0.f};
    m["Box"] = {Normalized(Polygon(4, kPi / 4.f)), Body::Box, false, 0.f};
    m["Sphere"] = {Normalized(Polygon(48, 0.f)), Body::Sphere, true, 0.f};
    m["Cylinder"] = {Normalized(Polygon(48, 0.f)), Body::Prism, true, 0.08f, Normalized(Polygon(32, 0.f))};
    m["Hexagon"] = {Normalized(Polygon(6, 0.f)), Body::Prism, false, 0.06f};
    m["Octagon"] = {Normalized(Polygon(8, kPi / 8.f)), Body::Prism, false, 0.06f};
    m["Diamond"] = {Normalized(Polygon(4, kPi / 2.f)), Body::Prism, false, 0.05f};
    m["Triangle"] = {Normalized(Polygon(3, kPi / 2.f)), Body::Prism, false, 0.05f};
    m["Star"] = {Normalized(Star(5, 0.5f)), Body::Prism, false, 0.04f};
    m["Heart"] = {Normalized(Heart(72)), Body::Prism, true, 0.06f, Normalized(Heart(36))};
    m["Cross"] = {Normalized(Cross(0.36f)), Body::Prism, false, 0.05f};
    const auto flower = [](float a) { return 0.78f + 0.22f * std::cos(6.f * a); };
    m["Flower"] = {Normalized(Polar(96, flower)), Body::Prism, true, 0.06f, Normalized(Polar(36, flower))};
    m["Cushion"] = {Normalized(Superellipse(4.f, 72)), Body::Prism, true, 0.14f, Normalized(Superellipse(4.f, 36))};
    return m;
  }();
  return shapes;
}

const ShapeInfo* Find(std::string_view shape) {
  const auto& shapes = Catalogue();
  auto it = shapes.find(shape);
  return it == shapes.end() ? nullptr : &it->second;
}

class MeshBuilder {
 public:
  std::uint32_t Add(math::Vec3 p, math::Vec3 n, math::Vec2 uv) {
    vertices_.push_back({p, n, uv});
    return static_cast<std::uint32_t>(vertices_.size() - 1);
  }
  // One triangle, wound like the engine's own meshes for the outward normal `n`.
  void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, math::Vec3 n) {
    const math::Vec3 cr =
        glm::cross(vertices_[b].position - vertices_[a].position, vertices_[c].position - vertices_[a].position);
    if (glm::dot(cr, n) > 0.f) std::swap(b, c);
    indices_.insert(indices_.end(), {a, b, c});
  }
  std::shared_ptr<engine::Mesh> Build(const std::string& name) {
    return std::make_shared<engine::Mesh>(name, std::move(vertices_), std::move(indices_));
  }

 private:
  std::vector<engine::Vertex> vertices_;
  std::vector<std::uint32_t> indices_;
};

// The outline extruded along z over the unit depth, its front and back edges bevelled.
std::shared_ptr<engine::Mesh> Prism(const std::string& name, const ShapeInfo& info) {
  const Outline2& outline = info.bodyOutline.empty() ? info.outline : info.bodyOutline;
  const std::size_t n = outline.size();
  const float h = 0.5f, b = info.bevel, inset = 1.f - 2.f * b;
  std::vector<math::Vec2> edgeNormals(n), vertexNormals(n);
  for (std::size_t i = 0; i < n; ++i) {
    const math::Vec2 e = outline[(i + 1) % n] - outline[i];
    edgeNormals[i] = glm::normalize(math::Vec2(e.y, -e.x));
  }
  for (std::size_t i = 0; i < n; ++i) vertexNormals[i] = glm::normalize(edgeNormals[(i + n - 1) % n] + edgeNormals[i]);

  // Rings from front to back: outline scale and depth.
  struct Ring {
    float scale, z;
  };
  const Ring rings[4] = {{inset, -h}, {1.f, -h + b}, {1.f, h - b}, {inset, h}};
  const float tilts[3] = {-1.f, 0.f, 1.f};  // z share of the wall normals: front bevel, side, back bevel

  MeshBuilder mesh;
  for (int r = 0; r < 3; ++r) {
    if (b <= 0.f && r != 1) continue;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t j = (i + 1) % n;
      const math::Vec2 na = info.smooth ? vertexNormals[i] : edgeNormals[i];
      const math::Vec2 nb = info.smooth ? vertexNormals[j] : edgeNormals[i];
      const math::Vec3 normalA = glm::normalize(math::Vec3(na, tilts[r]));
      const math::Vec3 normalB = glm::normalize(math::Vec3(nb, tilts[r]));
      const float u0 = static_cast<float>(i) / static_cast<float>(n),
                  u1 = static_cast<float>(i + 1) / static_cast<float>(n);
      const Ring& front = rings[r];
      const Ring& back = rings[r + 1];
      const auto a0 = mesh.Add(math::Vec3(outline[i] * front.scale, front.z), normalA, {u0, front.z + h});
      const auto b0 = mesh.Add(math::Vec3(outline[j] * front.scale, front.z), normalB, {u1, front.z + h});
      const auto a1 = mesh.Add(math::Vec3(outline[i] * back.scale, back.z), normalA, {u0, back.z + h});
      const auto b1 = mesh.Add(math::Vec3(outline[j] * back.scale, back.z), normalB, {u1, back.z + h});
      const math::Vec3 faceNormal = glm::normalize(normalA + normalB);
      mesh.Triangle(a0, b0, b1, faceNormal);
      mesh.Triangle(a0, b1, a1, faceNormal);
    }
  }
  // The two caps, fanned from the centre (every outline is star-shaped around it).
  for (const auto& [ring, normal] :
       {std::pair{rings[0], math::Vec3(0, 0, -1)}, std::pair{rings[3], math::Vec3(0, 0, 1)}}) {
    const float scale = b > 0.f ? ring.scale : 1.f;
    const auto centre = mesh.Add({0.f, 0.f, ring.z}, normal, {0.5f, 0.5f});
    std::vector<std::uint32_t> rim;
    for (const auto& p : outline) rim.push_back(mesh.Add(math::Vec3(p * scale, ring.z), normal, p + 0.5f));
    for (std::size_t i = 0; i < n; ++i) mesh.Triangle(centre, rim[i], rim[(i + 1) % n], normal);
  }
  return mesh.Build(name);
}

std::shared_ptr<engine::Mesh> Sphere(const std::string& name) {
  // 240 triangles; the per-pixel lighting of the smooth normals keeps the shading round. A
  // quarter turn is a whole number of segments, so the body reaches the unit cube's faces.
  constexpr int kRings = 10, kSegments = 12;
  MeshBuilder mesh;
  std::vector<std::uint32_t> grid;
  for (int r = 0; r <= kRings; ++r) {
    const float v = static_cast<float>(r) / kRings, polar = v * kPi;
    for (int s = 0; s <= kSegments; ++s) {
      const float u = static_cast<float>(s) / kSegments, azimuth = u * 2.f * kPi;
      const math::Vec3 n(std::sin(polar) * std::cos(azimuth), std::cos(polar), std::sin(polar) * std::sin(azimuth));
      grid.push_back(mesh.Add(n * 0.5f, n, {u, v}));
    }
  }
  const auto at = [&](int r, int s) { return grid[static_cast<std::size_t>(r * (kSegments + 1) + s)]; };
  for (int r = 0; r < kRings; ++r) {
    for (int s = 0; s < kSegments; ++s) {
      const float polar = (static_cast<float>(r) + 0.5f) / kRings * kPi;
      const float azimuth = (static_cast<float>(s) + 0.5f) / kSegments * 2.f * kPi;
      const math::Vec3 n(std::sin(polar) * std::cos(azimuth), std::cos(polar), std::sin(polar) * std::sin(azimuth));
      mesh.Triangle(at(r, s), at(r + 1, s), at(r + 1, s + 1), n);
      mesh.Triangle(at(r, s), at(r + 1, s + 1), at(r, s + 1), n);
    }
  }
  return mesh.Build(name);
}

// The even-odd inside test along one row: the x of every edge crossing at height y, kept
// for all the row's samples (an outline has up to a hundred edges, a row only a few crossings).
class RowCrossings {
 public:
  void Cut(const Outline2& outline, float y) {
    xs_.clear();
    for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
      const math::Vec2 a = outline[i], b = outline[j];
      if ((a.y > y) != (b.y > y)) xs_.push_back((b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x);
    }
  }
  // Inside when an odd number of crossings lie to the right of x.
  bool Inside(float x) const {
    bool inside = false;
    for (float c : xs_) inside ^= x < c;
    return inside;
  }

 private:
  std::vector<float> xs_;
};

}  // namespace

const std::vector<std::string>& Shapes() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const auto& [name, info] : Catalogue()) v.push_back(name);
    return v;
  }();
  return names;
}

std::vector<math::Vec2> Outline(std::string_view shape) {
  const ShapeInfo* info = Find(shape);
  return info ? info->outline : std::vector<math::Vec2>{};
}

std::shared_ptr<engine::Mesh> Mesh(std::string_view shape) {
  static std::map<std::string, std::shared_ptr<engine::Mesh>, std::less<>> made;
  if (auto it = made.find(shape); it != made.end()) return it->second;
  const ShapeInfo* info = Find(shape);
  if (!info) return nullptr;
  const std::string name = "BlockSkin." + std::string(shape);
  std::shared_ptr<engine::Mesh> mesh;
  switch (info->body) {
    case Body::RoundedCube:
      mesh = engine::Mesh::RoundedCube({1.f, 1.f, 1.f}, 0.15f, kRoundedCubeSegments);
      break;
    case Body::Box:
      mesh = engine::Mesh::Box({0.96f, 0.96f, 0.96f});
      break;
    case Body::Sphere:
      mesh = Sphere(name);
      break;
    case Body::Prism:
      mesh = Prism(name, *info);
      break;
  }
  made.emplace(std::string(shape), mesh);
  return mesh;
}

namespace {

// Draws an icon's pixels: the silhouette sampled 3 x 3 per pixel, shaded from the bottom up (a
// sphere from its highlight), a darker rim outside the body's share of the outline.
void DrawIcon(ui::Texture& texture, const ShapeInfo& info, math::Color color) {
  constexpr int kSamples = 3;          // per axis and pixel, for smooth edges
  constexpr float kMargin = 0.9f;      // the silhouette's share of the icon
  constexpr float kBodyShare = 0.84f;  // inside this share of the outline: body, outside: rim
  const int pixels = texture.width;
  const float size = static_cast<float>(pixels);
  constexpr float kBody = kMargin * kBodyShare;
  std::array<RowCrossings, kSamples> silhouette, inner;  // per sample row of the pixel row
  for (int y = 0; y < pixels; ++y) {
    for (int sy = 0; sy < kSamples; ++sy) {
      const float py = (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSamples) / size - 0.5f;
      silhouette[static_cast<std::size_t>(sy)].Cut(info.outline, py / kMargin);
      inner[static_cast<std::size_t>(sy)].Cut(info.outline, py / kBody);
    }
    for (int x = 0; x < pixels; ++x) {
      int covered = 0, body = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const float px = (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSamples) / size - 0.5f;
          if (!silhouette[static_cast<std::size_t>(sy)].Inside(px / kMargin)) continue;
          ++covered;
          if (inner[static_cast<std::size_t>(sy)].Inside(px / kBody)) ++body;
        }
      }
      if (covered == 0) continue;
      const float v = (static_cast<float>(y) + 0.5f) / size;  // 0 bottom, 1 top
      const float u = (static_cast<float>(x) + 0.5f) / size;
      float light = 0.8f + 0.35f * v;
      if (info.body == Body::Sphere) {
        const float d = glm::length(math::Vec2(u - 0.38f, v - 0.64f));
        light = 1.25f - 0.9f * d;
      }
      const float bodyShare = static_cast<float>(body) / static_cast<float>(covered);
      const float shade = light * bodyShare + 0.55f * (1.f - bodyShare);
      const math::Color c(std::clamp(color.r * shade, 0.f, 1.f), std::clamp(color.g * shade, 0.f, 1.f),
                          std::clamp(color.b * shade, 0.f, 1.f),
                          color.a * static_cast<float>(covered) / (kSamples * kSamples));
      texture.set(x, y, c);
    }
  }
}

}  // namespace

std::shared_ptr<const ui::Sprite> Icon(std::string_view shape, math::Color color, const std::string& name, int pixels) {
  const ShapeInfo* info = Find(shape);
  if (!info || pixels < 4) return nullptr;
  const float size = static_cast<float>(pixels);
  auto texture = ui::Texture::make(name, pixels, pixels);
  // Drawn when a renderer first reads it: a run makes every skin's icons at start, and most
  // are seen only if the skin screen opens.
  texture->draw = [info, color](ui::Texture& t) { DrawIcon(t, *info, color); };
  ++texture->revision;
  auto sprite = std::make_shared<ui::Sprite>();
  sprite->name = name;
  sprite->size = {size, size};
  sprite->pivot = {size * 0.5f, size * 0.5f};
  sprite->texture = name;
  sprite->sourceTexture = texture;
  return sprite;
}

}  // namespace BlockSkinMeshes
