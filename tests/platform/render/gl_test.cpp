// The GL renderer offscreen (SDL's offscreen driver, no display): the reference picture of
// a fixed scene, the fog the shader draws against the CPU's fog factor, and the null backend.
#include "platform/render/gl_context.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/particles.h"
#include "platform/render/render_host.h"
#include "platform/render/textures.h"
#include "platform/ui/assets.h"
#include "platform/ui/canvas.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/world_text.h"
#include "scene_support.h"
#include "support/reference_image.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

using rendertest::SceneFixture;

std::filesystem::path SourceDir() {
  const char* dir = std::getenv("TWINSPOT_SOURCE_DIR");
  return dir ? dir : ".";
}

class GlRendererTest : public ::testing::Test, public SceneFixture {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    context_ = render::GlContext::create(render::WindowOptions{"Twinspot test", 16, 16, true}, error).release();
    ASSERT_NE(context_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete context_;
    context_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(context_, nullptr);
    std::string error;
    renderer_ = render::GlRenderer::create(error);
    ASSERT_NE(renderer_, nullptr) << error;
    render::registerBuiltinSprites(engine().resources());
  }
  render::Image RenderAndCapture(int w, int h) {
    renderer_->render(scene(), w, h);
    render::Image image;
    EXPECT_TRUE(renderer_->capture(image));
    return image;
  }
  static const std::uint8_t* Pixel(const render::Image& image, int x, int yFromTop) {
    return &image.pixels[(static_cast<size_t>(yFromTop) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) *
                         4];
  }

  static render::GlContext* context_;
  std::unique_ptr<render::GlRenderer> renderer_;
};
render::GlContext* GlRendererTest::context_ = nullptr;

// A lit box with fog and a coloured override, a sprite quad, world text, particles, and a UI
// image, a filled image and a label over it.
void BuildReferenceScene(SceneFixture& f) {
  engine::RenderSettings& s = engine::RenderSettings::current();
  s.ambientLight = {0.35f, 0.35f, 0.4f, 1};
  s.fog = true;
  s.fogMode = engine::FogMode::Linear;
  s.fogColor = {0.55f, 0.75f, 0.95f, 1};
  s.fogStartDistance = 8;
  s.fogEndDistance = 30;

  auto& camera = f.AddCamera({0, 2, -10});
  camera.sceneObject().setLocalEulerAngles({10, 0, 0});
  camera.setBackgroundColor(s.fogColor);
  f.AddLight({50, -30, 0}).setColor({1, 0.95f, 0.85f, 1});

  auto lit = engine::Material::Lit({0.8f, 0.8f, 0.8f, 1});
  auto& box = f.AddMesh(engine::Mesh::RoundedCube({2.2f, 2.2f, 2.2f}, 0.35f, 5), lit, {-1.1f, 0.1f, 1.f});
  box.sceneObject().setLocalEulerAngles({20, 35, 0});
  engine::MaterialPropertyBlock block;
  block.SetColor("_BaseColor", {0.95f, 0.35f, 0.3f, 1});
  box.SetPropertyBlock(block);
  f.AddMesh(engine::Mesh::Box({1.5f, 1.5f, 1.5f}), lit, {3, 0, 14});  // far: mostly fog
  f.AddMesh(engine::Mesh::Plane(), engine::Material::Lit({0.45f, 0.7f, 0.4f, 1}), {0, -2, 5})
      .sceneObject()
      .setLocalScale({3, 1, 3});

  auto icon = rendertest::CircleSprite(128);
  icon->pixelsPerUnit = 100;
  f.AddSprite(icon, {1.7f, 1.1f, -1.f}).setColor({1, 0.85f, 0.2f, 0.9f});

  auto& textObject = f.scene().create("Title");
  textObject.setPosition({0.f, 2.75f, -1.6f});
  auto& text = textObject.addComponent<ui::WorldText>();
  text.setText("<b>Twin</b>spot");
  text.setFontSize(0.85f);
  text.setSize({5.5f, 1.2f});
  text.setAlignment({ui::HorizontalAlignment::Center, ui::VerticalAlignment::Middle});

  auto& particlesObject = f.scene().create("Sparks");
  particlesObject.setPosition({1.7f, -0.8f, -1.f});
  auto& particles = particlesObject.addComponent<engine::ParticleSystem>();
  engine::ParticleSystem::Settings ps;
  ps.startSpeed = 2.f;
  ps.startSize = 0.25f;
  ps.startLifetime = 2.f;
  particles.setSettings(ps);
  particles.setStartColors({1, 1, 1, 1}, {0.4f, 0.9f, 1, 1});
  particles.Emit(40);
  particles.Simulate(0.3f);

  auto& root = ui::createUiObject(f.scene(), "Canvas", nullptr);
  root.sceneObject().addComponent<ui::Canvas>().setScreenSize(math::Vec2(270, 480));
  auto& panel = ui::createUiObject(f.scene(), "Panel", &root.sceneObject());
  panel.setAnchors({0, 0}, {1, 0});
  panel.setOffsetMin({12, 12});
  panel.setOffsetMax({-12, 92});
  auto& panelImage = panel.sceneObject().addComponent<ui::Image>();
  panelImage.setSprite(ui::loadSprite(f.engine().resources(), "UI/RoundedRect"));
  panelImage.setType(ui::Image::Type::Sliced);
  panelImage.setColor({0.15f, 0.2f, 0.35f, 0.9f});
  auto& ring = ui::createUiObject(f.scene(), "Timer", &panel.sceneObject());
  ring.setAnchors({0, 0.5f}, {0, 0.5f});
  ring.setAnchoredPosition({44, 0});
  ring.setSizeDelta({56, 56});
  auto& fill = ring.sceneObject().addComponent<ui::Image>();
  fill.setSprite(ui::loadSprite(f.engine().resources(), "UI/Circle"));
  fill.setType(ui::Image::Type::Filled);
  fill.setFillMethod(ui::Image::FillMethod::Radial360);
  fill.setFillOrigin(2);
  fill.setFillAmount(0.7f);
  fill.setColor({0.3f, 0.9f, 0.5f, 1});
  auto& labelRect = ui::createUiObject(f.scene(), "Label", &panel.sceneObject());
  labelRect.setAnchors({0, 0}, {1, 1});
  labelRect.setOffsetMin({84, 0});
  labelRect.setOffsetMax({-8, 0});
  auto& label = labelRect.sceneObject().addComponent<ui::Label>();
  label.setText("Level <b>12</b> <color=#FFD24A>3/5</color>");
  label.setFontSize(26);
  label.setAlignment({ui::HorizontalAlignment::Left, ui::VerticalAlignment::Middle});
}

