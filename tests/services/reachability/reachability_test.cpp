// Reachability: the probe loop on the app's own wiring (AppRun) against a loopback server,
// on a manual clock, and the state steps on their own.
#include "services/reachability/reachability.h"

#include "app/wiring.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/core/time_service.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/web.h"
#include "support/loopback_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using test_support::LoopbackServer;
using test_support::RefusingPort;
using test_support::ScriptedResponse;

ScriptedResponse Answer(int status, bool stall = false) {
  ScriptedResponse r;
  r.status = status;
  r.stall = stall;
  return r;
}

std::vector<GameEntity*> OpenPopups(Contexts& contexts) {
  std::vector<GameEntity*> out;
  for (GameEntity* e : contexts.game().GetEntities())
    if (e->hasAsset() && e->asset().Value == ReachabilityService::PopupAsset && !e->isDestroyed()) out.push_back(e);
  return out;
}

// The whole app on a manual clock, probing the loopback server.
class ReachabilityRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "twinspot-reach-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    server.route("GET", "/probe", Answer(204));
    AppOptions options;
    options.dataDir = dir / "data";
    options.clock = clock;
    options.regionLookupUrl = refusing.url("");
    options.reachabilityUrl = server.url("/probe");
    run = std::make_unique<AppRun>(options);
  }
  void TearDown() override {
    run.reset();
    server.stop();
    std::filesystem::remove_all(dir);
  }

  // One frame `seconds` after the last. While a probe is on its way to a server that
  // answers, game time stands still and the frame waits for the network instead, so the
  // probe's time-out only runs out when the server really holds the request.
  // A probe the server holds is let to time out only once the server has it.
  void Frame(double seconds) {
    const bool pending = run->web().pendingCount() > 0;
    if (pending && !wasPending && holding) {
      ++held;
      bool seen = false;
      for (int i = 0; i < 2000 && !(seen = server.waitForStalled(held, 0ms)); ++i) run->web().poll(5ms);
      EXPECT_TRUE(seen) << "the server never got probe " << held;
    }
    wasPending = pending;
    if (!holding && pending) {
      run->web().poll(5ms);
      seconds = 0;
    }
    clock->advance(seconds);
    run->engine().frame();
  }
  // Frames until done() or the bound; false when the bound was reached.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 5000, double step = 0.1) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Frame(step);
    }
    return done();
  }
  Reachability State() { return run->contexts().app().reachability().Value; }
  bool Paused() { return run->contexts().gameState().isPause(); }

  std::filesystem::path dir;
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  LoopbackServer server;
  RefusingPort refusing;
  std::unique_ptr<AppRun> run;
  bool holding = false;  // the server holds the probes: let game time run
  bool wasPending = false;
  std::size_t held = 0;
};

TEST_F(ReachabilityRunTest, AServerThatStopsAnsweringMakesTheAppOfflineAfterThreeProbesAndItsAnswerBringsItBack) {
  ASSERT_TRUE(RunUntil([&] { return run->contexts().app().hasReachability() && State() == Reachability::Online; }));
  EXPECT_EQ(server.requestCount(), 1u);
  EXPECT_FALSE(Paused());
  EXPECT_TRUE(OpenPopups(run->contexts()).empty());

  // The server holds every request from now on: each probe times out.
  server.route("GET", "/probe", Answer(200, /*stall=*/true));
  holding = true;
  ASSERT_TRUE(RunUntil([&] { return server.requestCount() >= 3; }));
  ASSERT_TRUE(RunUntil([&] { return ReachabilityService::Instance->consecutiveOffline() == 2; }));
  EXPECT_EQ(State(), Reachability::Online) << "two failures leave the state as it was";
  EXPECT_FALSE(Paused());

  ASSERT_TRUE(RunUntil([&] { return State() == Reachability::Offline; }));
  EXPECT_EQ(server.requestCount(), 4u);
  EXPECT_TRUE(Paused());
  const auto popups = OpenPopups(run->contexts());
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0]->modalCategory().Value, ModalCategory::ModalPopup);
  EXPECT_FALSE(popups[0]->isPooled());

  // A fourth failure changes nothing: still one popup.
  ASSERT_TRUE(RunUntil([&] { return ReachabilityService::Instance->consecutiveOffline() == 4; }));
  EXPECT_EQ(OpenPopups(run->contexts()).size(), 1u);

  // The server answers again.
  server.route("GET", "/probe", Answer(204));
  server.releaseStalls();
  holding = false;
  ASSERT_TRUE(RunUntil([&] { return State() == Reachability::Online; }));
  EXPECT_TRUE(OpenPopups(run->contexts()).empty()) << "the next success closes the popup";
  EXPECT_FALSE(Paused()) << "coming back online lifts the pause the offline state set";
  EXPECT_EQ(ReachabilityService::Instance->consecutiveOffline(), 0);
}

