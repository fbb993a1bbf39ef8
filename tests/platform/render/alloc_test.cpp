// Steady frames allocate nothing in the renderer: once a scene the size of a full level has
// been drawn a few times, drawing it again makes no C++ allocation. Counted with a replaced
// global operator new.
#include "level_scene.h"
#include "platform/render/gl_context.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/scene_collector.h"
#include "support/counting_new.h"

#include <gtest/gtest.h>

namespace {

TEST(RendererAllocations, SteadyFramesOfAFullLevelAllocateNothing) {
  rendertest::SceneFixture f;
  rendertest::BuildLevelScene(f);
  std::string error;
  auto context = render::GlContext::create(render::WindowOptions{"Twinspot test", 16, 16, true}, error);
  ASSERT_NE(context, nullptr) << error;
  auto renderer = render::GlRenderer::create(error);
  ASSERT_NE(renderer, nullptr) << error;
  for (int i = 0; i < 5; ++i) renderer->render(f.scene(), 360, 640);
  ASSERT_GT(renderer->stats().instances, 150);
  const long before = countingnew::Count();
  for (int i = 0; i < 10; ++i) renderer->render(f.scene(), 360, 640);
  EXPECT_EQ(countingnew::Count() - before, 0);
}

}  // namespace
