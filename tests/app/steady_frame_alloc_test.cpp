// A steady headless frame of the whole app, through the app's own wiring (AppRun), allocates
// nothing: once start-up has settled, the frame loop (callbacks, scene, system lists, tweens,
// routines, UI) runs from buffers it keeps. Counted with a replaced global operator new.
#include "app/wiring.h"
#include "counting_new.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/tween/tween.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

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
    const long before = countingnew::Count();
    frames(300);
    EXPECT_EQ(countingnew::Count() - before, 0) << "heap allocations in 300 steady frames (5 s)";
  }
  tween::resetDefaultManager();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
