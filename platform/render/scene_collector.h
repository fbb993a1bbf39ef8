#pragma once
// Turns a scene into a FramePacket: finds the cameras, the light, the renderers, particle
// systems, world texts and root canvases in one walk, then works out each camera's batches
// and the UI's quads. Holds the glyph atlas and the texture lookups between frames.
#include "platform/render/frame_packet.h"
#include "platform/render/glyph_atlas.h"
#include "platform/render/textures.h"
#include "platform/ui/draw_list.h"

#include <glm/mat4x4.hpp>

#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace engine {
class Behaviour;
class Scene;
class SceneObject;
class Camera;
class Light;
class MaterialPropertyBlock;
class SpriteRenderer;
class ParticleSystem;
}  // namespace engine
namespace ui {
class Canvas;
class WorldText;
struct TextLayout;
}  // namespace ui

namespace render {

class SceneCollector {
 public:
  void collect(engine::Scene& scene, int width, int height, FramePacket& out);
  GlyphAtlas& glyphs() { return atlas_; }

 private:
  struct MeshItem {
    const engine::Mesh* mesh;
    const engine::Material* material;
    const engine::MaterialPropertyBlock* block;
    glm::mat4 world;
    int layer;
    bool mirrored = false;  // the world matrix turns the mesh inside out (negative determinant)
  };
  enum class QuadKind { Sprite, Particles, Text };
  struct QuadItem {
    QuadKind kind;
    const void* source;
    glm::mat4 world;
    int layer;
    int sortingOrder;
  };
  struct Sorted {
    float key;
    int order;
    std::uint32_t index;
  };

  // What a behaviour contributes to the picture, by its type.
  enum class Drawn : std::uint8_t { Nothing, RenderComponent, UiPart, WorldText };
  Drawn drawnKindOf(const engine::Behaviour& b);
  void walk(engine::SceneObject& object, const glm::mat4& parent);
  void buildCamera(const engine::Camera& camera, FramePacket& out);
  void addSprite(const QuadItem& item, FramePacket& out);
  void addParticles(const QuadItem& item, const glm::mat4& cameraToWorld, FramePacket& out);
  void addText(const ui::TextLayout& layout, const std::shared_ptr<const ui::Font>& font, const glm::mat4& toTarget,
               float alphaScale, std::vector<QuadVertex>& vertices, std::vector<QuadBatch>& batches,
               const std::optional<math::Rect>& clip, FramePacket& out);
  void addUiItem(const ui::DrawItem& item, FramePacket& out);
  int textureIndex(const std::shared_ptr<const ui::Texture>& texture, FramePacket& out);
  // Appends a quad (corners counter-clockwise from the lower left) to the batch list.
  void pushQuad(std::vector<QuadVertex>& vertices, std::vector<QuadBatch>& batches, int texture,
                const std::optional<math::Rect>& clip, const math::Vec3 (&p)[4], const math::Vec2 (&uv)[4],
                const math::Vec4& color);
  void pushTriangle(std::vector<QuadVertex>& vertices, std::vector<QuadBatch>& batches, int texture,
                    const std::optional<math::Rect>& clip, const QuadVertex& a, const QuadVertex& b,
                    const QuadVertex& c);

  engine::Resources* resources_ = nullptr;
  FramePacket* out_ = nullptr;   // the packet being collected
  std::vector<int> sheetSlots_;  // per texture of the packet: its sheet layer, or -1
  GlyphAtlas atlas_;
  TextureResolver textures_;
  std::vector<const engine::Camera*> cameras_;
  const engine::Light* light_ = nullptr;
  std::vector<MeshItem> meshes_;
  std::vector<QuadItem> quads_;
  std::vector<ui::Canvas*> canvases_;
  std::vector<std::uint32_t> visible_;
  std::vector<Sorted> sorted_;
  std::vector<float> batchDepth_;  // per mesh batch of the camera: its first instance's sort key
  std::vector<Sorted> order_;
  std::vector<MeshBatch> reordered_;
  std::vector<ui::DrawItem> drawItems_;
  std::unordered_map<const std::type_info*, Drawn> drawnKinds_;  // the types seen so far
};

}  // namespace render