TEST_F(GlRendererTest, FixedSceneMatchesTheReferencePicture) {
  BuildReferenceScene(*this);
  const render::Image image = RenderAndCapture(270, 480);
  ASSERT_EQ(image.width, 270);
  ASSERT_EQ(image.height, 480);
  test_support::ExpectMatchesReference(image, SourceDir() / "tests/platform/render/reference/scene.png",
                                       "twinspot-scene-actual.png");
}

// Text that comes later fills the glyph atlas past what its texture held: the texture grows
// and the text drawn before keeps its picture (rows lost in the growth, or glyphs sampled at
// the old texture's scale, show as missing or smeared letters).
TEST_F(GlRendererTest, TextKeepsItsPictureWhileTheGlyphAtlasGrows) {
  BuildReferenceScene(*this);
  const int w = 270, h = 480;
  const render::Image before = RenderAndCapture(w, h);
  std::string letters;
  for (char32_t c = 0x21; c < 0x7f; ++c) letters += static_cast<char>(c);
  for (char32_t c = 0xc0; c < 0x180; ++c) {  // accented Latin letters: two bytes of UTF-8 each
    letters += static_cast<char>(0xc0 | (c >> 6));
    letters += static_cast<char>(0x80 | (c & 0x3f));
  }
  auto& lettersObject = scene().create("Letters");
  lettersObject.setPosition({0.f, -1.f, -1.6f});
  auto& text = lettersObject.addComponent<ui::WorldText>();
  text.setRichText(false);
  text.setWordWrap(true);
  text.setText(letters);
  text.setFontSize(0.2f);
  text.setSize({5.5f, 3.f});
  const render::Image crowded = RenderAndCapture(w, h);
  ASSERT_NE(crowded.pixels, before.pixels) << "the letters were drawn";
  lettersObject.setActive(false);
  const render::Image after = RenderAndCapture(w, h);
  ASSERT_EQ(after.pixels.size(), before.pixels.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < before.pixels.size(); ++i) differing += after.pixels[i] != before.pixels[i];
  EXPECT_EQ(differing, 0u);
}

