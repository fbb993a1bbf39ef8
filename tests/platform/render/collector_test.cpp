// The frame packet: instanced batches of equal meshes, per-renderer colours, layer culling,
// back-to-front transparent quads, camera order, and UI quads for images, fills and labels
// (each character from the face that has it).
#include "platform/render/scene_collector.h"
#include "platform/render/textures.h"
#include "platform/ui/assets.h"
#include "platform/ui/canvas.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/world_text.h"
#include "scene_support.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using rendertest::SceneFixture;

class CollectorTest : public ::testing::Test, public SceneFixture {
 protected:
  render::FramePacket& Collect() {
    collector_.collect(scene(), 1080, 1920, packet_);
    return packet_;
  }
  render::SceneCollector collector_;
  render::FramePacket packet_;
};

TEST_F(CollectorTest, EqualMeshesAndMaterialsShareOneBatchAndKeepTheirOwnColours) {
  AddCamera({0, 0, -20});
  auto cube = engine::Mesh::RoundedCube();
  auto box = engine::Mesh::Box();
  auto lit = engine::Material::Lit({1, 1, 1, 1});
  for (int i = 0; i < 150; ++i) {
    auto& r = AddMesh(cube, lit, {static_cast<float>(i % 10), static_cast<float>(i / 10), 0});
    if (i == 7) {
      engine::MaterialPropertyBlock block;
      block.SetColor("_BaseColor", {1, 0, 0, 1});
      r.SetPropertyBlock(block);
    }
  }
  AddMesh(box, lit, {0, 0, 5});
  const render::FramePacket& p = Collect();
  ASSERT_EQ(p.cameras.size(), 1u);
  ASSERT_EQ(p.meshBatches.size(), 2u);
  const render::MeshBatch& blocks = p.meshBatches[0].mesh == cube.get() ? p.meshBatches[0] : p.meshBatches[1];
  EXPECT_EQ(blocks.instanceCount, 150u);
  int red = 0;
  for (std::uint32_t i = 0; i < blocks.instanceCount; ++i) {
    const math::Vec4 c = p.instances[blocks.firstInstance + i].color;
    if (c == math::Vec4(1, 0, 0, 1))
      ++red;
    else
      EXPECT_EQ(c, math::Vec4(1, 1, 1, 1));
  }
  EXPECT_EQ(red, 1);
}

TEST_F(CollectorTest, CamerasDrawOnlyTheirLayersInDepthOrder) {
  auto& late = AddCamera({0, 0, -20});
  late.setDepth(5);
  late.setCullingMask(1u << 12);
  auto& early = AddCamera({0, 0, -20});
  early.setDepth(-1);
  early.setCullingMask(1u << 0);
  auto lit = engine::Material::Lit({1, 1, 1, 1});
  AddMesh(engine::Mesh::Box(), lit, {0, 0, 0}).sceneObject().setLayer(12);
  AddMesh(engine::Mesh::Quad(), lit, {0, 0, 0});
  AddMesh(engine::Mesh::Plane(), lit, {0, 0, 0}).sceneObject().setActive(false);
  const render::FramePacket& p = Collect();
  ASSERT_EQ(p.cameras.size(), 2u);
  EXPECT_EQ(p.cameras[0].background, early.backgroundColor());
  ASSERT_EQ(p.cameras[0].meshBatchCount, 1u);
  EXPECT_EQ(p.meshBatches[p.cameras[0].firstMeshBatch].mesh->name(), "Quad");
  ASSERT_EQ(p.cameras[1].meshBatchCount, 1u);
  EXPECT_EQ(p.meshBatches[p.cameras[1].firstMeshBatch].mesh->name(), "Box");
}

TEST_F(CollectorTest, TransparentQuadsGoFarthestFirst) {
  AddCamera({0, 0, -10});
  auto sprite = rendertest::CircleSprite();
  AddSprite(sprite, {0, 0, 1}).setColor({0, 1, 0, 1});
  AddSprite(sprite, {0, 0, 8}).setColor({1, 0, 0, 1});
  AddSprite(sprite, {0, 0, 4}).setColor({0, 0, 1, 1});
  const render::FramePacket& p = Collect();
  ASSERT_EQ(p.worldVertices.size(), 18u);
  EXPECT_EQ(p.worldVertices[0].color, math::Vec4(1, 0, 0, 1));
  EXPECT_EQ(p.worldVertices[6].color, math::Vec4(0, 0, 1, 1));
  EXPECT_EQ(p.worldVertices[12].color, math::Vec4(0, 1, 0, 1));
  ASSERT_EQ(p.worldBatches.size(), 1u) << "one texture: one batch";
  // A 100-pixel sprite at 100 pixels per unit is one unit wide, centred on its object.
  EXPECT_FLOAT_EQ(p.worldVertices[0].position.x, -0.5f);
  EXPECT_FLOAT_EQ(p.worldVertices[1].position.x, 0.5f);
}

