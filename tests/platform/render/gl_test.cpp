// The GL renderer offscreen (SDL's offscreen driver, no display): the reference picture of
// a fixed scene, the fog the shader draws against the CPU's fog factor, and the null backend.
#include "platform/render/gl_context.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/particles.h"
#include "platform/render/textures.h"
#include "platform/ui/assets.h"
#include "platform/ui/canvas.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/world_text.h"
#include "scene_support.h"
#include "support/reference_image.h"

#include <gtest/gtest.h>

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
