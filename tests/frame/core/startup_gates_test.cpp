// Start-up gates on the real main list, with stand-in holders in the rows of the systems
// that hold them in the full app.
#include "frame/core/startup_gates.h"

#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/core/app_systems.h"
#include "frame/core/startup_gates.h"
#include "frame/core/time_service.h"
#include "frame/frame_rows.h"
#include "platform/engine/engine.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Selects which of the two gates a HolderRow keeps closed.
enum class Stage { PreService, Service };

// Holds its stage from Initialize until told to let go; lets go in its Execute.
class HolderRow final : public ecs::IInitializeSystem, public ecs::IExecuteSystem {
 public:
  HolderRow(AppContext& app, Stage stage) : app_(app), stage_(stage) {}
  // The holder is identified by its own address, so the release in Execute has to pass the same
  // pointer to find the matching entry.
  void Initialize() override {
    if (stage_ == Stage::PreService)
      StartupGate::HoldPreInitialization(app_, this);
    else
      StartupGate::HoldInitialization(app_, this);
  }
  void Execute() override {
    if (!releaseNow) return;
    // Cleared before the release, so one request gives one release; a test that wants a second,
    // stale release must set the flag again.
    releaseNow = false;
    if (stage_ == Stage::PreService)
      StartupGate::ReleasePreInitialization(app_, this);
    else
      StartupGate::ReleaseInitialization(app_, this);
  }
  bool releaseNow = false;

 private:
  AppContext& app_;
  Stage stage_;
};

class StartupGatesTest : public ::testing::Test {
 protected:
  // Drops the system list while the contexts and the engine it was built on still exist, then
  // clears the static time service so that it does not reach the next test.
  ~StartupGatesTest() override {
    systems.reset();
    TimeService::Instance.reset();
  }

  // Builds the default list with holders in the named rows.
  void Build(const std::map<std::string, Stage>& holderRows) {
    AppSystemsRows rows = FrameRows();
    // Replaces the factory of each named row, so a holder runs at the position its real system has
    // in the list. The rest of the rows stay as they are.
    for (const auto& [row, stage] : holderRows) {
      rows.Set(row,
               [this, name = row, held = stage](const AppSystemsEnvironment& env) -> std::shared_ptr<ecs::ISystem> {
                 auto h = std::make_shared<HolderRow>(env.contexts.app(), held);
                 // The list shares ownership of the holder with this map, through which a test
                 // later sets releaseNow.
                 holders[name] = h;
                 return h;
               });
    }
    systems = std::make_unique<AppSystems>(contexts, std::this_thread::get_id(), engine, rows);
    // Created after the list, so AllScenesPreloaded, which is set while the list is built, is
    // already present here; the log still has to report it. The callback notes the current frame
    // number, 0 until the first Frame().
    gateLog = std::make_unique<StartupGateLog>(
        contexts.app(), [this](std::string_view gate) { openedAt[std::string(gate)].push_back(frame); });
  }
  void Initialize() { systems->Initialize(); }
  void Frame() {
    // Counted up before the systems run, so a gate opened in the first Execute is recorded as
    // frame 1 and not mixed up with Initialize.
    ++frame;
    systems->Execute();
    systems->Cleanup();
  }
  AppContext& app() { return contexts.app(); }

  engine::Engine engine;
  Contexts contexts;
  std::unique_ptr<AppSystems> systems;
  std::unique_ptr<StartupGateLog> gateLog;
  std::map<std::string, std::shared_ptr<HolderRow>> holders;
  std::map<std::string, std::vector<int>> openedAt;  // gate -> frames it was reported in (0: Initialize)
  int frame = 0;
};

// With nothing holding them, both service gates open within Initialize, while AppInitialized needs
// the first Execute: frames 0, 0 and 1 in the log.
TEST_F(StartupGatesTest, WithoutHoldersTheGatesOpenDuringInitialize) {
  Build({});
  EXPECT_EQ(openedAt["AllScenesPreloaded"], std::vector<int>{0});  // set by the list itself
  Initialize();
  EXPECT_TRUE(app().areAllPreServicesInitialized());
  EXPECT_TRUE(app().areAllServicesInitialized());
  EXPECT_FALSE(app().isAppInitialized());
  Frame();
  EXPECT_TRUE(app().isAppInitialized());
  EXPECT_EQ(openedAt["AllPreServicesInitialized"], std::vector<int>{0});
  EXPECT_EQ(openedAt["AllServicesInitialized"], std::vector<int>{0});
  EXPECT_EQ(openedAt["AppInitialized"], std::vector<int>{1});
  EXPECT_TRUE(openedAt["InitializeServices"].empty());  // the consent stage is not there yet
}