// A batch's shader samples every source its quads use for each pixel, so world quads (large:
// the icon faces over the blocks) keep one source a batch, still farthest first.
TEST_F(CollectorTest, WorldQuadsKeepOneSourceABatchInTheirDepthOrder) {
  AddCamera({0, 0, -10});
  auto sprite = rendertest::CircleSprite();
  AddSprite(sprite, {0, 0, 8});
  auto& label = scene().create("Label");
  label.setLocalPosition({0, 0, 4});
  auto& text = label.addComponent<ui::WorldText>();
  text.setText("Hi");
  text.setFontSize(0.5f);
  text.setSize({2, 1});
  AddSprite(sprite, {0, 0, 1});
  AddSprite(sprite, {0.5f, 0, 0.5f});
  const render::FramePacket& p = Collect();
  ASSERT_EQ(p.worldBatches.size(), 3u);
  const std::uint8_t sources[3] = {render::kUsesSheet, render::kUsesGlyphs, render::kUsesSheet};
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(p.worldBatches[i].sources, sources[i]) << i;
  EXPECT_EQ(p.worldBatches[0].vertexCount, 6u);
  EXPECT_EQ(p.worldBatches[1].vertexCount, 12u) << "two glyphs";
  EXPECT_EQ(p.worldBatches[2].vertexCount, 12u) << "the two near sprites together";
  for (std::size_t i = 1; i < 3; ++i)
    EXPECT_EQ(p.worldBatches[i].firstVertex, p.worldBatches[i - 1].firstVertex + p.worldBatches[i - 1].vertexCount);
}

// Opaque batches go nearest first by their nearest instance, so what lies behind everything
// (a ground under the whole picture) is drawn last and its hidden pixels fail the depth test
// before they are shaded; transparent batches follow, farthest first. Only the darkened
// instances' batch asks for the darkening.
TEST_F(CollectorTest, OpaqueBatchesGoNearestFirstAndTransparentOnesFollow) {
  AddCamera({0, 0, -10});
  auto ground = engine::Mesh::Box({60, 40, 10});
  auto cube = engine::Mesh::RoundedCube();
  auto glass = engine::Material::Lit({1, 1, 1, 0.5f});
  glass->setTransparent(true);
  AddMesh(ground, engine::Material::Lit({0.6f, 0.8f, 1, 1}), {0, 0, 12});
  AddMesh(engine::Mesh::Quad(), glass, {0, 0, 0});
  auto& near = AddMesh(cube, engine::Material::Lit({1, 0, 0, 1}), {1, 0, 1});
  AddMesh(cube, near.material(), {-1, 0, 2});
  AddMesh(engine::Mesh::Box(), engine::Material::Lit({0, 1, 0, 1}), {0, 2, 3});
  engine::MaterialPropertyBlock darkened;
  darkened.SetFloat(engine::ShaderProperties::BoundsOcclusionCap(), 0.5f);
  near.SetPropertyBlock(darkened);
  const render::FramePacket& p = Collect();
  ASSERT_EQ(p.meshBatches.size(), 4u);
  EXPECT_EQ(p.meshBatches[0].mesh, cube.get());
  EXPECT_EQ(p.meshBatches[0].instanceCount, 2u);
  EXPECT_TRUE(p.meshBatches[0].occluded);
  EXPECT_EQ(p.meshBatches[1].mesh->name(), "Box");
  EXPECT_EQ(p.meshBatches[1].instanceCount, 1u);
  EXPECT_FALSE(p.meshBatches[1].occluded);
  EXPECT_EQ(p.meshBatches[2].mesh, ground.get()) << "the ground behind everything last of the opaque ones";
  EXPECT_EQ(p.meshBatches[3].mesh->name(), "Quad") << "transparent after every opaque batch";
}

// The turn that points local -z along `to`.
math::Quat TurnFrontTo(math::Vec3 to) {
  const math::Vec3 from{0, 0, -1};
  to = glm::normalize(to);
  const math::Vec3 axis = glm::cross(from, to);
  if (glm::length(axis) < 1e-6f)
    return glm::dot(from, to) > 0.f ? math::Quat(1, 0, 0, 0) : glm::angleAxis(3.14159265f, math::Vec3(0, 1, 0));
  return glm::angleAxis(std::acos(std::clamp(glm::dot(from, to), -1.f, 1.f)), glm::normalize(axis));
}

