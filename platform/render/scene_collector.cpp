/*
 * Turns a scene into a FramePacket: mesh batches with instances, quad batches with vertices,
 * textures and lighting. collect walks the object tree once into member lists, buildCamera then
 * filters and sorts those lists for one camera at a time, and the canvases' draw items follow
 * through addUiItem. World quads and UI quads meet in pushTriangle, which either extends the last
 * batch or opens a new one. A texture has to pass through textureIndex first, because that fills
 * sheetSlots_, which runs parallel to the packet's textures. The member lists hold raw pointers
 * into the scene, so they mean something only during the collect that filled them.
 */
#include "platform/render/scene_collector.h"

#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/render/camera.h"
#include "platform/render/particles.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderers.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/part.h"
#include "platform/ui/world_text.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <typeinfo>

namespace render {

namespace {

math::Vec4 toVec4(const math::Color& c) { return {c.r, c.g, c.b, c.a}; }

// A stable sort of a short list that needs no buffer (std::stable_sort allocates one).
template <class T, class Less>
void insertionSort(std::vector<T>& v, Less less) {
  // The shifting stops as soon as less is false, so equal elements keep their order: cameras of
  // equal depth and canvases of equal sorting order stay as the walk found them.
  for (std::size_t i = 1; i < v.size(); ++i) {
    T x = v[i];
    std::size_t j = i;
    for (; j > 0 && less(x, v[j - 1]); --j) v[j] = v[j - 1];
    v[j] = x;
  }
}

// Whether a camera with this view sees the front (local -z side) of a sprite placed by
// `world`. The front's normal is the inverse transpose of the placement applied to -z, which
// points the same way as -cross(x axis, y axis) times the sign of the determinant, so mirrored
// placements keep their front. A flat placement (no depth axis) has no known front: seen.
bool seesFront(const glm::mat4& view, const glm::mat4& world, bool orthographic) {
  const glm::mat4 m = view * world;
  const glm::vec3 x(m[0]), y(m[1]), z(m[2]);
  // The determinant of the placement's 3x3 part, written out so that the cross product's direction
  // and its sign can be judged together.
  const float det = glm::dot(glm::cross(x, y), z);
  if (det == 0.f) return true;
  // With unit axes the cross product is +z and det is 1, so the front is -z. With x mirrored the
  // product is -z and det is -1, so the front is -z again.
  const glm::vec3 front = glm::cross(x, y) * (det > 0.f ? -1.f : 1.f);
  // View space: the eye at the origin looking along +z.
  const glm::vec3 toEye = orthographic ? glm::vec3(0.f, 0.f, -1.f) : -glm::vec3(m[3]);
  // A perspective sprite at view position (0, 0, 5) facing -z gives 5 and is seen. One exactly
  // edge-on gives 0 and counts as not seen.
  return glm::dot(front, toEye) > 0.f;
}

// Maps a point of the local z = 0 plane. The result is not divided by w, so m has to be an affine
// matrix, not a projection.
math::Vec3 transformPoint(const glm::mat4& m, float x, float y) {
  const glm::vec4 p = m * glm::vec4(x, y, 0.f, 1.f);
  return {p.x, p.y, p.z};
}

// The part of a texture a sprite covers, as texture fractions.
math::Rect spriteUv(const ui::Sprite& sprite, const ui::Texture* texture) {
  // Without a usable size there is nothing to divide by, so the whole 0 to 1 range is taken.
  if (!texture || texture->width <= 0 || texture->height <= 0) return {0.f, 0.f, 1.f, 1.f};
  const math::Rect r = sprite.textureRect;
  // An empty rectangle stands for the whole texture.
  if (r.width <= 0.f || r.height <= 0.f) return {0.f, 0.f, 1.f, 1.f};
  const float w = static_cast<float>(texture->width), h = static_cast<float>(texture->height);
  // A rectangle 32 wide at x = 64 in a texture 256 wide gives x 0.25 and width 0.125.
  return {r.x / w, r.y / h, r.width / w, r.height / h};
}

// Takes a part of a rectangle given as fractions of it: x 0.5 and width 0.5 of an outer x 0.5 and
// width 0.25 give x 0.625 and width 0.125.
math::Rect subRect(const math::Rect& outer, const math::Rect& fraction) {
  return {outer.x + fraction.x * outer.width, outer.y + fraction.y * outer.height, fraction.width * outer.width,
          fraction.height * outer.height};
}

// Where a ray from `c` along `d` leaves the rectangle.
math::Vec2 exitPoint(const math::Rect& r, math::Vec2 c, math::Vec2 d) {
  // The nearest side the ray heads for decides. From (0.5, 0.5) of the unit square towards (1, 1)
  // both sides give t = 0.5, which is the corner (1, 1).
  float t = 1e30f;
  if (d.x > 1e-6f) t = std::min(t, (r.xMax() - c.x) / d.x);
  if (d.x < -1e-6f) t = std::min(t, (r.xMin() - c.x) / d.x);
  if (d.y > 1e-6f) t = std::min(t, (r.yMax() - c.y) / d.y);
  if (d.y < -1e-6f) t = std::min(t, (r.yMin() - c.y) / d.y);
  // A direction with next to no length meets no side, so the point stays at c instead of flying
  // off.
  if (t > 1e29f) t = 0.f;
  return c + d * std::max(t, 0.f);
}

}  // namespace

namespace {

// A texture larger than a layer, one sampled without bilinear filtering or edge clamping, or one
// with draw set gets no layer and is bound on its own.
bool fitsSheet(const ui::Texture& t) {
  return t.width > 0 && t.height > 0 && t.width <= kSheetLayerSize && t.height <= kSheetLayerSize && t.bilinear &&
         t.clampEdges && !t.draw;
}

}  // namespace

// Gives the texture's place in the packet's list, adding it on first use. Textures are told apart
// by address, and a null one becomes kWhiteTexture, so a quad without a picture is drawn in its
// plain colour.
int SceneCollector::textureIndex(const std::shared_ptr<const ui::Texture>& texture, FramePacket& out) {
  if (!texture) return kWhiteTexture;
  for (std::size_t i = out.textures.size(); i-- > 0;)
    if (out.textures[i].get() == texture.get()) return static_cast<int>(i);
  out.textures.push_back(texture);
  const int index = static_cast<int>(out.textures.size() - 1);
  int slot = -1;
  // Layers go to the first textures that fit. Once kSheetLayers are taken, later ones get slot -1
  // and need a binding of their own.
  if (fitsSheet(*texture) && out.sheetTextures.size() < static_cast<std::size_t>(kSheetLayers)) {
    slot = static_cast<int>(out.sheetTextures.size());
    out.sheetTextures.push_back(index);
  }
  // Pushed for textures without a layer too, so that sheetSlots_[i] belongs to out.textures[i].
  // Skipping one would give the later textures the wrong layer.
  sheetSlots_.push_back(slot);
  return index;
}

// Appends three vertices and lets the last batch grow by them, or opens a new batch when clip,
// texture or source forbid it. Triangles keep the order of the calls, which is what blending
// relies on, so only the last batch is considered.
void SceneCollector::pushTriangle(std::vector<QuadVertex>& vertices, std::vector<QuadBatch>& batches, int texture,
                                  const std::optional<math::Rect>& clip, const QuadVertex& a, const QuadVertex& b,
                                  const QuadVertex& c) {
  // Sheet layers, glyphs and plain colour need no texture of the batch's own: they join any
  // batch; a texture of its own joins a batch that binds none yet or binds the same. A batch's
  // shader samples every source the batch uses for each of its pixels (a software rasteriser
  // runs both sides of the test), so world quads, which cover large areas (the icon faces over
  // the blocks), keep one source a batch; the UI's small mixed runs (a button's panel, fill and
  // label) stay together and save draw calls.
  int key = texture;
  float source = kSourceBatchTexture;
  std::uint8_t uses = kUsesBatchTexture;
  math::Vec2 uvScale(1.f);
  if (texture == kWhiteTexture) {
    source = kSourcePlain;
    uses = kUsesPlain;
  } else if (texture == kGlyphTexture) {
    source = kSourceGlyphs;
    uses = kUsesGlyphs;
  } else if (const int slot = sheetSlots_[static_cast<std::size_t>(texture)]; slot >= 0) {
    // Sheet textures share one key, so triangles from different layers can sit in one batch. Which
    // layer to sample travels with the vertex in source.
    key = kSheetTexture;
    source = static_cast<float>(slot);
    uses = kUsesSheet;
    const ui::Texture& t = *out_->textures[static_cast<std::size_t>(texture)];
    // A texture smaller than a layer fills just part of it. For one half as wide as the layer, u =
    // 1 has to become 0.5.
    uvScale = {static_cast<float>(t.width) / kSheetLayerSize, static_cast<float>(t.height) / kSheetLayerSize};
  }
  const bool own = key >= 0;
  QuadBatch* last = batches.empty() ? nullptr : &batches.back();
  // A batch is one unbroken vertex range, so it can grow only while it ends where the list ends.
  // In the UI a batch of glyphs accepts a triangle with texture 3 and then binds 3. Plain
  // triangles may still follow, but texture 4 opens a new batch.
  const bool joins = last && last->clip == clip && last->firstVertex + last->vertexCount == vertices.size() &&
                     (!own || last->texture < 0 || last->texture == key) &&
                     (&batches != &out_->worldBatches || last->sources == uses);
  if (!joins) {
    QuadBatch batch;
    batch.texture = key;
    batch.firstVertex = static_cast<std::uint32_t>(vertices.size());
    batch.clip = clip;
    batches.push_back(batch);
  } else if (own) {
    // The batch bound no texture until now or binds this one already, so the assignment cannot
    // change what its earlier triangles sample.
    last->texture = key;
  }
  for (const QuadVertex* v : {&a, &b, &c}) {
    QuadVertex& added = vertices.emplace_back(*v);
    // Scales the copy, not the caller's vertex: pushQuad passes two of its corners twice, and they
    // would otherwise be scaled twice.
    added.uv *= uvScale;
    added.source = source;
  }
  // Reached through back() because last is null for the first batch and may dangle once push_back
  // has moved the list.
  batches.back().vertexCount += 3;
  // The source flags add up over the batch. For world batches the join test above keeps them at a
  // single source.
  batches.back().sources |= uses;
}

// The corners must follow the outline in order, since the quad is split along the diagonal from
// p[0] to p[2]. Another order would give a folded shape.
void SceneCollector::pushQuad(std::vector<QuadVertex>& vertices, std::vector<QuadBatch>& batches, int texture,
                              const std::optional<math::Rect>& clip, const math::Vec3 (&p)[4],
                              const math::Vec2 (&uv)[4], const math::Vec4& color) {
  const QuadVertex v0{p[0], uv[0], color}, v1{p[1], uv[1], color}, v2{p[2], uv[2], color}, v3{p[3], uv[3], color};
  pushTriangle(vertices, batches, texture, clip, v0, v1, v2);
  pushTriangle(vertices, batches, texture, clip, v0, v2, v3);
}

SceneCollector::Drawn SceneCollector::drawnKindOf(const engine::Behaviour& b) {
  // Keyed by the behaviour's type: a scene holds thousands of behaviours of a few dozen types,
  // and most draw nothing, so the casts that would turn each of them down run once a type.
  const std::type_info* type = &typeid(b);
  // The answer depends on the type alone, so collect leaves this cache standing from frame to
  // frame.
  if (auto it = drawnKinds_.find(type); it != drawnKinds_.end()) return it->second;
  Drawn drawn = Drawn::Nothing;
  if (dynamic_cast<const engine::RenderComponent*>(&b)) {
    drawn = Drawn::RenderComponent;
  } else if (dynamic_cast<const ui::Part*>(&b)) {
    drawn = Drawn::UiPart;
  } else if (dynamic_cast<const ui::WorldText*>(&b)) {
    drawn = Drawn::WorldText;
  }
  // Types that draw nothing are stored as well. They would otherwise go through the three casts on
  // each visit.
  drawnKinds_.emplace(type, drawn);
  return drawn;
}

// Visits the object, then its children, and sorts what draws into the member lists. An inactive
// object ends the visit for its whole subtree. The order of the visit settles ties later on,
// between equal depths for instance.
void SceneCollector::walk(engine::SceneObject& object, const glm::mat4& parent) {
  if (!object.activeSelf()) return;
  const glm::mat4 world = parent * object.localMatrix();
  for (std::size_t i = 0; i < object.behaviourCount(); ++i) {
    engine::Behaviour* b = object.behaviour(i);
    if (!b || !b->isActiveAndEnabled()) continue;
    const Drawn drawn = drawnKindOf(*b);
    if (drawn == Drawn::Nothing) continue;
    if (drawn == Drawn::RenderComponent) {
      // The static casts here and below rest on drawnKindOf and renderKind. A class that reports
      // the wrong kind would be read as another type.
      auto* rc = static_cast<engine::RenderComponent*>(b);
      switch (rc->renderKind()) {
        case engine::RenderComponent::Kind::Camera:
          cameras_.push_back(static_cast<engine::Camera*>(rc));
          break;
        case engine::RenderComponent::Kind::Light:
          // The first active light of the walk wins and later ones are ignored.
          if (!light_) light_ = static_cast<engine::Light*>(rc);
          break;
        case engine::RenderComponent::Kind::MeshRenderer: {
          auto* r = static_cast<engine::MeshRenderer*>(rc);
          const auto* filter = object.getComponent<engine::MeshFilter>();
          if (!filter || !filter->mesh() || !r->material() || filter->mesh()->indices().empty()) break;
          // Keeps plain pointers to the mesh, material and block, which the scene owns. The last
          // field marks mirrored placements by a negative determinant: scale (-1, 1, 1) is
          // mirrored, while (-1, -1, 1) is merely a half turn.
          meshes_.push_back({filter->mesh().get(), r->material().get(), &r->propertyBlock(), world, object.layer(),
                             glm::determinant(glm::mat3(world)) < 0.f});
          break;
        }
        case engine::RenderComponent::Kind::SpriteRenderer: {
          auto* r = static_cast<engine::SpriteRenderer*>(rc);
          // A renderer without a sprite is dropped here because addSprite dereferences the sprite
          // unchecked.
          if (r->sprite()) quads_.push_back({QuadKind::Sprite, r, world, object.layer(), r->sortingOrder()});
          break;
        }
        case engine::RenderComponent::Kind::ParticleSystem: {
          auto* p = static_cast<engine::ParticleSystem*>(rc);
          if (p->isAlive()) quads_.push_back({QuadKind::Particles, p, world, object.layer(), 0});
          break;
        }
      }
    } else if (drawn == Drawn::UiPart) {
      auto* part = static_cast<ui::Part*>(b);
      if (part->partKind() == ui::PartKind::Canvas) {
        canvases_.push_back(static_cast<ui::Canvas*>(part));
        // Leaves the whole object, not just the loop: behaviours listed after the canvas are
        // passed over along with the children, while those listed before it have already been
        // gathered.
        return;  // the UI below draws through the canvas's draw list
      }
    } else {
      auto* text = static_cast<ui::WorldText*>(b);
      if (!text->text().empty()) quads_.push_back({QuadKind::Text, text, world, object.layer(), 0});
    }
  }
  for (std::size_t i = 0; i < object.childCount(); ++i) walk(*object.child(i), world);
}

// Fills out from scratch for one picture. The steps build on each other: the walk fills the lists,
// the cameras read them, and the UI comes last because it goes into vertex and batch lists of its
// own.
void SceneCollector::collect(engine::Scene& scene, int width, int height, FramePacket& out) {
  out.clear();
  // pushTriangle looks up texture sizes and tells world batches from UI batches through this
  // pointer, so it has to be set before the first quad.
  out_ = &out;
  // Has to be emptied together with the packet's textures, whose indices it shares.
  sheetSlots_.clear();
  out.width = width;
  out.height = height;
  // A scene without an engine gives null here, which is passed on to the texture lookups.
  resources_ = scene.engine() ? &scene.engine()->resources() : nullptr;
  cameras_.clear();
  light_ = nullptr;
  meshes_.clear();
  quads_.clear();
  canvases_.clear();
  for (std::size_t i = 0; i < scene.rootCount(); ++i) walk(*scene.root(i), glm::mat4(1.f));

  const engine::RenderSettings& settings = engine::RenderSettings::current();
  Lighting& l = out.lighting;
  l.ambient = settings.ambientLight;
  l.fog = settings.fog;
  l.fogMode = settings.fogMode;
  l.fogColor = settings.fogColor;
  l.fogStart = settings.fogStartDistance;
  l.fogEnd = settings.fogEndDistance;
  l.fogDensity = settings.fogDensity;
  if (light_) {
    l.hasLight = true;
    l.lightDirection = light_->direction();
    const math::Color c = light_->color();
    const float k = light_->intensity();
    // The intensity is folded into the colour: 0.5 at intensity 2 becomes 1. Alpha stays 1 and is
    // not scaled.
    l.lightColor = {c.r * k, c.g * k, c.b * k, 1.f};
  }
  if (settings.renderPipeline) {
    out.renderScale = settings.renderPipeline->renderScale;
    out.msaaSamples = settings.renderPipeline->msaaSamples;
  } else {
    const engine::RenderPipelineAsset defaults;
    out.renderScale = defaults.renderScale;
    out.msaaSamples = defaults.msaaSamples;
  }

  // Cameras of lower depth get their pass first, so those of higher depth come later in the
  // packet.
  insertionSort(cameras_, [](const engine::Camera* a, const engine::Camera* b) { return a->depth() < b->depth(); });
  for (const engine::Camera* camera : cameras_) buildCamera(*camera, out);

  insertionSort(canvases_,
                [](const ui::Canvas* a, const ui::Canvas* b) { return a->sortingOrder() < b->sortingOrder(); });
  drawItems_.clear();
  // The canvases share one list, in sorting order. It is not sorted again, so items of a higher
  // canvas are added after those of a lower one.
  for (ui::Canvas* canvas : canvases_) ui::appendDrawList(*canvas, drawItems_);
  for (const ui::DrawItem& item : drawItems_) addUiItem(item, out);
  drawItems_.clear();  // let go of the sprites and textures the items hold
}

// Adds one CameraPass, which refers to its batches as ranges in lists that the cameras share. The
// gathered items are only read, so the next camera starts from the same lists.
void SceneCollector::buildCamera(const engine::Camera& camera, FramePacket& out) {
  CameraPass pass;
  pass.view = camera.viewMatrix();
  pass.projection = camera.projectionMatrix();
  pass.position = camera.sceneObject().position();
  pass.clearFlags = camera.clearFlags();
  pass.background = camera.backgroundColor();

  // Opaque and transparent meshes: equal mesh and material side by side, one batch each.
  pass.firstMeshBatch = static_cast<std::uint32_t>(out.meshBatches.size());
  // Holds indices into meshes_, so filtering by layer copies no matrices.
  visible_.clear();
  for (std::uint32_t i = 0; i < meshes_.size(); ++i)
    if (camera.drawsLayer(meshes_[i].layer)) visible_.push_back(i);
  sorted_.clear();
  for (std::uint32_t i : visible_) {
    const MeshItem& m = meshes_[i];
    // Transparent meshes far first, to blend; opaque ones near first, so the rasteriser's
    // depth test turns away the hidden pixels of those behind before they are shaded.
    const float depth = (pass.view * m.world[3]).z;
    // The negated key lets one ascending sort serve both: transparent depths 10 and 3 become -10
    // and -3, and the far one comes first.
    const float key = m.material->transparent() ? -depth : depth;
    sorted_.push_back({key, 0, i});
  }
  // The final comparison by index leaves no two items equal, so std::sort, which is not stable,
  // still gives a repeatable order for the same keys.
  std::sort(sorted_.begin(), sorted_.end(), [&](const Sorted& a, const Sorted& b) {
    const MeshItem& x = meshes_[a.index];
    const MeshItem& y = meshes_[b.index];
    // Opaque meshes come first as a block. The count of opaque batches further down depends on it.
    if (x.material->transparent() != y.material->transparent()) return !x.material->transparent();
    // For transparent meshes depth outranks mesh and material, so equal ones share a batch only
    // when they end up side by side in depth.
    if (x.material->transparent() && a.key != b.key) return a.key < b.key;
    if (x.mesh->id() != y.mesh->id()) return x.mesh->id() < y.mesh->id();
    // Comparing addresses serves to bring equal materials together. Which material comes first has
    // no meaning.
    if (x.material != y.material) return x.material < y.material;
    if (x.mirrored != y.mirrored) return y.mirrored;
    if (a.key != b.key) return a.key < b.key;
    return a.index < b.index;
  });
  const int baseColor = engine::ShaderProperties::BaseColor();
  const int cap = engine::ShaderProperties::BoundsOcclusionCap();
  const int distance = engine::ShaderProperties::BoundsOcclusionDistance();
  const int bmin = engine::ShaderProperties::BoundsMin();
  const int bmax = engine::ShaderProperties::BoundsMax();
  // Runs parallel to this pass's mesh batches, one entry for each batch opened below.
  batchDepth_.clear();
  for (const Sorted& s : sorted_) {
    const MeshItem& m = meshes_[s.index];
    // Looks only at batches of this pass, so the first mesh of a second camera cannot extend the
    // last batch of the one before.
    MeshBatch* batch = out.meshBatches.size() > pass.firstMeshBatch ? &out.meshBatches.back() : nullptr;
    if (!batch || batch->mesh != m.mesh || batch->material != m.material || batch->mirrored != m.mirrored) {
      MeshBatch b;
      b.mesh = m.mesh;
      b.material = m.material;
      b.mirrored = m.mirrored;
      // Instances are appended while their batch is the last one, so a start and a count are
      // enough to describe them.
      b.firstInstance = static_cast<std::uint32_t>(out.instances.size());
      out.meshBatches.push_back(b);
      batch = &out.meshBatches.back();
      batchDepth_.push_back(s.key);  // an opaque batch's instances go nearest first
    }
    MeshInstance inst;
    inst.model = m.world;
    // The inverse transpose keeps normals perpendicular to their surface under uneven scale: scale
    // (2, 1, 1) gives factors (0.5, 1, 1). The lengths are not restored here.
    const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(m.world)));
    inst.normal0 = math::Vec4(normal[0], 0.f);
    inst.normal1 = math::Vec4(normal[1], 0.f);
    inst.normal2 = math::Vec4(normal[2], 0.f);
    // The colour is stored with the instance, so objects that differ only in their colour override
    // still share a batch.
    inst.color = toVec4(m.block->HasProperty(baseColor) ? m.block->GetColor(baseColor) : m.material->color());
    // Having the cap property switches the bounds on. The w components carry the two scalars: the
    // cap with the minimum, the distance (1 when unset) with the maximum.
    if (m.block->HasProperty(cap)) {
      inst.occlusionMin = math::Vec4(math::Vec3(m.block->GetVector(bmin)), m.block->GetFloat(cap));
      inst.occlusionMax = math::Vec4(math::Vec3(m.block->GetVector(bmax)), m.block->GetFloat(distance, 1.f));
      // One instance with a positive cap marks the whole batch. A cap of 0 leaves the mark as it
      // is.
      if (inst.occlusionMin.w > 0.f) batch->occluded = true;
    }
    out.instances.push_back(inst);
    ++batch->instanceCount;
  }
  pass.meshBatchCount = static_cast<std::uint32_t>(out.meshBatches.size()) - pass.firstMeshBatch;
  // Opaque batches by their nearest instance, nearest first, so that what lies behind the
  // others (the ground under the whole picture) comes last and the depth test turns its hidden
  // pixels away before they are shaded. Transparent batches stay after them, far first.
  std::size_t opaque = 0;
  // The sort above put opaque meshes first, so the opaque batches form a prefix and counting stops
  // at the first transparent one.
  while (opaque < batchDepth_.size() && !out.meshBatches[pass.firstMeshBatch + opaque].material->transparent())
    ++opaque;
  order_.clear();
  for (std::uint32_t i = 0; i < opaque; ++i) order_.push_back({batchDepth_[i], 0, i});
  // Depths 12, 4 and 7 give the batch order 1, 2, 0. The index is relative to the pass's first
  // batch.
  insertionSort(order_, [](const Sorted& a, const Sorted& b) { return a.key < b.key; });
  reordered_.clear();
  for (const Sorted& o : order_) reordered_.push_back(out.meshBatches[pass.firstMeshBatch + o.index]);
  // Writes back over the opaque prefix alone. The instances stay where they are, since a batch
  // carries its own firstInstance along.
  std::copy(reordered_.begin(), reordered_.end(), out.meshBatches.begin() + pass.firstMeshBatch);

  // Sprites, particles and world text: back to front, then by sorting order.
  pass.firstQuadBatch = static_cast<std::uint32_t>(out.worldBatches.size());
  sorted_.clear();
  for (std::uint32_t i = 0; i < quads_.size(); ++i) {
    if (!camera.drawsLayer(quads_[i].layer)) continue;
    // Tested for each camera, as a sprite turned away from one may face another.
    if (quads_[i].kind == QuadKind::Sprite &&
        static_cast<const engine::SpriteRenderer*>(quads_[i].source)->frontOnly() &&
        !seesFront(pass.view, quads_[i].world, camera.orthographic()))
      continue;
    // Depth is measured at the object's origin, so a large or tilted quad is sorted as a whole by
    // that one point.
    sorted_.push_back({(pass.view * quads_[i].world[3]).z, quads_[i].sortingOrder, i});
  }
  std::sort(sorted_.begin(), sorted_.end(), [](const Sorted& a, const Sorted& b) {
    // Larger depth first, which draws the far ones before the near ones. The sorting order decides
    // only between exactly equal depths.
    if (a.key != b.key) return a.key > b.key;
    if (a.order != b.order) return a.order < b.order;
    return a.index < b.index;
  });
  // Its first two columns are the camera's right and up axes in the world, which particles need to
  // face the camera.
  const glm::mat4 cameraToWorld = glm::inverse(pass.view);
  for (const Sorted& s : sorted_) {
    const QuadItem& item = quads_[s.index];
    switch (item.kind) {
      case QuadKind::Sprite:
        addSprite(item, out);
        break;
      case QuadKind::Particles:
        addParticles(item, cameraToWorld, out);
        break;
      case QuadKind::Text: {
        const auto* text = static_cast<const ui::WorldText*>(item.source);
        // World text has no group alpha and no clip rectangle, hence 1 and nullopt.
        addText(text->layout(), text->font(), item.world, 1.f, out.worldVertices, out.worldBatches, std::nullopt, out);
        break;
      }
    }
  }
  pass.quadBatchCount = static_cast<std::uint32_t>(out.worldBatches.size()) - pass.firstQuadBatch;
  out.cameras.push_back(pass);
}