// A picture above the sample budget draws in bands: the same picture as in one piece (a band
// drawn at the wrong rows, a seam, or a UI clip off by a band shows as a run of wrong pixels).
TEST_F(GlRendererTest, APictureDrawnInBandsIsTheSameAsInOnePiece) {
  BuildReferenceScene(*this);
  const int w = 270, h = 480;
  const render::Image whole = RenderAndCapture(w, h);
  renderer_->setSampleBudget(static_cast<long>(w) * 200 * 4);  // bands of half that: five of 96 rows
  const render::Image banded = RenderAndCapture(w, h);
  ASSERT_EQ(banded.pixels.size(), whole.pixels.size());
  int differing = 0, worst = 0;
  for (std::size_t i = 0; i < whole.pixels.size(); ++i) {
    const int d = std::abs(static_cast<int>(whole.pixels[i]) - static_cast<int>(banded.pixels[i]));
    worst = std::max(worst, d);
    if (d > 3) ++differing;
  }
  // Edges may round a little differently under the band's projection; nothing more.
  EXPECT_LT(differing, w * h / 500) << "worst difference " << worst;
}

// A picture handed out band by band (a screenshot streamed into its file) is the picture drawn
// whole under the same bands, row for row: a band drawn or handed out of order, flipped, or
// resolved into the wrong rows of its target shows here. Only a band is held at a time, and
// no picture is kept after it; the next frame draws whole again. A streamed picture's bands
// are half those of a picture drawn whole under the same budget, so it is streamed under
// twice the budget.
TEST_F(GlRendererTest, APictureHandedOutInBandsFromTheTopIsThePictureDrawnWhole) {
  BuildReferenceScene(*this);
  const int w = 270, h = 480;
  const std::size_t stride = static_cast<std::size_t>(w) * 4;
  struct Case {
    const char* name;
    long budget;   // samples of the multisampled target
    int bandRows;  // the rows of a band it gives
  };
  for (const Case& c : {Case{"one band", 540L * 960L * 4L, h}, Case{"five bands of 96 rows", w * 200L * 4L, 96},
                        Case{"bands of 7 rows, the last short", w * 14L * 4L, 7}}) {
    SCOPED_TRACE(c.name);
    renderer_->setSampleBudget(c.budget);
    const render::Image whole = RenderAndCapture(w, h);
    renderer_->setSampleBudget(2 * c.budget);
    std::vector<std::uint8_t> handed;
    int next = 0, largest = 0;
    ASSERT_TRUE(renderer_->renderInBands(scene(), w, h, [&](int first, int count, const std::uint8_t* rgba) {
      EXPECT_EQ(first, next) << "bands from the top, each once";
      next = first + count;
      largest = std::max(largest, count);
      handed.insert(handed.end(), rgba, rgba + static_cast<std::size_t>(count) * stride);
      return true;
    }));
    EXPECT_EQ(next, h);
    EXPECT_EQ(largest, c.bandRows);
    EXPECT_TRUE(handed == whole.pixels) << "the same picture";
    render::Image none;
    EXPECT_FALSE(renderer_->capture(none)) << "a streamed picture is not kept";
    renderer_->setSampleBudget(c.budget);
    EXPECT_EQ(RenderAndCapture(w, h).pixels, whole.pixels) << "the next frame draws whole again";
  }
}

// A band the receiver refuses stops the picture: no more bands are drawn or handed out.
TEST_F(GlRendererTest, ARefusedBandStopsThePicture) {
  BuildReferenceScene(*this);
  renderer_->setSampleBudget(270L * 400L * 4L);  // streamed in five bands of 96 rows
  int calls = 0;
  EXPECT_FALSE(renderer_->renderInBands(scene(), 270, 480, [&](int, int, const std::uint8_t*) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(renderer_->renderInBands(scene(), 0, 480, [](int, int, const std::uint8_t*) { return true; }));
}

// Rows read a band at a time are the picture's rows, from the top; rows outside it are refused.
TEST_F(GlRendererTest, RowsOfThePictureReadInBandsAreItsRowsFromTheTop) {
  BuildReferenceScene(*this);
  const int w = 270, h = 480;
  const render::Image whole = RenderAndCapture(w, h);
  int width = 0, height = 0;
  ASSERT_TRUE(renderer_->pictureSize(width, height));
  EXPECT_EQ(width, w);
  EXPECT_EQ(height, h);
  const std::size_t stride = static_cast<std::size_t>(w) * 4;
  std::vector<std::uint8_t> rows(stride * 64);
  for (const auto& [first, count] : {std::pair{0, 64}, std::pair{100, 37}, std::pair{h - 1, 1}, std::pair{h - 5, 5}}) {
    SCOPED_TRACE("rows from " + std::to_string(first));
    ASSERT_TRUE(renderer_->captureRows(first, count, rows.data()));
    const auto begin = whole.pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(first) * stride);
    EXPECT_TRUE(
        std::equal(begin, begin + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(count) * stride), rows.begin()));
  }
  for (const auto& [first, count] : {std::pair{-1, 2}, std::pair{h - 4, 5}, std::pair{0, 0}}) {
    SCOPED_TRACE("rows from " + std::to_string(first));
    EXPECT_FALSE(renderer_->captureRows(first, count, rows.data()));
  }
}