// A front-only sprite is left out when the camera is behind its plane; any other sprite is
// drawn from both sides. The camera is at z -10 looking along +z.
TEST(CollectorFrontOnly, ASpriteDrawnFromTheFrontOnlyIsLeftOutWhenTheCameraIsBehindIt) {
  struct Case {
    const char* what;
    bool frontOnly;
    bool orthographic;
    math::Vec3 position;
    math::Vec3 front;  // where the sprite's local -z points
    math::Vec3 scale;
    bool drawn;
  };
  const math::Vec3 toCamera{0, 0, -1}, away{0, 0, 1}, one{1, 1, 1};
  const Case cases[] = {
      {"facing the camera", true, false, {0, 0, 0}, toCamera, one, true},
      {"turned away", true, false, {0, 0, 0}, away, one, false},
      {"turned away, drawn both ways", false, false, {0, 0, 0}, away, one, true},
      {"turned away, orthographic", true, true, {0, 0, 0}, away, one, false},
      {"mirrored across x: its front still faces the camera", true, false, {0, 0, 0}, toCamera, {-1, 1, 1}, true},
      {"mirrored across z: its front now faces away", true, false, {0, 0, 0}, toCamera, {1, 1, -1}, false},
      // Off to the side and turned mostly sideways: the perspective eye is behind its plane,
      // the orthographic view direction still meets its front.
      {"to the side, perspective", true, false, {5, 0, 0}, {1, 0, -0.2f}, one, false},
      {"to the side, orthographic", true, true, {5, 0, 0}, {1, 0, -0.2f}, one, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SceneFixture fixture;
    auto& camera = fixture.scene().create("Camera");
    camera.setPosition({0, 0, -10});
    camera.addComponent<engine::Camera>().setOrthographic(c.orthographic);
    auto& sprite = fixture.AddSprite(rendertest::CircleSprite(), c.position);
    sprite.setFrontOnly(c.frontOnly);
    sprite.sceneObject().setLocalRotation(TurnFrontTo(c.front));
    sprite.sceneObject().setLocalScale(c.scale);
    render::SceneCollector collector;
    render::FramePacket packet;
    collector.collect(fixture.scene(), 1080, 1920, packet);
    EXPECT_EQ(packet.worldVertices.size(), c.drawn ? 6u : 0u);
  }
}

TEST_F(CollectorTest, RenderSettingsReachThePacket) {
  engine::RenderSettings& s = engine::RenderSettings::current();
  s.ambientLight = {0.1f, 0.2f, 0.3f, 1};
  s.fog = true;
  s.fogMode = engine::FogMode::Linear;
  s.fogStartDistance = 3;
  s.fogEndDistance = 9;
  AddLight({90, 0, 0}).setIntensity(2);
  const render::FramePacket& p = Collect();
  EXPECT_EQ(p.lighting.ambient, s.ambientLight);
  EXPECT_TRUE(p.lighting.fog);
  EXPECT_EQ(p.lighting.fogMode, engine::FogMode::Linear);
  EXPECT_FLOAT_EQ(p.lighting.fogEnd, 9);
  ASSERT_TRUE(p.lighting.hasLight);
  EXPECT_NEAR(p.lighting.lightDirection.y, -1.f, 1e-5f);  // pitched 90 degrees: straight down
  EXPECT_FLOAT_EQ(p.lighting.lightColor.r, 2.f);
}

class UiCollectorTest : public CollectorTest {
 protected:
  UiCollectorTest() {
    auto& root = ui::createUiObject(scene(), "Canvas", nullptr);
    auto& canvas = root.sceneObject().addComponent<ui::Canvas>();
    canvas.setScreenSize(math::Vec2(1080, 1920));
    root_ = &root.sceneObject();
  }
  ui::RectTransform& Child(math::Vec2 size) {
    auto& rt = ui::createUiObject(scene(), "Child", root_);
    rt.setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rt.setSizeDelta(size);
    return rt;
  }
  engine::SceneObject* root_ = nullptr;
};

TEST_F(UiCollectorTest, RadialFillCoversItsShareOfTheRectangle) {
  struct Case {
    ui::Image::FillMethod method;
    float amount;
    float share;
  };
  for (const Case& c :
       {Case{ui::Image::FillMethod::Radial360, 1.f, 1.f}, Case{ui::Image::FillMethod::Radial360, 0.25f, 0.25f},
        Case{ui::Image::FillMethod::Radial180, 0.5f, 0.5f}, Case{ui::Image::FillMethod::Radial90, 0.5f, 0.5f},
        Case{ui::Image::FillMethod::Radial90, 0.f, 0.f}}) {
    SCOPED_TRACE(static_cast<int>(c.method) * 100 + static_cast<int>(c.amount * 100));
    auto& rt = Child({200, 100});
    auto& image = rt.sceneObject().addComponent<ui::Image>();
    image.setType(ui::Image::Type::Filled);
    image.setFillMethod(c.method);
    image.setFillAmount(c.amount);
    const render::FramePacket& p = Collect();
    double area = 0.0;
    for (std::size_t i = 0; i + 2 < p.uiVertices.size(); i += 3) {
      const math::Vec3 a = p.uiVertices[i].position, b = p.uiVertices[i + 1].position, d = p.uiVertices[i + 2].position;
      area += std::abs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) * 0.5;
    }
    EXPECT_NEAR(area / (200.0 * 100.0), c.share, 0.01);
    scene().destroyImmediate(&rt.sceneObject());
  }
}