TEST_F(ReachabilityRunTest, TooManyRequestsCountsAsOnlineAndOtherErrorsAsFailures) {
  server.route("GET", "/probe", Answer(429));
  ASSERT_TRUE(RunUntil([&] { return run->contexts().app().hasReachability() && State() == Reachability::Online; }));

  server.route("GET", "/probe", Answer(503));
  ASSERT_TRUE(RunUntil([&] { return State() == Reachability::Offline; }));
  EXPECT_GE(server.requestCount(), 4u);
  EXPECT_TRUE(Paused());
}

// The state steps on their own contexts: no loop runs.
class ReachabilityStateTest : public ::testing::Test {
 protected:
  ReachabilityStateTest() {
    Contexts::sharedInstance(nullptr);
    service = std::make_unique<ReachabilityService>(contexts, engine.routines(), engine.time());
  }
  ~ReachabilityStateTest() override { service.reset(); }

  Reachability State() { return contexts.app().reachability().Value; }

  Contexts contexts;
  engine::Engine engine;
  std::unique_ptr<ReachabilityService> service;
};

TEST_F(ReachabilityStateTest, TheServiceStartsAtNoneAndASecondOneIsRefused) {
  EXPECT_EQ(State(), Reachability::None);
  EXPECT_ANY_THROW(ReachabilityService(contexts, engine.routines(), engine.time()));
}

TEST_F(ReachabilityStateTest, FailuresCountOnlyInARowAndOnlyTheThirdActs) {
  // Each row: failures before a success; the state after the failures; popups open.
  struct Case {
    int failures;
    Reachability after;
    std::size_t popups;
  };
  for (const Case& c : {Case{1, Reachability::None, 0}, Case{2, Reachability::None, 0},
                        Case{3, Reachability::Offline, 1}, Case{5, Reachability::Offline, 1}}) {
    SCOPED_TRACE(c.failures);
    contexts.app().ReplaceReachability(Reachability::None);
    for (int i = 0; i < c.failures; ++i) service->TestedOffline();
    EXPECT_EQ(State(), c.after);
    EXPECT_EQ(OpenPopups(contexts).size(), c.popups);
    EXPECT_EQ(contexts.gameState().isPause(), c.popups == 1);
    service->TestedOnline();
    EXPECT_EQ(State(), Reachability::Online);
    EXPECT_EQ(service->consecutiveOffline(), 0);
    EXPECT_TRUE(OpenPopups(contexts).empty());
    EXPECT_FALSE(contexts.gameState().isPause());
  }
}

TEST_F(ReachabilityStateTest, APauseThatWasThereBeforeStaysWhenOnlineAgain) {
  contexts.gameState().isPause(true);
  for (int i = 0; i < 3; ++i) service->TestedOffline();
  ASSERT_EQ(State(), Reachability::Offline);
  service->TestedOnline();
  EXPECT_TRUE(contexts.gameState().isPause());
}

TEST_F(ReachabilityStateTest, APopupClosedSomeOtherWayIsNotTouchedAgain) {
  for (int i = 0; i < 3; ++i) service->TestedOffline();
  auto popups = OpenPopups(contexts);
  ASSERT_EQ(popups.size(), 1u);
  popups[0]->Destroy();  // closed by something else; its entity object may be reused
  GameEntity* other = contexts.game().CreateEntity();
  service->TestedOnline();
  EXPECT_FALSE(other->isDestroyed());
}

TEST_F(ReachabilityStateTest, AnEmptyHostFailsTheProbe) {
  std::optional<bool> online;
  service->IsOnline([&](bool value) { online = value; });
  for (int i = 0; i < 10 && !online; ++i) engine.frame();
  ASSERT_TRUE(online.has_value());
  EXPECT_FALSE(*online);
}

}  // namespace
