// One steady headless frame of the whole app, through its own wiring (AppRun, no renderer),
// with a full level on the board: about 150 blocks piled by the physics world, their views,
// the tray and the box. Reports CPU time per frame, heap allocations per frame (a replaced
// global operator new counts them) and the process's peak resident memory. With --pointer the
// mouse rests over the board, so every frame hit-tests its pointer against the UI.
// BM_UiHitTest is a sample's hit test alone (samples of one frame, as the bot makes them).
//
//   ./build/release/bench/app/steady_frame_bench [--level N] [--pointer] [benchmark flags]
//
// The level is a progress index (default 62, the first with 150 blocks). The player is past
// the tutorial, so blocks are dynamic bodies that fall into the box and come to rest.
#include "app/wiring.h"
#include "entity/game/contexts.h"
#include "entity/game/generated.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/physics/rigidbody.h"
#include "platform/tween/tween.h"
#include "platform/ui/event_system.h"
#include "support/counting_new.h"  // tests/support: the counting global operator new

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr double kFrame = 1.0 / 60;

struct Level {
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  std::unique_ptr<AppRun> run;
  int blocks = 0;
  long settleFrames = 0;  // frames from the level's start until the pile slept

  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      clock->advance(kFrame);
      run->engine().frame();
    }
  }
};

Level* gLevel = nullptr;
bool gPointer = false;  // --pointer: the mouse rests over the board

// Blocks still on the board (not picked, not matched).
int BoardBlocks(GameContext& game) {
  int n = 0;
  for (GameEntity* e : game.GetGroup(GameMatcher::BlockTypeId()))
    if (!e->isPicked() && !e->hasMatchBlock() && !e->isDestroyed()) ++n;
  return n;
}

// Dynamic bodies in the scene that the physics world keeps awake (a resting pile sleeps).
int AwakeBodies(const engine::Scene& scene) {
  int n = 0;
  for (engine::SceneObject* root : scene.roots())
    for (physics::Rigidbody* body : root->getComponentsInChildren<physics::Rigidbody>())
      if (!body->isKinematic() && !body->isSleeping()) ++n;
  return n;
}

bool SetUp(Level& level, const std::filesystem::path& dir, int progress) {
  AppOptions options;
  options.dataDir = dir / "data";
  options.assetsRoot = TWINSPOT_ASSETS_DIR;
  options.clock = level.clock;
  options.regionLookupUrl = "http://127.0.0.1:9/";  // a closed local port: no network
  level.run = std::make_unique<AppRun>(options);
  GameContext& game = level.run->contexts().game();
  for (int i = 0; i < 900 && !game.hasCurrentLevel(); ++i) level.Frames(1);
  if (!game.hasCurrentLevel()) {
    std::fputs("the game did not build its first level\n", stderr);
    return false;
  }
  // The main menu goes as the play button would take it away.
  for (GameEntity* e : game.GetGroup(GameMatcher::ModalCategory()).GetEntities()) e->isDestroyed(true);
  game.isTutorialComplete(true);
  game.CreateEntity()->AddStartLevel(progress);
  const engine::Screen& screen = level.run->engine().screen();
  if (gPointer) level.run->engine().input().feedPointerMove(0, {screen.width() * 0.5f, screen.height() * 0.5f});
  // The door transition, the fall and the settling of the pile until it sleeps (a big pile
  // takes over 10 s); then start-up's buffers are warm.
  level.Frames(600);
  level.settleFrames = 600;
  for (int i = 0; i < 60 && AwakeBodies(level.run->engine().scene()) > 0; ++i) {
    level.Frames(60);
    level.settleFrames += 60;
  }
  level.blocks = BoardBlocks(game);
  return true;
}

void BM_SteadyFrameFullLevel(benchmark::State& state) {
  Level& level = *gLevel;
  ui::EventSystem* events = ui::EventSystem::find(level.run->engine().scene());
  const std::size_t builds = events ? events->hitListBuilds() : 0;
  const int awakeAtStart = AwakeBodies(level.run->engine().scene());
  const long before = countingnew::Count();
  long frames = 0;
  for (auto _ : state) {
    level.clock->advance(kFrame);
    level.run->engine().frame();
    ++frames;
  }
  const long allocations = countingnew::Count() - before;
  if (events && frames > 0)
    state.counters["hit_list_builds_per_frame"] =
        static_cast<double>(events->hitListBuilds() - builds) / static_cast<double>(frames);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["allocs_per_frame"] = frames > 0 ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
  state.counters["blocks"] = level.blocks;
  state.counters["settle_frames"] = static_cast<double>(level.settleFrames);
  state.counters["awake_bodies_before"] = awakeAtStart;
  state.counters["awake_bodies_after"] = AwakeBodies(level.run->engine().scene());
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}
BENCHMARK(BM_SteadyFrameFullLevel)->Unit(benchmark::kMicrosecond);

// One pointer sample's UI hit test, at points in a grid over the screen (HUD and board).
void BM_UiHitTest(benchmark::State& state) {
  Level& level = *gLevel;
  ui::EventSystem* events = ui::EventSystem::find(level.run->engine().scene());
  const engine::Screen& screen = level.run->engine().screen();
  const long before = countingnew::Count();
  long samples = 0;
  int over = 0;
  for (auto _ : state) {
    const int i = static_cast<int>(samples++ % 77);
    over += events->isPointerOverUi(
        {screen.width() * static_cast<float>(i % 7) / 6.f, screen.height() * static_cast<float>(i / 7) / 10.f});
  }
  benchmark::DoNotOptimize(over);
  state.counters["allocs_per_sample"] =
      samples > 0 ? static_cast<double>(countingnew::Count() - before) / static_cast<double>(samples) : 0;
}
BENCHMARK(BM_UiHitTest);

}  // namespace

int main(int argc, char** argv) {
  int progress = 62;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--pointer") == 0) {
      gPointer = true;
      for (int j = i; j + 1 <= argc; ++j) argv[j] = argv[j + 1];
      --argc;
      break;
    }
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--level") == 0) {
      progress = std::atoi(argv[i + 1]);
      for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
      argc -= 2;
      break;
    }
  benchmark::Initialize(&argc, argv);
  std::string pattern = (std::filesystem::temp_directory_path() / "twinspot-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const std::filesystem::path dir = pattern;
  int rc = 0;
  {
    Level level;
    if (SetUp(level, dir, progress)) {
      gLevel = &level;
      benchmark::RunSpecifiedBenchmarks();
      gLevel = nullptr;
    } else {
      rc = 1;
    }
    level.run.reset();
  }
  benchmark::Shutdown();
  tween::resetDefaultManager();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return rc;
}
