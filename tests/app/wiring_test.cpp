// The app's own wiring, driven frame by frame on a manual clock: what the executable runs.
#include "app/wiring.h"

#include "entity/app/generated/App.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/core/app_controller.h"
#include "platform/engine/engine.h"
#include "platform/tween/tween.h"
#include "support/app_run_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

class WiringTest : public test_support::AppRunFixture {};

TEST_F(WiringTest, TweensCompleteAndDelayedCallsFireInTheAppRun) {
  ASSERT_FALSE(dir.empty());
  AppRun run(options);
  float value = 0.f;
  bool tweenCompleted = false;
  int delayedCalls = 0;
  tween::defaultManager()
      .value<float>(0.f, 1.f, 2.f, [&value](const float& v) { value = v; })
      .onComplete([&tweenCompleted] { tweenCompleted = true; });
  tween::defaultManager().delayedCall(
      3.f, [&delayedCalls] { ++delayedCalls; }, tween::Clock::Scaled);
  tween::defaultManager().delayedCall(
      1.f, [&delayedCalls] { ++delayedCalls; }, tween::Clock::Real);

  Frames(run, 100);  // 1.67 s: the real-time call has fired, the tween runs, the other waits
  EXPECT_GT(value, 0.5f);
  EXPECT_FALSE(tweenCompleted);
  EXPECT_EQ(delayedCalls, 1);

  Frames(run, 200);  // 5 s in all
  EXPECT_TRUE(tweenCompleted);
  EXPECT_FLOAT_EQ(value, 1.f);
  EXPECT_EQ(delayedCalls, 2);

  // The run is the app's: its controller initialised the main list and the gates opened.
  EXPECT_TRUE(run.contexts().app().isAppInitialized());
  EXPECT_EQ(run.engine().time().frameCount(), 300);
}

TEST_F(WiringTest, AnUncreatableDataDirectoryIsAClearError) {
  ASSERT_FALSE(dir.empty());
  { std::ofstream(dir / "file") << "not a directory"; }
  options.dataDir = dir / "file" / "data";
  try {
    AppRun run(options);
    FAIL() << "the run started without its data directory";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot create the data directory"), std::string::npos) << e.what();
  }
}

}  // namespace
