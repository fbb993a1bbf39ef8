#pragma once
// Meshes: triangle lists with normals and texture coordinates, shared between renderers.
// No art ships with the app, so the shapes are made in code: box, rounded cube, quad, plane.
#include "platform/math/math.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct Vertex {
  math::Vec3 position{0.f};
  math::Vec3 normal{0.f, 0.f, -1.f};
  math::Vec2 uv{0.f};
};

// The shape a rounded cube was made as: a renderer can draw it in fewer or more triangles than
// its own, with the normal worked out per pixel from the position (exact whatever the cut).
struct RoundedBoxShape {
  math::Vec3 size{1.f};  // the whole box
  float radius = 0.f;    // of its rounded edges and corners, at most half the smallest side
  math::Vec3 inner() const { return size * 0.5f - math::Vec3(radius); }
};

class Mesh {
 public:
  Mesh();
  Mesh(std::string name, std::vector<Vertex> vertices, std::vector<std::uint32_t> indices);

  const std::string& name() const { return name_; }
  const std::vector<Vertex>& vertices() const { return vertices_; }
  const std::vector<std::uint32_t>& indices() const { return indices_; }
  // Replaces the geometry (and forgets the shape it was made as); indices that point past the
  // vertices are refused (logged).
  bool setGeometry(std::vector<Vertex> vertices, std::vector<std::uint32_t> indices);

  // Local bounds: minimum and maximum corner.
  math::Vec3 boundsMin() const { return min_; }
  math::Vec3 boundsMax() const { return max_; }
  // A number unique to this mesh for the life of the process, and one that grows with every
  // change of its geometry: a renderer keys its GPU copies by both.
  std::uint64_t id() const { return id_; }
  unsigned revision() const { return revision_; }
  // Set for a mesh made by RoundedCube, until its geometry is replaced.
  const std::optional<RoundedBoxShape>& roundedBox() const { return roundedBox_; }

  // A box of the given size centred on the origin, flat faces.
  static std::shared_ptr<Mesh> Box(math::Vec3 size = {1.f, 1.f, 1.f});
  // A box whose edges and corners are rounded with `radius` (clamped to half the smallest
  // side): flat faces, each edge a quarter circle in 2 x `segments` even steps (`segments` 1 to
  // 16), each corner an eighth of a sphere cut to match; normals exact at every vertex.
  static std::shared_ptr<Mesh> RoundedCube(math::Vec3 size = {1.f, 1.f, 1.f}, float radius = 0.15f, int segments = 4);
  // A rounded box of `shape` with each edge's quarter circle in `steps` equal angle steps (1 to
  // 32): for a renderer's level of detail, the fewest triangles for a closeness to the curve.
  static std::shared_ptr<Mesh> RoundedCubeInSteps(const RoundedBoxShape& shape, int steps);
  // The fewest equal steps across a rounded edge whose chords stay within `tolerance` of the
  // quarter circle they cut, for a radius drawn `radius` long (both in pixels); 1 to 32.
  static int RoundedStepsFor(float radius, float tolerance);
  // A 1 x 1 square in the x-y plane facing -z (towards a camera that has no rotation).
  static std::shared_ptr<Mesh> Quad();
  // A 10 x 10 square in the x-z plane facing +y.
  static std::shared_ptr<Mesh> Plane();

 private:
  void computeBounds();
  static std::shared_ptr<Mesh> buildRoundedBox(math::Vec3 size, float radius, const std::vector<float>& angle);

  std::string name_;
  std::vector<Vertex> vertices_;
  std::vector<std::uint32_t> indices_;
  math::Vec3 min_{0.f}, max_{0.f};
  std::uint64_t id_;
  unsigned revision_ = 0;
  std::optional<RoundedBoxShape> roundedBox_;
};

}  // namespace engine
