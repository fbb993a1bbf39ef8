// The app camera, the camera view's theme listener, and the renderer helpers: the property
// block applied to many renderers and the occlusion sample behaviour's shader properties.
#include "frame/view/camera_view.h"

#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/facades/config_fakes.h"
#include "frame/util/renderer_extensions.h"
#include "frame/view/assets.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Checks how the app camera gets into the app context, how a linked camera view follows the theme,
// and how shader properties reach renderers. The fixture pairs an engine on a hand-driven clock
// with fresh contexts. It clears the shared asset caches before and after a test, so a template
// found or missed in one cannot answer in the next. The last two tests build their own engine and
// need no contexts.
class CameraViewTest : public ::testing::Test {
 protected:
  CameraViewTest() : engine_(engine::EngineOptions{std::make_shared<engine::ManualClock>()}) { Assets::ClearCaches(); }
  ~CameraViewTest() override { Assets::ClearCaches(); }
  engine::Engine engine_;
  Contexts contexts_;
};

TEST_F(CameraViewTest, InitAppCameraSystemStoresTheTemplatesCamera) {
  RegisterAppCameraTemplate(engine_.resources());
  InitAppCameraSystem(contexts_).Initialize();
  ASSERT_TRUE(contexts_.app().hasAppCamera());
  engine::Camera* camera = contexts_.app().appCamera().Value.get();
  // An assertion rather than an expectation, because the lines below dereference the pointer.
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->sceneObject().name(), "App Camera");
  EXPECT_EQ(camera->backgroundColor(), kAppCameraBackground);
  EXPECT_EQ(camera->sceneObject().getComponent<CameraView>()->Camera, camera);
  EXPECT_EQ(camera->sceneObject().getComponent<CameraView>()->LinkedEntity(), nullptr)
      << "the app camera is not linked";
}

TEST_F(CameraViewTest, WithoutTheTemplateThereIsNoAppCamera) {
  // No template is registered, so initializing has to come through quietly and leave the component
  // unset.
  InitAppCameraSystem(contexts_).Initialize();
  EXPECT_FALSE(contexts_.app().hasAppCamera());
}

TEST_F(CameraViewTest, ALinkedViewListensForThemesUntilItsEntityIsDestroyed) {
  auto& object = engine_.scene().create("Game Camera");
  auto& camera = object.addComponent<engine::Camera>();
  // Differs from the theme's colour below, so the later check cannot pass on a leftover value.
  camera.setBackgroundColor({0.1f, 0.2f, 0.3f, 1});
  auto& view = object.addComponent<CameraView>();
  view.Camera = &camera;
  GameEntity* entity = contexts_.game().CreateEntity();
  // Counted just before linking, so the difference is the one listener entity that the link adds.
  const int configBefore = contexts_.config().count();
  view.Link(contexts_, entity);
  ASSERT_EQ(contexts_.config().count(), configBefore + 1);
  const auto listeners = contexts_.config().GetEntities();
  bool heard = false;
  for (ConfigEntity* e : listeners) {
    if (e->hasAnyThemeConfigListener()) {
      const auto& list = *e->anyThemeConfigListener().value;
      // The list holds interface pointers. The view's address is converted to that type first,
      // since a base class part can sit at a different address than the whole object.
      heard = heard || std::find(list.begin(), list.end(), static_cast<IAnyThemeConfigListener*>(&view)) != list.end();
    }
  }
  EXPECT_TRUE(heard);
  // A theme paints the camera's background.
  auto theme = std::make_shared<facade_test::FakeTheme>();
  theme->setCameraBackgroundColor(math::Color(0.9f, 0.8f, 0.7f, 1));
  contexts_.config().ReplaceThemeConfig(theme);
  // No system runs in this test, so the listener is called by hand with the stored theme.
  view.OnAnyThemeConfig(nullptr, contexts_.config().themeConfig().value);
  EXPECT_EQ(camera.backgroundColor(), math::Color(0.9f, 0.8f, 0.7f, 1));
  // Counted again because storing the theme may add an entity of its own.
  const int withTheme = contexts_.config().count();
  view.OnDestroyed(entity);
  EXPECT_EQ(contexts_.config().count(), withTheme - 1) << "the listener entity goes with the view";
}

TEST(RendererExtensions, SetPropertyBlockReachesEveryRenderer) {
  engine::Engine engine;
  auto& a = engine.scene().create("A").addComponent<engine::MeshRenderer>();
  auto& b = engine.scene().create("B").addComponent<engine::SpriteRenderer>();
  engine::MaterialPropertyBlock block;
  block.SetColor("_BaseColor", {1, 0, 0, 1});
  // The null sits between the two renderers: skipping it must not keep the block from reaching b.
  engine::Renderer* renderers[] = {&a, nullptr, &b};
  RendererExtensions::SetPropertyBlock(renderers, block);
  for (engine::Renderer* r : {static_cast<engine::Renderer*>(&a), static_cast<engine::Renderer*>(&b)}) {
    // A fresh block per renderer, so the first result cannot stand in for the second.
    engine::MaterialPropertyBlock got;
    r->GetPropertyBlock(got);
    EXPECT_EQ(got, block);
  }
}

TEST(BoundsBasedOcclusionSample, WritesTheBoxAndSettingsEveryFrameAndKeepsOtherOverrides) {
  engine::Engine engine(engine::EngineOptions{std::make_shared<engine::ManualClock>()});
  auto& object = engine.scene().create("Block");
  auto& renderer = object.addComponent<engine::MeshRenderer>();
  engine::MaterialPropertyBlock start;
  start.SetColor("_BaseColor", {0, 1, 0, 1});
  renderer.SetPropertyBlock(start);
  auto& sample = object.addComponent<BoundsBasedOcclusionSampleBehaviour>();
  // Centre, then full size: on x, 1 - 2/2 = 0 and 1 + 2/2 = 2, which gives the corners (0, 0, 0)
  // and (2, 4, 6) expected below.
  sample.SampleBounds = {{1, 2, 3}, {2, 4, 6}};
  sample.OcclusionCap = 0.6f;
  sample.OcclusionDistance = 2.5f;
  engine.frame();
  engine::MaterialPropertyBlock got;
  renderer.GetPropertyBlock(got);
  EXPECT_EQ(got.GetColor(engine::ShaderProperties::BaseColor()), math::Color(0, 1, 0, 1));
  EXPECT_FLOAT_EQ(got.GetFloat(engine::Shader::PropertyToID("_BoundsOcclusionCap")), 0.6f);
  EXPECT_FLOAT_EQ(got.GetFloat(engine::Shader::PropertyToID("_BoundsOcclusionDistance")), 2.5f);
  EXPECT_EQ(got.GetVector(engine::Shader::PropertyToID("_BoundsMin")), math::Vec4(0, 0, 0, 0));
  EXPECT_EQ(got.GetVector(engine::Shader::PropertyToID("_BoundsMax")), math::Vec4(2, 4, 6, 0));
  // Only the field changes and nothing is notified, so the new value can arrive only if the next
  // frame writes it again.
  sample.OcclusionCap = 0.2f;
  engine.frame();
  renderer.GetPropertyBlock(got);
  EXPECT_FLOAT_EQ(got.GetFloat(engine::ShaderProperties::BoundsOcclusionCap()), 0.2f);
}

}  // namespace
