// The bot's work per frame against the app's own frame, over one played level: the app headless
// (its own wiring, seeded, a fixed 1/60 s frame, offline, no renderer) with the bot playing the
// level directly, as the level check runs it. Each frame is timed in two parts on the thread's
// CPU clock: the bot's look and tap (Bot::BeforeFrame) and the app's frame that follows.
// Prints the median, the 99th percentile and the worst of each, the mean, and the heap
// allocations of each part per frame (their mean, median, 99th percentile and worst frame).
//
//   ./build/release/bench/app/bot_frame_bench [--level N] [--seed N]
//
// The level is numbered from 1 as in the level check (default 62: 144 blocks). For counts
// independent of the machine's load, run it under callgrind and read Bot::BeforeFrame's
// inclusive cost against the total.
#include "app/bot.h"
#include "app/wiring.h"
#include "entity/game/contexts.h"
#include "entity/game/generated.h"
#include "frame/core/logging_system.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/tween/tween.h"
#include "support/counting_new.h"  // tests/support: the counting global operator new

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Part {
  std::vector<double> ms;
  std::vector<long> allocationsPerFrame;
  long allocations = 0;

  void Add(double frameMs, long frameAllocations) {
    ms.push_back(frameMs);
    allocationsPerFrame.push_back(frameAllocations);
    allocations += frameAllocations;
  }

  void Print(const char* name) {
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double m : ms) sum += m;
    const auto at = [this](double q) { return static_cast<std::size_t>(q * static_cast<double>(ms.size() - 1)); };
    std::printf("%-10s median %.3f ms, p99 %.3f ms, worst %.3f ms, mean %.3f ms, %.2f allocations per frame\n", name,
                ms[at(0.5)], ms[at(0.99)], ms.back(), sum / static_cast<double>(ms.size()),
                static_cast<double>(allocations) / static_cast<double>(ms.size()));
    // How the allocations spread: a level start's one frame of thousands against many frames
    // of none reads differently from a few in every frame.
    std::vector<long> sorted = allocationsPerFrame;
    std::sort(sorted.begin(), sorted.end());
    const long frames = static_cast<long>(sorted.size());
    const long none = std::count(sorted.begin(), sorted.end(), 0L);
    const long worst = sorted.back();
    std::printf(
        "%-10s allocations: median %ld, p99 %ld, worst frame %ld (%.2f per frame without it); %ld of %ld frames none\n",
        name, sorted[at(0.5)], sorted[at(0.99)], worst,
        frames > 1 ? static_cast<double>(allocations - worst) / static_cast<double>(frames - 1) : 0.0, none, frames);
  }
};

// The bot's frames go through this, not inlined, so that a heap profile (heaptrack) can tell
// them from the start-up frames before the level.
[[gnu::noinline]] void PlayedFrame(AppRun& run) { run.Run(1); }

}  // namespace

int main(int argc, char** argv) {
  int level = 62;
  int seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--level") == 0) level = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--seed") == 0) seed = std::atoi(argv[i + 1]);
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "twinspot-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const std::filesystem::path dir = pattern;
  int rc = 0;
  // The app's own default (twinspot --log-level info): lines below it are not even formatted.
  LogRouting::SetThreshold("info");
  {
    AppOptions options;
    options.dataDir = dir / "data";
    options.assetsRoot = TWINSPOT_ASSETS_DIR;
    options.seed = seed;
    options.fixedDt = 1.0 / 60.0;
    options.startTime = engine::ManualClock::defaultStart();
    options.offline = true;
    AppRun run(options);
    for (int i = 0; i < 600 && !run.contexts().game().hasCurrentLevel(); ++i) run.Run(1);
    Bot::Options botOptions;
    botOptions.directLevels = {level - 1};
    botOptions.advertShowing = [&run] { return run.AdvertShowing(); };
    Bot bot(run.engine(), run.contexts(), botOptions);
    Part botPart, appPart;
    bool more = true;
    for (long frame = 0; frame < 20000 && more && !run.engine().hasQuit(); ++frame) {
      long a = countingnew::Count();
      double t = ThreadSeconds();
      more = bot.BeforeFrame();
      botPart.Add((ThreadSeconds() - t) * 1e3, countingnew::Count() - a);
      if (!more) break;
      a = countingnew::Count();
      t = ThreadSeconds();
      PlayedFrame(run);
      appPart.Add((ThreadSeconds() - t) * 1e3, countingnew::Count() - a);
    }
    if (bot.results().empty()) {
      std::fputs("the bot finished no level\n", stderr);
      rc = 1;
    } else {
      const Bot::LevelResult& r = bot.results().back();
      std::printf("level %d: %s, %d taps, %.2f s of game time, %zu frames\n", level, r.won ? "won" : "lost", r.taps,
                  r.seconds, appPart.ms.size());
      botPart.Print("bot");
      appPart.Print("app frame");
    }
    run.Finish();
  }
  tween::resetDefaultManager();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return rc;
}