// A bar's linear fill on a rounded sprite is nine-sliced into its filled part: at every amount
// the drawn part ends where the fill does, and its far end takes the sprite's own rounded edge
// (the sprite's last column), not a column cut from the middle of the picture.
TEST_F(UiCollectorTest, ALinearFillOfABorderedSpriteKeepsItsRoundedEnds) {
  render::registerBuiltinSprites(engine().resources());
  struct Case {
    ui::Image::FillMethod method;
    float amount;
  };
  for (const Case& c : {Case{ui::Image::FillMethod::Horizontal, 1.f}, Case{ui::Image::FillMethod::Horizontal, 0.5f},
                        Case{ui::Image::FillMethod::Horizontal, 0.1f}, Case{ui::Image::FillMethod::Vertical, 0.4f}}) {
    const bool horizontal = c.method == ui::Image::FillMethod::Horizontal;
    SCOPED_TRACE(::testing::Message() << (horizontal ? "horizontal " : "vertical ") << c.amount);
    auto& rt = Child(horizontal ? math::Vec2{300, 60} : math::Vec2{60, 300});
    auto& image = rt.sceneObject().addComponent<ui::Image>();
    image.setSprite(ui::loadSprite(engine().resources(), "UI/RoundedRect"));
    image.setType(ui::Image::Type::Filled);
    image.setFillMethod(c.method);
    image.setFillAmount(c.amount);
    const render::FramePacket& p = Collect();
    ASSERT_FALSE(p.uiVertices.empty());
    float lo = 1e9f, hi = -1e9f, uvLo = 1e9f, uvHi = -1e9f;
    for (const render::QuadVertex& v : p.uiVertices) {
      const float at = horizontal ? v.position.x : v.position.y;
      const float uv = horizontal ? v.uv.x : v.uv.y;
      lo = std::min(lo, at), hi = std::max(hi, at), uvLo = std::min(uvLo, uv), uvHi = std::max(uvHi, uv);
    }
    EXPECT_NEAR(hi - lo, 300.f * c.amount, 0.01f) << "the filled part only";
    // The built-in rounded rectangle sits at the start of its sheet layer: 64 of 128 pixels.
    EXPECT_NEAR(uvLo, 0.f, 1e-5f);
    EXPECT_NEAR(uvHi, 0.5f, 1e-5f) << "the far end is the sprite's own edge";
    scene().destroyImmediate(&rt.sceneObject());
  }
}

TEST_F(UiCollectorTest, LabelsDrawTheirGlyphsWithTheGroupAlpha) {
  auto& rt = Child({600, 100});
  auto& group = rt.sceneObject().addComponent<ui::CanvasGroup>();
  group.setAlpha(0.5f);
  auto& label = rt.sceneObject().addComponent<ui::Label>();
  label.setText("Hi <color=#FF0000>there</color>");
  label.setColor({1, 1, 1, 1});
  const render::FramePacket& p = Collect();
  ASSERT_EQ(p.uiVertices.size(), 7u * 6u) << "one quad per visible character";
  EXPECT_EQ(p.uiBatches.size(), 1u);
  EXPECT_EQ(p.uiBatches[0].texture, render::kGlyphTexture);
  EXPECT_FLOAT_EQ(p.uiVertices[0].color.a, 0.5f);
  EXPECT_EQ(p.uiVertices.back().color, math::Vec4(1, 0, 0, 0.5f));
}