// Mean difference a channel between two pictures of one size.
double MeanDifference(const render::Image& a, const render::Image& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i)
    sum += std::abs(static_cast<int>(a.pixels[i]) - static_cast<int>(b.pixels[i]));
  return a.pixels.empty() ? 0 : sum / static_cast<double>(a.pixels.size());
}

// A render scale below 1 draws the 3D scene smaller and scales it into a picture of the
// screen's size, with the UI over it at full resolution; a renderer's quality limit caps the
// render pipeline's scale and samples the same way.
TEST_F(GlRendererTest, AFrameThatDrawsNothingLeavesNoPictureOfAnEarlierOne) {
  AddCamera({0, 0, -10});
  RenderAndCapture(32, 32);
  renderer_->render(scene(), 0, 32);
  render::Image image;
  EXPECT_FALSE(renderer_->capture(image));
  int w = 0, h = 0;
  EXPECT_FALSE(renderer_->pictureSize(w, h));
}

TEST_F(GlRendererTest, ALowerRenderScaleKeepsThePictureSizeAndOnlySoftensTheScene) {
  BuildReferenceScene(*this);
  const int w = 270, h = 480;
  auto pipeline = std::make_shared<engine::RenderPipelineAsset>();
  pipeline->msaaSamples = 1;
  engine::RenderSettings::current().renderPipeline = pipeline;
  const render::Image full = RenderAndCapture(w, h);

  auto half = std::make_shared<engine::RenderPipelineAsset>(*pipeline);
  half->renderScale = 0.5f;
  engine::RenderSettings::current().renderPipeline = half;
  const render::Image scaled = RenderAndCapture(w, h);
  ASSERT_EQ(scaled.width, w);
  ASSERT_EQ(scaled.height, h);
  const double d = MeanDifference(full, scaled);
  EXPECT_GT(d, 0.05) << "the scene was not drawn at the lower scale";
  // Softer edges only: a scene or UI drawn at the wrong place or size differs by far more.
  EXPECT_LT(d, 3.0);
  // The UI's label sits on the panel at the bottom: glyph edges stay as sharp as at full scale.
  double uiDifference = 0;
  for (int y = h - 80; y < h - 24; ++y)
    for (int x = 100; x < 250; ++x)
      for (int k = 0; k < 3; ++k) uiDifference += std::abs(Pixel(full, x, y)[k] - Pixel(scaled, x, y)[k]);
  EXPECT_LT(uiDifference / (56.0 * 150 * 3), 1.5) << "the UI was drawn at the scene's scale";

  // The same picture from the full-scale pipeline capped by the renderer's limit.
  engine::RenderSettings::current().renderPipeline = pipeline;
  renderer_->limitQuality({1, 0.5f});
  const render::Image limited = RenderAndCapture(w, h);
  EXPECT_EQ(limited.pixels, scaled.pixels);
  renderer_->limitQuality({});
  EXPECT_EQ(RenderAndCapture(w, h).pixels, full.pixels) << "lifting the limit brings full quality back";
}

// Opaque meshes draw only the faces turned to the camera; a mirrored instance (negative scale)
// winds the other way and must still show its outside: a box symmetric about x, mirrored in x,
// is the same box and the same picture (culled the wrong way it would show its inside).
TEST_F(GlRendererTest, AMirroredMeshShowsItsOutsideAsTheUnmirroredOneDoes) {
  AddCamera({0, 0, -8});
  AddLight({40, -30, 0});
  auto& box =
      AddMesh(engine::Mesh::RoundedCube({2.f, 2.f, 2.f}, 0.3f, 4), engine::Material::Lit({0.9f, 0.5f, 0.3f, 1}), {});
  box.sceneObject().setLocalEulerAngles({25, 0, 0});
  const render::Image plain = RenderAndCapture(96, 96);
  box.sceneObject().setLocalScale({-1, 1, 1});
  const render::Image mirrored = RenderAndCapture(96, 96);
  ASSERT_EQ(renderer_->lastPacket().meshBatches.size(), 1u);
  EXPECT_TRUE(renderer_->lastPacket().meshBatches[0].mirrored);
  EXPECT_LT(MeanDifference(plain, mirrored), 0.5);
  // And the box is there at all: its centre is not the background.
  EXPECT_GT(Pixel(mirrored, 48, 48)[0], 100);
}

