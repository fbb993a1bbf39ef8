// A steady headless frame of the whole app, through the app's own wiring (AppRun), allocates
// nothing: once start-up has settled, the frame loop (callbacks, scene, system lists, tweens,
// routines, UI) runs from buffers it keeps. Counted with a replaced global operator new.
#include "app/wiring.h"

#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/tween/tween.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include <unistd.h>

namespace {
std::atomic<long> gAllocations{0};
[[gnu::noinline]] void* Allocate(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The nothrow forms too (std::stable_sort's buffer uses them): every form pairs with free.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

TEST(SteadyFrame, AnIdleHeadlessFrameOfTheAppAllocatesNothing) {
  std::string pattern = (std::filesystem::temp_directory_path() / "twinspot-alloc-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  {
    auto clock = std::make_shared<engine::ManualClock>();
    AppOptions options;
    options.dataDir = dir / "data";
    options.clock = clock;
    AppRun run(options);
    auto frames = [&](int count) {
      for (int i = 0; i < count; ++i) {
        clock->advance(1.0 / 60);
        run.engine().frame();
      }
    };
    frames(630);  // start-up gates, first frames, buffers and pools warm
    // Five seconds of frames: the session length is written to the settings database once a
    // second, so the window holds five of those writes.
    const long before = gAllocations.load();
    frames(300);
    EXPECT_EQ(gAllocations.load() - before, 0) << "heap allocations in 300 steady frames (5 s)";
  }
  tween::resetDefaultManager();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