// Buttons as the kit draws them (a nine-sliced panel, a radial fill and a label each) are one
// batch: the kit's sprites sit on the sprite sheet and glyphs need no texture of the batch's
// own. Only a second large texture starts a batch of its own; sheet coordinates are scaled to
// the part of the layer the texture fills.
TEST_F(UiCollectorTest, KitSpritesAndLabelsShareOneBatchAndLargeTexturesSplitIt) {
  render::registerBuiltinSprites(engine().resources());
  for (int i = 0; i < 3; ++i) {
    auto& button = Child({300, 100});
    auto& panel = button.sceneObject().addComponent<ui::Image>();
    panel.setSprite(ui::loadSprite(engine().resources(), "UI/RoundedRect"));
    panel.setType(ui::Image::Type::Sliced);
    auto& fillRect = ui::createUiObject(scene(), "Fill", &button.sceneObject());
    auto& fill = fillRect.sceneObject().addComponent<ui::Image>();
    fill.setSprite(ui::loadSprite(engine().resources(), "UI/Circle"));
    fill.setType(ui::Image::Type::Filled);
    fill.setFillMethod(ui::Image::FillMethod::Radial360);
    fill.setFillAmount(0.6f);
    auto& labelRect = ui::createUiObject(scene(), "Label", &button.sceneObject());
    labelRect.setSizeDelta({300, 100});
    labelRect.sceneObject().addComponent<ui::Label>().setText("Go");
  }
  const render::FramePacket& kit = Collect();
  ASSERT_EQ(kit.uiBatches.size(), 1u);
  EXPECT_EQ(kit.sheetTextures.size(), 2u);
  bool glyphs = false, sheet = false;
  for (const render::QuadVertex& v : kit.uiVertices) {
    glyphs |= v.source == render::kSourceGlyphs;
    sheet |= v.source >= 0.f;
    if (v.source >= 0.f) {
      // "UI/RoundedRect" is 64 pixels, "UI/Circle" 128, in 128-pixel layers.
      const int texture = kit.sheetTextures[static_cast<std::size_t>(v.source)];
      const float extent = static_cast<float>(kit.textures[static_cast<std::size_t>(texture)]->width) / 128.f;
      EXPECT_LE(v.uv.x, extent + 1e-5f);
      EXPECT_LE(v.uv.y, extent + 1e-5f);
    }
  }
  EXPECT_TRUE(glyphs && sheet);

  struct Case {
    const char* name;
    int largeTextures;
    std::size_t batches;
  };
  for (const Case& c : {Case{"one large texture", 1, 1}, Case{"two large textures", 2, 2}}) {
    SCOPED_TRACE(c.name);
    std::vector<engine::SceneObject*> added;
    for (int i = 0; i < c.largeTextures; ++i) {
      auto& rt = Child({200, 200});
      rt.sceneObject().addComponent<ui::RawImage>().setTexture(
          ui::Texture::make("Large" + std::to_string(i), 256, 256));
      added.push_back(&rt.sceneObject());
    }
    EXPECT_EQ(Collect().uiBatches.size(), c.batches);
    for (engine::SceneObject* o : added) scene().destroyImmediate(o);
  }
}