TEST_F(StartupGatesTest, TwoHoldersReleasedInOneFrameOpenTheGateOnce) {
  Build({{"GdprFeature", Stage::PreService}, {"FirebaseFeature", Stage::PreService}});
  int additions = 0;
  // Counts additions of the flag itself, so opening the gate once per released holder would give 2
  // here.
  app().GetGroup(AppMatcher::AllPreServicesInitialized()).OnEntityAdded.Add([&](auto&&...) { ++additions; });
  Initialize();
  Frame();
  EXPECT_FALSE(app().areAllPreServicesInitialized());
  EXPECT_TRUE(app().areAllServicesInitialized());  // the other stage has no holder

  // Both holders let go in frame 2, in different rows of the same Execute. The gate must wait for
  // the last one and still open in that frame.
  holders["GdprFeature"]->releaseNow = true;
  holders["FirebaseFeature"]->releaseNow = true;
  Frame();
  EXPECT_TRUE(app().areAllPreServicesInitialized());
  EXPECT_EQ(additions, 1);
  EXPECT_EQ(openedAt["AllPreServicesInitialized"], std::vector<int>{2});
  Frame();
  EXPECT_EQ(additions, 1);
}

TEST_F(StartupGatesTest, AStaleReleaseChangesNothing) {
  Build({{"InitAdjustSystem", Stage::Service}, {"InitFacebookSystem", Stage::Service}});
  Initialize();
  // Releases one of the two holders, which leaves one pending entity and a closed gate.
  holders["InitAdjustSystem"]->releaseNow = true;
  Frame();
  EXPECT_FALSE(app().areAllServicesInitialized());
  const int holdersLeft = app().GetGroup(AppMatcher::PendingInitialization()).count();
  EXPECT_EQ(holdersLeft, 1);

  // A release that finds no entry for its pointer must not take away the other holder's entry, or
  // the gate would open while InitFacebookSystem still holds it.
  holders["InitAdjustSystem"]->releaseNow = true;  // its entity is gone already
  EXPECT_NO_THROW(Frame());
  EXPECT_FALSE(app().areAllServicesInitialized());
  EXPECT_EQ(app().GetGroup(AppMatcher::PendingInitialization()).count(), 1);
  EXPECT_FALSE(app().isAppInitialized());

  holders["InitFacebookSystem"]->releaseNow = true;
  Frame();
  EXPECT_TRUE(app().areAllServicesInitialized());
}

TEST_F(StartupGatesTest, AppInitializedFollowsInTheFrameOfAllServicesInitialized) {
  // One service holder keeps the gate shut through frames 1 and 2. Its release in frame 3 must
  // open AllServicesInitialized and AppInitialized in that same frame, not one frame apart.
  Build({{"InitEngineAnalyticsSystem", Stage::Service}});
  Initialize();
  Frame();
  Frame();
  EXPECT_TRUE(app().areAllScenesPreloaded());
  EXPECT_FALSE(app().isAppInitialized());  // scenes alone are not enough
  holders["InitEngineAnalyticsSystem"]->releaseNow = true;
  Frame();
  EXPECT_EQ(openedAt["AllServicesInitialized"], std::vector<int>{3});
  EXPECT_EQ(openedAt["AppInitialized"], std::vector<int>{3});
}

TEST_F(StartupGatesTest, AHolderRegisteredLateDoesNotCloseTheGate) {
  Build({});
  Initialize();
  Frame();
  ASSERT_TRUE(app().areAllServicesInitialized());
  // Any address can serve as a holder's identity, so a plain local is enough.
  int lateHolder = 0;
  // The gate is open by now and stays open although a pending entity exists again. The release
  // still has to remove that entity, and the gate must not be reported a second time.
  StartupGate::HoldInitialization(app(), &lateHolder);
  Frame();
  EXPECT_TRUE(app().areAllServicesInitialized());
  StartupGate::ReleaseInitialization(app(), &lateHolder);
  Frame();
  EXPECT_EQ(app().GetGroup(AppMatcher::PendingInitialization()).count(), 0);
  EXPECT_EQ(openedAt["AllServicesInitialized"].size(), 1u);
}

}  // namespace