// A rounded box draws in as few triangles as its size on screen needs, lit from its shape per
// pixel: the same picture as the box cut very finely and lit from its vertex normals, turned,
// stretched unevenly and mirrored alike (a normal taken in the wrong space, from the wrong
// inner box, or off the coarse triangles instead of the curve shows on the faces and along
// the edges' highlight), and more triangles the larger it is drawn.
TEST_F(GlRendererTest, ARoundedBoxIsCutByItsSizeOnScreenAndLitAsTheTrueShape) {
  AddCamera({0, 0, -8}).setBackgroundColor({0, 0, 0, 1});
  AddLight({35, -40, 0});
  const engine::RoundedBoxShape shape{{2.f, 2.f, 2.f}, 0.45f};
  const auto rounded = engine::Mesh::RoundedCube(shape.size, shape.radius, 8);
  const auto fineCut = engine::Mesh::RoundedCubeInSteps(shape, 32);
  const auto fine = std::make_shared<engine::Mesh>("Fine", fineCut->vertices(), fineCut->indices());
  ASSERT_FALSE(fine->roundedBox());
  auto material = engine::Material::Lit({0.85f, 0.45f, 0.3f, 1});
  material->setSmoothness(0.8f);
  auto& turned = AddMesh(rounded, material, {-1.5f, 0.6f, 0});
  turned.sceneObject().setLocalEulerAngles({30, 40, 10});
  turned.sceneObject().setLocalScale({1.f, 0.8f, 1.25f});
  auto& mirrored = AddMesh(rounded, material, {1.5f, -0.8f, 0.5f});
  mirrored.sceneObject().setLocalEulerAngles({-20, 25, 0});
  mirrored.sceneObject().setLocalScale({-1.1f, 1.f, 1.f});
  const int w = 160, h = 160;
  const render::Image cut = RenderAndCapture(w, h);
  const int cutTriangles = renderer_->stats().triangles;
  RenderAndCapture(4 * w, 4 * h);
  const int largeTriangles = renderer_->stats().triangles;
  for (auto* r : {&turned, &mirrored}) r->sceneObject().getComponent<engine::MeshFilter>()->setMesh(fine);
  const render::Image truth = RenderAndCapture(w, h);
  const int fineTriangles = renderer_->stats().triangles;

  EXPECT_LT(cutTriangles, fineTriangles / 8);
  EXPECT_GT(largeTriangles, cutTriangles) << "drawn four times as large, its curve is cut finer";
  // Inside the outline (a pixel of the boxes whose neighbours are all of the boxes too) the
  // light is the same; on it, the coarser outline covers a pixel's samples a little differently.
  const auto box = [&](int x, int y) {
    const std::uint8_t* p = Pixel(truth, std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1));
    return p[0] + p[1] + p[2] > 30;
  };
  int inside = 0, offInside = 0, outline = 0, offOutline = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int d = 0;
      for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(Pixel(cut, x, y)[c] - Pixel(truth, x, y)[c]));
      bool all = true, any = false;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const bool b = box(x + dx, y + dy);
          all = all && b;
          any = any || b;
        }
      }
      if (all) {
        ++inside;
        offInside += d > 8;
      } else if (any) {
        ++outline;
        offOutline += d > 8;
      }
    }
  }
  ASSERT_GT(inside, w * h / 10);
  EXPECT_LE(offInside, inside / 500) << offInside << " of " << inside << " pixels inside differ by more than 8";
  EXPECT_LT(offOutline, outline / 3) << offOutline << " of " << outline << " outline pixels differ by more than 8";
}