// The atlas holds the rows its glyphs reach and no more: every drawn glyph, with the blank
// row under it that bilinear sampling reads, lies inside the rows it holds and uploads, and
// a few hundred glyphs leave most of its height untouched.
TEST_F(UiCollectorTest, TheGlyphAtlasHoldsTheRowsItsGlyphsReach) {
  render::GlyphAtlas atlas;
  EXPECT_EQ(atlas.rows(), 0);
  const auto font = ui::Font::loadTrueType("Sans", {{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                                     "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}});
  ASSERT_NE(font, nullptr);
  int drawn = 0;
  for (const bool bold : {false, true}) {
    for (char32_t c = U'!'; c <= U'\u017F'; ++c) {  // Latin, Latin-1 and Latin Extended-A
      const render::GlyphAtlas::Glyph& g = atlas.glyph(atlas.faceFor(font.get(), c, bold), c);
      if (!g.drawn) continue;
      ++drawn;
      const int lastRow = static_cast<int>(std::lround(g.uv1.y * render::GlyphAtlas::kHeight));
      ASSERT_LE(lastRow + 1, atlas.rows()) << "glyph " << static_cast<int>(c) << " lies past the rows held";
      ASSERT_EQ(atlas.pixels().size(), static_cast<std::size_t>(atlas.rows()) * render::GlyphAtlas::kWidth);
    }
  }
  EXPECT_GT(drawn, 500);
  EXPECT_LT(atlas.rows(), render::GlyphAtlas::kHeight / 2);
}

TEST_F(UiCollectorTest, CharactersTheMainFaceLacksAreDrawnWithTheFallbackFace) {
  // DejaVu Sans Mono has no Hebrew; DejaVu Sans has.
  const ui::FaceFiles mono{"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", ""};
  const ui::FaceFiles sans{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", ""};
  render::GlyphAtlas& atlas = collector_.glyphs();
  struct Case {
    const char* name;
    std::vector<ui::FaceFiles> faces;
  };
  std::vector<math::Vec2> hebrewUv, latinUv;  // texture corner of each case's two glyphs
  for (const Case& c : {Case{"main face only", {mono}}, Case{"with a fallback", {mono, sans}}}) {
    SCOPED_TRACE(c.name);
    const auto font = ui::Font::loadTrueType(c.name, c.faces);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(atlas.facesFor(font.get()).size(), c.faces.size());
    EXPECT_EQ(atlas.faceFor(font.get(), U'\u05D0', false) != atlas.faceFor(font.get(), U'a', false),
              c.faces.size() > 1);

    auto& rt = Child({600, 100});
    auto& label = rt.sceneObject().addComponent<ui::Label>();
    label.setFont(font);
    label.setText("a\u05D0");
    const render::FramePacket& p = Collect();
    ASSERT_EQ(p.uiVertices.size(), 2u * 6u);
    latinUv.push_back(p.uiVertices[0].uv);
    hebrewUv.push_back(p.uiVertices[6].uv);
    scene().destroyImmediate(&rt.sceneObject());
  }
  EXPECT_EQ(latinUv[0], latinUv[1]) << "the Latin letter comes from the main face both times";
  EXPECT_NE(hebrewUv[0], hebrewUv[1]) << "with the fallback the letter is its glyph, not the main face's blank box";
}

// The layout and the atlas share a font's files: a fallback is read once, when the first text
// that needs it is laid out, and its glyph is drawn; a font whose main face is missing when it
// is first used draws as the fixed-advance font it measures as.
TEST_F(UiCollectorTest, AFallbackFaceIsReadOnceWhenTheFirstTextNeedsIt) {
  const auto dir = std::filesystem::temp_directory_path() / ("twinspot-atlas-lazy-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto copy = [&](const char* name) {
    const auto to = dir / name;
    std::filesystem::copy_file(std::filesystem::path("/usr/share/fonts/truetype/dejavu") / name, to,
                               std::filesystem::copy_options::overwrite_existing);
    return to.string();
  };
  const ui::FaceFiles mono{copy("DejaVuSansMono.ttf"), ""}, sans{copy("DejaVuSans.ttf"), ""};
  render::GlyphAtlas& atlas = collector_.glyphs();
  {
    const auto font = ui::Font::loadTrueType("Copies", {mono, sans});
    ASSERT_NE(font, nullptr);
    const std::size_t made = ui::fontFileReads();
    auto& rt = Child({600, 100});
    auto& label = rt.sceneObject().addComponent<ui::Label>();
    label.setFont(font);
    label.setText("ab");
    ASSERT_EQ(Collect().uiVertices.size(), 2u * 6u);
    EXPECT_EQ(ui::fontFileReads(), made) << "the main face was read when the font was made";
    label.setText("a\u05D0");
    const render::FramePacket& p = Collect();
    ASSERT_EQ(p.uiVertices.size(), 2u * 6u) << "the fallback's letter is drawn";
    EXPECT_EQ(ui::fontFileReads(), made + 1) << "the fallback read once, for the layout and the atlas";
    EXPECT_NE(atlas.faceFor(font.get(), U'\u05D0', false), atlas.faceFor(font.get(), U'a', false));
    scene().destroyImmediate(&rt.sceneObject());
  }
  const auto missing = ui::Font::loadTrueTypeOnFirstUse("Missing", {{(dir / "gone.ttf").string(), ""}});
  const auto fixed = ui::Font::make("Fixed", std::make_shared<ui::FixedMetrics>());
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(atlas.faceFor(missing.get(), U'a', false), atlas.faceFor(fixed.get(), U'a', false));
  EXPECT_GE(atlas.faceFor(fixed.get(), U'a', false), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