// Builds the sprite's quad in local units around its pivot. At 100 pixels per unit, a 200 x 100
// sprite with pivot (100, 50) spans -1 to 1 across and -0.5 to 0.5 up.
void SceneCollector::addSprite(const QuadItem& item, FramePacket& out) {
  const auto* r = static_cast<const engine::SpriteRenderer*>(item.source);
  const ui::Sprite& sprite = *r->sprite();
  const std::shared_ptr<const ui::Texture>& texture = textures_.textureOf(sprite, resources_);
  // A zero or negative value falls back to 100, which also keeps the divisions below valid.
  const float ppu = sprite.pixelsPerUnit > 0.f ? sprite.pixelsPerUnit : 100.f;
  const math::Vec2 size = sprite.size / ppu;
  const math::Vec2 pivot = sprite.pivot / ppu;
  const float x0 = -pivot.x, y0 = -pivot.y, x1 = size.x - pivot.x, y1 = size.y - pivot.y;
  const math::Rect uv = spriteUv(sprite, texture.get());
  float u0 = uv.xMin(), u1 = uv.xMax(), v0 = uv.yMin(), v1 = uv.yMax();
  // Swapping the texture edges mirrors the picture inside its rectangle. The quad and its pivot do
  // not move.
  if (r->flipX()) std::swap(u0, u1);
  if (r->flipY()) std::swap(v0, v1);
  const math::Vec3 p[4] = {transformPoint(item.world, x0, y0), transformPoint(item.world, x1, y0),
                           transformPoint(item.world, x1, y1), transformPoint(item.world, x0, y1)};
  const math::Vec2 t[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  pushQuad(out.worldVertices, out.worldBatches, textureIndex(texture, out), std::nullopt, p, t, toVec4(r->color()));
}

// Adds a camera-facing quad for each particle. Particle positions are used as world positions, so
// the item's own matrix counts only for the sorting in buildCamera.
void SceneCollector::addParticles(const QuadItem& item, const glm::mat4& cameraToWorld, FramePacket& out) {
  const auto* system = static_cast<const engine::ParticleSystem*>(item.source);
  static const std::string kDot = "FX/SoftDot";
  const int texture = textureIndex(textures_.textureNamed(kDot, resources_), out);
  // Normalised so that a scale in the camera's matrix does not change the size of the particles.
  const math::Vec3 right = glm::normalize(math::Vec3(cameraToWorld[0]));
  const math::Vec3 up = glm::normalize(math::Vec3(cameraToWorld[1]));
  const math::Vec2 t[4] = {{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}};
  const engine::Particle* particles = system->particles();
  for (int i = 0; i < system->particleCount(); ++i) {
    const engine::Particle& p = particles[i];
    const float life = std::clamp(p.age / p.lifetime, 0.f, 1.f);
    // Half the edge length, shrinking to half its value over the lifetime: size 2 gives 1 at birth
    // and 0.5 at the end.
    const float half = p.size * (1.f - 0.5f * life) * 0.5f;
    const math::Vec3 r = right * half, u = up * half;
    const math::Vec3 q[4] = {p.position - r - u, p.position + r - u, p.position + r + u, p.position - r + u};
    math::Vec4 color = toVec4(p.color);
    // Fades slowly at first and then faster: 0.75 of the alpha is left at half the lifetime, and
    // none at its end.
    color.a *= 1.f - life * life;
    pushQuad(out.worldVertices, out.worldBatches, texture, std::nullopt, q, t, color);
  }
}

// Adds one quad for each visible glyph of a finished layout. toTarget takes layout coordinates to
// the world or to the screen, which lets world text and UI labels share this code.
void SceneCollector::addText(const ui::TextLayout& layout, const std::shared_ptr<const ui::Font>& font,
                             const glm::mat4& toTarget, float alphaScale, std::vector<QuadVertex>& vertices,
                             std::vector<QuadBatch>& batches, const std::optional<math::Rect>& clip, FramePacket& out) {
  (void)out;
  const ui::Font* f = font ? font.get() : ui::Font::defaultFont().get();
  // Each character from the face its layout measured it with.
  GlyphAtlas::FaceLevels& faces = atlas_.facesFor(f);
  for (const ui::Glyph& g : layout.glyphs) {
    if (g.whitespace) continue;
    const GlyphAtlas::Glyph& a = atlas_.glyph(atlas_.faceIn(faces, *f, g.character, g.bold), g.character);
    if (!a.drawn) continue;
    const float s = g.size;
    // The atlas measures glyphs for a text size of 1: at size 32 an offset of 0.25 becomes 8.
    const float left = g.box.x + a.offset.x * s;
    const float top = g.baseline + a.offset.y * s;
    const float right = left + a.size.x * s;
    // Layout y runs upwards, so the bottom lies below the top by the glyph's height.
    const float bottom = top - a.size.y * s;
    // Italics lean around the baseline: a corner 10 above it moves right by 2, and one 5 below it
    // moves left by 1.
    const float slant = g.italic ? 0.2f : 0.f;
    const math::Vec3 p[4] = {transformPoint(toTarget, left + slant * (bottom - g.baseline), bottom),
                             transformPoint(toTarget, right + slant * (bottom - g.baseline), bottom),
                             transformPoint(toTarget, right + slant * (top - g.baseline), top),
                             transformPoint(toTarget, left + slant * (top - g.baseline), top)};
    // uv0 belongs to the top left corner and uv1 to the bottom right, while the positions start at
    // the bottom left, so v runs from uv1 to uv0.
    const math::Vec2 t[4] = {{a.uv0.x, a.uv1.y}, {a.uv1.x, a.uv1.y}, {a.uv1.x, a.uv0.y}, {a.uv0.x, a.uv0.y}};
    math::Vec4 color = toVec4(g.color);
    // Glyph colours come from the layout and not from the draw item, so a label's group alpha has
    // to be applied here.
    color.a *= alphaScale;
    pushQuad(vertices, batches, kGlyphTexture, clip, p, t, color);
  }
}

// Turns one draw item into triangles: labels as glyphs, raw images as a single quad, and images as
// nine slices, a single quad or a fan, depending on type and fill. The item's clip goes along into
// the batches.
void SceneCollector::addUiItem(const ui::DrawItem& item, FramePacket& out) {
  const math::Vec4 color = toVec4(item.color);
  auto quadIn = [&](int texture, const math::Rect& r, const math::Rect& uv) {
    const math::Vec3 p[4] = {
        transformPoint(item.localToScreen, r.xMin(), r.yMin()), transformPoint(item.localToScreen, r.xMax(), r.yMin()),
        transformPoint(item.localToScreen, r.xMax(), r.yMax()), transformPoint(item.localToScreen, r.xMin(), r.yMax())};
    const math::Vec2 t[4] = {
        {uv.xMin(), uv.yMin()}, {uv.xMax(), uv.yMin()}, {uv.xMax(), uv.yMax()}, {uv.xMin(), uv.yMax()}};
    pushQuad(out.uiVertices, out.uiBatches, texture, item.clip, p, t, color);
  };

  switch (item.kind) {
    case ui::DrawKind::Label:
      if (item.text)
        addText(*item.text, item.font, item.localToScreen, item.groupAlpha, out.uiVertices, out.uiBatches, item.clip,
                out);
      return;
    case ui::DrawKind::RawImage:
      // A raw image takes its texture range as given. Without a texture it becomes a plain
      // rectangle.
      quadIn(textureIndex(item.texture, out), item.drawRect, item.uvRect);
      return;
    case ui::DrawKind::Image:
      break;
  }
  // Leaving before the texture lookup keeps an invisible image from taking up a place in the
  // texture list or a sheet layer.
  if (item.color.a <= 0.f) return;
  const ui::Sprite* sprite = item.sprite.get();
  const std::shared_ptr<const ui::Texture>* texture = nullptr;
  // Gives the pointer below something to refer to when there is no sprite. Its null texture then
  // turns into kWhiteTexture.
  static const std::shared_ptr<const ui::Texture> kNone;
  texture = sprite ? &textures_.textureOf(*sprite, resources_) : &kNone;
  const int tex = textureIndex(*texture, out);
  const math::Rect base = sprite ? spriteUv(*sprite, texture->get()) : math::Rect{0.f, 0.f, 1.f, 1.f};
  const auto type = static_cast<ui::Image::Type>(item.imageType);
  const auto method = static_cast<ui::Image::FillMethod>(item.fillMethod);

  const bool linearFill = type == ui::Image::Type::Filled &&
                          (method == ui::Image::FillMethod::Horizontal || method == ui::Image::FillMethod::Vertical);
  if ((type == ui::Image::Type::Sliced || linearFill) && sprite && (sprite->border != math::Vec4(0.f)) &&
      texture->get()) {
    // Nine-slicing: the corners keep their size, the edges and the middle stretch. A linear
    // fill of a bordered sprite is sliced into its filled part, so a rounded bar keeps its
    // rounded ends at every amount instead of being cut off square.
    const float ppu = sprite->pixelsPerUnit > 0.f ? sprite->pixelsPerUnit : 100.f;
    // Converts border pixels to canvas units: with a reference of 100 and a sprite at 200 pixels
    // per unit, a border of 20 becomes 10.
    const float k = (item.canvas ? item.canvas->referencePixelsPerUnit() : 100.f) / ppu;
    const math::Rect r = item.drawRect;
    math::Vec4 b = sprite->border * k;  // left, bottom, right, top
    // Borders wider than the rectangle are shrunk together: 30 and 30 in a width of 40 become 20
    // and 20, leaving no middle. Without this the slices would overlap.
    const float sx = b.x + b.z > r.width && b.x + b.z > 0.f ? r.width / (b.x + b.z) : 1.f;
    const float sy = b.y + b.w > r.height && b.y + b.w > 0.f ? r.height / (b.y + b.w) : 1.f;
    b.x *= sx, b.z *= sx, b.y *= sy, b.w *= sy;
    const float tw = static_cast<float>((*texture)->width), th = static_cast<float>((*texture)->height);
    const float xs[4] = {r.xMin(), r.xMin() + b.x, r.xMax() - b.z, r.xMax()};
    const float ys[4] = {r.yMin(), r.yMin() + b.y, r.yMax() - b.w, r.yMax()};
    // The texture cuts use the unscaled border in texture pixels, while xs and ys use the scaled
    // one. Shrunk corners therefore show their whole picture at a smaller size.
    const float us[4] = {base.xMin(), base.xMin() + sprite->border.x / tw, base.xMax() - sprite->border.z / tw,
                         base.xMax()};
    const float vs[4] = {base.yMin(), base.yMin() + sprite->border.y / th, base.yMax() - sprite->border.w / th,
                         base.yMax()};
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 3; ++x) {
        // Skips cells without area, such as the middle column when the borders meet.
        if (xs[x + 1] - xs[x] <= 0.f || ys[y + 1] - ys[y] <= 0.f) continue;
        quadIn(tex, {xs[x], ys[y], xs[x + 1] - xs[x], ys[y + 1] - ys[y]},
               {us[x], vs[y], us[x + 1] - us[x], vs[y + 1] - vs[y]});
      }
    }
    return;
  }

  const bool radial = type == ui::Image::Type::Filled &&
                      (method == ui::Image::FillMethod::Radial90 || method == ui::Image::FillMethod::Radial180 ||
                       method == ui::Image::FillMethod::Radial360);
  if (!radial) {
    // The texture range is narrowed by spriteFraction, while the rectangle is drawn as the item
    // gives it.
    quadIn(tex, item.drawRect, subRect(base, item.spriteFraction));
    return;
  }
  if (item.fillAmount <= 0.f) return;

  // Radial fills: a fan from the fill's centre, swept from the origin by the fill amount. The
  // angles are taken in the rectangle's own unit square, so a share of the sweep is the same
  // share of the picture whatever the rectangle's proportions.
  const math::Rect r = item.drawRect;
  const math::Rect unit{0.f, 0.f, 1.f, 1.f};
  // Wraps any origin into 0 to 3, so it can index the tables below: -1 becomes 3 and 5 becomes 1.
  const int origin = ((item.fillOrigin % 4) + 4) % 4;
  math::Vec2 centre;
  // Angles are in degrees, counter-clockwise from the rectangle's right, so a clockwise sweep
  // counts down from start.
  float start = 0.f, range = 360.f;
  constexpr float kRad = 0.017453292f;
  if (method == ui::Image::FillMethod::Radial360) {
    centre = {0.5f, 0.5f};
    const float starts[4] = {-90.f, 0.f, 90.f, 180.f};  // bottom, right, top, left
    start = starts[origin];
  } else if (method == ui::Image::FillMethod::Radial180) {
    range = 180.f;
    // The centre is the middle of one side. Origin 0 is the bottom: the clockwise sweep starts at
    // 180, passes straight up at 90 and ends at 0.
    const math::Vec2 centres[4] = {{0.5f, 0.f}, {0.f, 0.5f}, {0.5f, 1.f}, {1.f, 0.5f}};
    const float starts[4] = {180.f, 90.f, 0.f, -90.f};
    centre = centres[origin];
    start = starts[origin];
  } else {
    range = 90.f;
    // The centre is a corner. Origin 0 is the bottom left: the clockwise sweep runs from 90,
    // straight up, to 0.
    const math::Vec2 centres[4] = {{0.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}, {1.f, 0.f}};
    const float starts[4] = {90.f, 0.f, -90.f, 180.f};
    centre = centres[origin];
    start = starts[origin];
  }
  // Clockwise sweeps turn towards smaller angles; counter-clockwise ones start at the other
  // end of the range so the same part of the picture fills first.
  const float sweep = std::clamp(item.fillAmount, 0.f, 1.f) * range;
  // A full-circle fill from the bottom at amount 0.25 runs clockwise from -90 to -180, which
  // covers the lower left quarter.
  float from = start, to = start - sweep;
  if (!item.fillClockwise) {
    if (method == ui::Image::FillMethod::Radial360) {
      to = start + sweep;
    } else {
      // For a quarter fill at origin 0 and amount 0.5, the counter-clockwise sweep runs from 0 to
      // 45 instead of from 90 to 45.
      from = start - range;
      to = from + sweep;
    }
  }
  std::array<float, 128> angles{};
  std::size_t n = 0;
  const float lo = std::min(from, to), hi = std::max(from, to);
  // Steps of 5 degrees at most: 90 degrees take 18 steps. A full circle gives 73 angles, and with
  // up to 4 corners they fit in the 128 places.
  const int steps = std::max(1, static_cast<int>(std::ceil((hi - lo) / 5.f)));
  for (int i = 0; i <= steps && n < angles.size(); ++i)
    angles[n++] = lo + (hi - lo) * static_cast<float>(i) / static_cast<float>(steps);
  const math::Vec2 corners[4] = {{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}};
  // The rectangle's corners inside the sweep become fan angles too. A triangle reaching across a
  // corner would otherwise cut it off.
  for (const math::Vec2& c : corners) {
    const math::Vec2 d = c - centre;
    // A quarter fill has its centre on a corner, and that corner has no direction from it.
    if (glm::length(d) < 1e-4f) continue;
    // atan2 answers within -180 to 180, while the sweep may lie elsewhere, so the angle is shifted
    // by full turns: in a sweep from 180 to 270, -135 becomes 225.
    float a = std::atan2(d.y, d.x) / kRad;
    while (a < lo) a += 360.f;
    while (a > hi && a - 360.f >= lo) a -= 360.f;
    // The ends of the sweep are in the list already, so corners have to lie strictly between them.
    if (a > lo && a < hi && n < angles.size()) angles[n++] = a;
  }
  // Puts the corners among the steps. Only the first n entries are sorted, as the rest are unused
  // zeros.
  std::sort(angles.begin(), angles.begin() + static_cast<std::ptrdiff_t>(n));
  const math::Rect uvRect = subRect(base, item.spriteFraction);
  // Maps a point of the unit square to the screen and to the texture by the same fractions, so the
  // picture is uncovered in place and not stretched.
  auto vertexAt = [&](math::Vec2 u) {
    return QuadVertex{transformPoint(item.localToScreen, r.xMin() + u.x * r.width, r.yMin() + u.y * r.height),
                      {uvRect.xMin() + u.x * uvRect.width, uvRect.yMin() + u.y * uvRect.height},
                      color};
  };
  const QuadVertex c = vertexAt(centre);
  // Neighbouring triangles use the same angle for their shared edge, so they meet without a gap. A
  // corner that falls on a step adds just an empty triangle.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const float a0 = angles[i] * kRad, a1 = angles[i + 1] * kRad;
    const QuadVertex p0 = vertexAt(exitPoint(unit, centre, {std::cos(a0), std::sin(a0)}));
    const QuadVertex p1 = vertexAt(exitPoint(unit, centre, {std::cos(a1), std::sin(a1)}));
    pushTriangle(out.uiVertices, out.uiBatches, tex, item.clip, c, p0, p1);
  }
}

}  // namespace render