TEST(WindowQuality, ASoftwareRasteriserWindowDrawsWithoutMultisamplingOrSupersampling) {
  struct Case {
    const char* renderer;
    bool software;
  };
  for (const Case& c :
       {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", true}, Case{"softpipe", true}, Case{"Software Rasterizer", true},
        Case{"Mesa X11 swrast", true}, Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        Case{"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        Case{"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)", false}, Case{"", false}}) {
    SCOPED_TRACE(c.renderer);
    EXPECT_EQ(render::isSoftwareRasteriser(c.renderer), c.software);
    const render::QualityLimit limit = render::windowQualityLimit(c.renderer);
    if (c.software) {
      EXPECT_EQ(limit.maxSamples, 1);
      EXPECT_FLOAT_EQ(limit.maxRenderScale, 1.f);
    } else {
      EXPECT_EQ(limit, render::QualityLimit{}) << "hardware draws what the render pipeline asks for";
    }
  }
}

TEST_F(GlRendererTest, ShaderFogMatchesTheFogFactor) {
  struct Case {
    engine::FogMode mode;
    float start, end, density;
  };
  for (const Case& c : {Case{engine::FogMode::Linear, 0, 20, 0}, Case{engine::FogMode::Exponential, 0, 0, 0.08f},
                        Case{engine::FogMode::ExponentialSquared, 0, 0, 0.09f}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    engine::RenderSettings& s = engine::RenderSettings::current();
    s.fog = true;
    s.fogMode = c.mode;
    s.fogColor = {0, 0, 1, 1};
    s.fogStartDistance = c.start;
    s.fogEndDistance = c.end;
    s.fogDensity = c.density;
    auto pipeline = std::make_shared<engine::RenderPipelineAsset>();
    pipeline->msaaSamples = 1;
    s.renderPipeline = pipeline;
    AddCamera({0, 0, -10});
    // A big unlit red quad facing the camera, 10 units away.
    AddMesh(engine::Mesh::Quad(), engine::Material::Unlit({1, 0, 0, 1}), {0, 0, 0})
        .sceneObject()
        .setLocalScale({50, 50, 1});
    const render::Image image = RenderAndCapture(64, 64);
    const float f = engine::fogFactor(s, 10.f);
    const std::uint8_t* px = Pixel(image, 32, 32);
    EXPECT_NEAR(px[0], f * 255.f, 2.5f);
    EXPECT_NEAR(px[2], (1.f - f) * 255.f, 2.5f);
    scene().clear();
    engine::RenderSettings::Reset();
  }
}

TEST_F(GlRendererTest, CameraClearColourAndDrawCallsOfAFullBoard) {
  auto& camera = AddCamera({0, 0, -30});
  camera.setBackgroundColor({0.2f, 0.4f, 0.6f, 1});
  auto cube = engine::Mesh::RoundedCube();
  auto lit = engine::Material::Lit({1, 1, 1, 1});
  auto icon = rendertest::CircleSprite(64);
  for (int i = 0; i < 150; ++i) {
    auto& r = AddMesh(cube, lit, {static_cast<float>(i % 15) - 7.f, static_cast<float>(i / 15) - 5.f, 10});
    AddSprite(icon, {0, 0, -0.51f}, &r.sceneObject());
  }
  const render::Image image = RenderAndCapture(90, 160);
  const std::uint8_t* corner = Pixel(image, 0, 0);
  EXPECT_NEAR(corner[0], 51, 1);
  EXPECT_NEAR(corner[1], 102, 1);
  EXPECT_NEAR(corner[2], 153, 1);
  const render::RenderStats stats = renderer_->stats();
  EXPECT_EQ(stats.instances, 150);
  EXPECT_EQ(stats.drawCalls, 2) << "one instanced call for the blocks, one for their icons";
}

// A sprite over its own texture: `bands` vertical stripes of the given colours, `pixels` square.
std::shared_ptr<ui::Sprite> BandSprite(const std::string& name, int pixels, const std::vector<math::Color>& bands) {
  auto texture = ui::Texture::make(name, pixels, pixels);
  for (int y = 0; y < pixels; ++y)
    for (int x = 0; x < pixels; ++x) texture->set(x, y, bands[static_cast<size_t>(x * bands.size() / pixels)]);
  ++texture->revision;
  auto sprite = std::make_shared<ui::Sprite>();
  sprite->name = name;
  sprite->size = {static_cast<float>(pixels), static_cast<float>(pixels)};
  sprite->pixelsPerUnit = static_cast<float>(pixels);
  sprite->pivot = sprite->size * 0.5f;
  sprite->sourceTexture = texture;
  return sprite;
}

void ExpectColour(const std::uint8_t* pixel, const math::Color& c, const std::string& where) {
  EXPECT_NEAR(pixel[0], c.r * 255.f, 6) << where;
  EXPECT_NEAR(pixel[1], c.g * 255.f, 6) << where;
  EXPECT_NEAR(pixel[2], c.b * 255.f, 6) << where;
}

// Icons of many small textures (the sprite sheet's layers) and one too large for it, at
// interleaved depths: the sheet's sprites on either side of the large one draw in one call each
// (a world batch keeps one source), and each shows its own picture, band by band (a wrong layer
// or an unscaled texture coordinate shows another texture's or another band's colour).
TEST_F(GlRendererTest, SmallTexturesOfInterleavedSpritesDrawInOneCallWithTheirOwnPictures) {
  auto& camera = AddCamera({0, 0, -10}, true);
  camera.setOrthographicSize(4.f);
  camera.setBackgroundColor({0, 0, 0, 1});
  const math::Color red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 1), white(1, 1, 1, 1);
  struct Case {
    int pixels;
    std::vector<math::Color> bands;
  };
  const Case cases[] = {{32, {red, green, blue, white}},
                        {64, {blue, red, white, green}},
                        {128, {green, white, red, blue}},
                        {256, {white, blue, green, red}},  // too large for the sheet: a texture of its own
                        {100, {red, blue, red, blue}}};
  std::vector<std::shared_ptr<ui::Sprite>> sprites;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    sprites.push_back(BandSprite("Bands" + std::to_string(i), cases[i].pixels, cases[i].bands));
    // Side by side, two units wide, each nearer than the one before: drawn in this order.
    AddSprite(sprites.back(), {static_cast<float>(i) * 2.5f - 5.f, 0.f, 5.f - static_cast<float>(i)})
        .sceneObject()
        .setLocalScale(math::Vec3(2.f));
  }
  const int w = 360, h = 240;
  camera.setAspect(static_cast<float>(w) / static_cast<float>(h));
  const render::Image image = RenderAndCapture(w, h);
  EXPECT_EQ(renderer_->stats().drawCalls, 3) << "three sheet sprites, the large one, the last sheet sprite";
  const float unitsToPixels = static_cast<float>(h) / 8.f;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    for (std::size_t band = 0; band < 4; ++band) {
      const float x = static_cast<float>(i) * 2.5f - 5.f - 1.f + (static_cast<float>(band) + 0.5f) * 0.5f;
      const int px = static_cast<int>(static_cast<float>(w) * 0.5f + x * unitsToPixels);
      ExpectColour(Pixel(image, px, h / 2), cases[i].bands[band],
                   "sprite " + std::to_string(i) + ", band " + std::to_string(band));
    }
  }
}

