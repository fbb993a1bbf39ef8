// Steady frames allocate nothing in the renderer: once a scene the size of a full level has
// been drawn a few times, drawing it again makes no C++ allocation. Counted with a replaced
// global operator new.
#include "level_scene.h"
#include "platform/render/gl_context.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/scene_collector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_allocations{0};

[[gnu::noinline]] void* Allocate(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void Free(void* p) noexcept { std::free(p); }
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }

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
  const long before = g_allocations.load();
  for (int i = 0; i < 10; ++i) renderer->render(f.scene(), 360, 640);
  EXPECT_EQ(g_allocations.load() - before, 0);
}

}  // namespace
