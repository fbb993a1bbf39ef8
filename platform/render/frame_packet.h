#pragma once
// One frame's drawing, worked out on the CPU and independent of the graphics API: per camera,
// the opaque meshes grouped into instanced batches (equal mesh and material) and the
// transparent quads (sprites, particles, world text) back to front; then the UI canvases'
// quads in draw order. A backend uploads and draws it; tests and benchmarks read it.
//
// Vectors keep their capacity from frame to frame, so a steady scene allocates nothing.
#include "platform/math/math.h"
#include "platform/render/camera.h"
#include "platform/render/render_settings.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ui {
struct Texture;
}
namespace engine {
class Mesh;
class Material;
}  // namespace engine

namespace render {

// Where a quad vertex's colour comes from, besides its own colour: the texture its batch binds,
// the glyph atlas (distance-field text), nothing, or (0 and up) a layer of the sprite sheet,
// an index into FramePacket::sheetTextures. Quads of the sheet, the glyph atlas and plain
// colour share any batch, so they draw together whatever texture each needs.
inline constexpr float kSourceBatchTexture = -1.f;
inline constexpr float kSourceGlyphs = -2.f;
inline constexpr float kSourcePlain = -3.f;

struct QuadVertex {
  math::Vec3 position{0.f};
  math::Vec2 uv{0.f};  // on a sheet layer: already scaled to the part of the layer the texture fills
  math::Vec4 color{1.f};
  float source = kSourceBatchTexture;
};

// The texture of a quad batch: an index into FramePacket::textures that its vertices of
// kSourceBatchTexture use, or, when it binds none, the kind of its first quad: one of these.
inline constexpr int kWhiteTexture = -1;
inline constexpr int kGlyphTexture = -2;  // distance-field text from the glyph atlas
inline constexpr int kSheetTexture = -3;  // a sprite-sheet layer

// The sprite sheet: small textures (both sides at most kSheetLayerSize, bilinear, clamped at
// the edges) each fill the lower-left corner of a square layer, up to kSheetLayers a frame;
// larger or repeating textures, and those past the limit, keep a batch texture of their own.
inline constexpr int kSheetLayerSize = 128;
inline constexpr int kSheetLayers = 64;

// Which of those sources a batch's quads use (a bit each): the backend draws the batch with a
// shader that samples only these.
inline constexpr std::uint8_t kUsesBatchTexture = 1;
inline constexpr std::uint8_t kUsesGlyphs = 2;
inline constexpr std::uint8_t kUsesPlain = 4;
inline constexpr std::uint8_t kUsesSheet = 8;
inline constexpr std::uint8_t kUsesEverySource = 15;

struct QuadBatch {
  int texture = kWhiteTexture;
  std::uint8_t sources = 0;  // kUses... bits
  std::uint32_t firstVertex = 0;
  std::uint32_t vertexCount = 0;
  std::optional<math::Rect> clip;  // UI only: screen rectangle outside which nothing draws
};

struct MeshInstance {
  glm::mat4 model{1.f};
  math::Vec4 color{1.f};
  math::Vec4 occlusionMin{0.f};  // xyz: box minimum, w: darkening cap (0: none)
  math::Vec4 occlusionMax{0.f};  // xyz: box maximum, w: distance over which it fades
  // The normals' matrix (inverse transpose of the model's 3 x 3), columns in xyz: worked out
  // once per instance here rather than once per vertex by the vertex shader.
  math::Vec4 normal0{1.f, 0.f, 0.f, 0.f};
  math::Vec4 normal1{0.f, 1.f, 0.f, 0.f};
  math::Vec4 normal2{0.f, 0.f, 1.f, 0.f};
};
// Vec4 attributes of one instance, as the mesh shader reads them from location 3 on.
inline constexpr unsigned kInstanceVec4s = sizeof(MeshInstance) / sizeof(math::Vec4);
static_assert(sizeof(MeshInstance) == kInstanceVec4s * sizeof(math::Vec4));

struct MeshBatch {
  const engine::Mesh* mesh = nullptr;
  const engine::Material* material = nullptr;
  std::uint32_t firstInstance = 0;
  std::uint32_t instanceCount = 0;
  // Its instances are mirrored (negative scale): their front faces wind the other way.
  bool mirrored = false;
  // Some of its instances are darkened near a box (MeshInstance::occlusionMin.w > 0).
  bool occluded = false;
};

struct CameraPass {
  glm::mat4 view{1.f};
  glm::mat4 projection{1.f};
  math::Vec3 position{0.f};
  engine::CameraClearFlags clearFlags = engine::CameraClearFlags::SolidColor;
  math::Color background;
  std::uint32_t firstMeshBatch = 0, meshBatchCount = 0;
  std::uint32_t firstQuadBatch = 0, quadBatchCount = 0;  // into worldBatches
};

struct Lighting {
  math::Color ambient;
  bool hasLight = false;
  math::Vec3 lightDirection{0.f, 0.f, 1.f};  // the way the light travels
  math::Color lightColor;                    // colour times intensity
  bool fog = false;
  engine::FogMode fogMode = engine::FogMode::ExponentialSquared;
  math::Color fogColor;
  float fogStart = 0.f, fogEnd = 300.f, fogDensity = 0.01f;
};

struct FramePacket {
  int width = 0, height = 0;                      // the screen in pixels
  math::Color clearColor = math::Color::black();  // behind everything when no camera clears
  Lighting lighting;
  float renderScale = 1.f;
  int msaaSamples = 4;
  std::vector<CameraPass> cameras;
  std::vector<MeshBatch> meshBatches;
  std::vector<MeshInstance> instances;
  std::vector<QuadVertex> worldVertices;
  std::vector<QuadBatch> worldBatches;
  std::vector<QuadVertex> uiVertices;
  std::vector<QuadBatch> uiBatches;
  // Textures the batches use, held for the frame.
  std::vector<std::shared_ptr<const ui::Texture>> textures;
  // Per sprite-sheet layer of the frame, its texture: an index into `textures`.
  std::vector<int> sheetTextures;

  // Empties every list and keeps the capacity.
  void clear();
};

}  // namespace render