// Small textures that come a few at a time, frame after frame, each show their own picture
// while the ones drawn before keep theirs (the sheet making room for the newcomers must not
// lose or mix up the layers it holds).
TEST_F(GlRendererTest, SmallTexturesComingFrameAfterFrameKeepTheirPictures) {
  auto& camera = AddCamera({0, 0, -10}, true);
  camera.setOrthographicSize(5.f);
  camera.setBackgroundColor({0, 0, 0, 1});
  const int w = 200, h = 200;
  camera.setAspect(1.f);
  const auto colourOf = [](int i) {
    return math::Color(static_cast<float>(i % 3) / 2.f, static_cast<float>(i / 3 % 3) / 2.f,
                       static_cast<float>(i / 9 % 3) / 2.f, 1.f);
  };
  std::vector<std::shared_ptr<ui::Sprite>> sprites;
  for (const int count : {5, 11, 12, 26}) {  // a 10 x 3 grid, filled a row at a time and more
    while (static_cast<int>(sprites.size()) < count) {
      const int i = static_cast<int>(sprites.size());
      sprites.push_back(BandSprite("Cell" + std::to_string(i), 16, {colourOf(i)}));
      AddSprite(sprites.back(), {static_cast<float>(i % 10) - 4.5f, static_cast<float>(i / 10) - 1.f, 1.f});
    }
    const render::Image image = RenderAndCapture(w, h);
    for (int i = 0; i < count; ++i) {
      const int px = (i % 10) * w / 10 + w / 20;
      const int pyFromBottom = (i / 10 + 4) * h / 10;
      ExpectColour(Pixel(image, px, h - 1 - pyFromBottom), colourOf(i),
                   std::to_string(count) + " drawn, cell " + std::to_string(i));
    }
  }
}

