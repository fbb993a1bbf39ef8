// One steady headless frame of the whole app, through its own wiring (AppRun, no renderer),
// with a full level on the board: about 150 blocks piled by the physics world, their views,
// the tray and the box. Reports CPU time per frame, heap allocations per frame (a replaced
// global operator new counts them) and the process's peak resident memory.
//
//   ./build/release/bench/app/steady_frame_bench [--level N] [benchmark flags]
//
// The level is a progress index (default 62, the first with 150 blocks). The player is past
// the tutorial, so blocks are dynamic bodies that fall into the box and come to rest.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/counting_new.h"  // tests/app: the counting global operator new
#include "app/wiring.h"
#include "entity/game/contexts.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/tween/tween.h"

namespace {

constexpr double kFrame = 1.0 / 60;

struct Level {
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  std::unique_ptr<AppRun> run;
  int blocks = 0;

  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      clock->advance(kFrame);
      run->engine().frame();
    }
  }
};

Level* gLevel = nullptr;

// Blocks still on the board (not picked, not matched).
int BoardBlocks(GameContext& game) {
  int n = 0;
  for (GameEntity* e : game.GetGroup(GameMatcher::BlockTypeId()))
    if (!e->isPicked() && !e->hasMatchBlock() && !e->isDestroyed()) ++n;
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
  // The door transition, the fall and the settling of the pile; then start-up's buffers are warm.
  level.Frames(600);
  level.blocks = BoardBlocks(game);
  return true;
}

void BM_SteadyFrameFullLevel(benchmark::State& state) {
  Level& level = *gLevel;
  const long before = countingnew::Count();
  long frames = 0;
  for (auto _ : state) {
    level.clock->advance(kFrame);
    level.run->engine().frame();
    ++frames;
  }
  const long allocations = countingnew::Count() - before;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["allocs_per_frame"] = frames > 0 ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
  state.counters["blocks"] = level.blocks;
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}
BENCHMARK(BM_SteadyFrameFullLevel)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  int progress = 62;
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