// A texture of the sheet whose pixels change shows the new ones; more small textures in one
// frame than the sheet has layers all still draw their own colour.
TEST_F(GlRendererTest, TheSpriteSheetFollowsChangedPixelsAndOverflowsIntoOwnTextures) {
  auto& camera = AddCamera({0, 0, -10}, true);
  camera.setOrthographicSize(5.f);
  camera.setBackgroundColor({0, 0, 0, 1});
  const int w = 200, h = 200;
  camera.setAspect(1.f);
  constexpr int kCount = render::kSheetLayers + 8;  // a 10 x 8 grid of one-unit sprites
  std::vector<std::shared_ptr<ui::Sprite>> sprites;
  const auto colourOf = [](int i) {
    return math::Color(static_cast<float>(i % 4) / 3.f, static_cast<float>(i / 4 % 4) / 3.f,
                       static_cast<float>(i / 16) / 4.f, 1.f);
  };
  for (int i = 0; i < kCount; ++i) {
    sprites.push_back(BandSprite("Cell" + std::to_string(i), 16, {colourOf(i)}));
    AddSprite(sprites.back(), {static_cast<float>(i % 10) - 4.5f, static_cast<float>(i / 10) - 3.5f, 1.f});
  }
  const auto cellPixel = [&](const render::Image& image, int i) {
    const int px = (i % 10) * w / 10 + w / 20;
    const int pyFromBottom = (i / 10 + 1) * h / 10 + h / 20;
    return Pixel(image, px, h - 1 - pyFromBottom);
  };
  render::Image image = RenderAndCapture(w, h);
  for (int i = 0; i < kCount; ++i) ExpectColour(cellPixel(image, i), colourOf(i), "cell " + std::to_string(i));

  auto* changed = const_cast<ui::Texture*>(sprites[3]->sourceTexture.get());
  for (int y = 0; y < changed->height; ++y)
    for (int x = 0; x < changed->width; ++x) changed->set(x, y, {1.f, 1.f, 0.f, 1.f});
  ++changed->revision;
  image = RenderAndCapture(w, h);
  ExpectColour(cellPixel(image, 3), {1.f, 1.f, 0.f, 1.f}, "the changed cell");
  ExpectColour(cellPixel(image, 4), colourOf(4), "its neighbour");
}

TEST(NullRenderer, DrawsNothingAndHasNoPicture) {
  rendertest::SceneFixture f;
  f.AddCamera({0, 0, -10});
  render::NullRenderer r;
  r.render(f.scene(), 100, 100);
  render::Image image;
  EXPECT_FALSE(r.capture(image));
  EXPECT_EQ(r.frames(), 1);
  EXPECT_EQ(r.stats().drawCalls, 0);
}

}  // namespace

namespace {

// The app's window path, on SDL's offscreen video driver: the host opens its window, caps the
// window's quality on a software rasteriser, and still writes screenshots at full quality.
TEST(RenderHostWindow, CapsTheWindowOnASoftwareRasteriserAndKeepsScreenshotsAtFullQuality) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  SceneFixture f;
  BuildReferenceScene(f);
  render::RenderHostOptions options;
  options.mode = render::RenderHostOptions::Mode::Window;
  options.window.width = 90;
  options.window.height = 160;
  std::string error;
  std::unique_ptr<render::RenderHost> host = render::RenderHost::create(f.engine(), options, error);
  ASSERT_NE(host, nullptr) << error;
  ASSERT_TRUE(host->hasWindow());
  render::GlRenderer* gl = host->glRenderer();
  ASSERT_NE(gl, nullptr);
  const render::QualityLimit windowLimit = render::windowQualityLimit(host->glRendererName());
  EXPECT_EQ(gl->qualityLimit(), windowLimit) << host->glRendererName();

  host->renderFrame();
  render::Image shown;
  ASSERT_TRUE(gl->capture(shown));
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "twinspot-window-shot.png";
  ASSERT_TRUE(host->writeScreenshot(file));
  render::Image written;
  ASSERT_TRUE(render::readPng(file, written));
  std::filesystem::remove(file);
  render::Image shot;
  ASSERT_TRUE(gl->capture(shot));
  EXPECT_EQ(written.width, shot.width);
  EXPECT_EQ(written.height, shot.height);
  EXPECT_EQ(written.pixels, shot.pixels) << "the file holds the picture, streamed band by band";
  EXPECT_EQ(gl->qualityLimit(), windowLimit) << "the window keeps its limit after the screenshot";

  gl->limitQuality({});
  gl->render(f.scene(), f.engine().screen().width(), f.engine().screen().height());
  render::Image full;
  ASSERT_TRUE(gl->capture(full));
  EXPECT_EQ(shot.pixels, full.pixels) << "the screenshot is drawn at the render pipeline's quality";
  if (render::isSoftwareRasteriser(host->glRendererName())) {
    EXPECT_NE(shown.pixels, full.pixels) << "the window itself draws with less";
  }
}

}  // namespace
