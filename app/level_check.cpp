// twinspot_level_check: proves that every shipped level can be won. Each level runs in a
// process of its own: the app headless (the wiring twinspot runs, seeded, on a fixed frame
// time, offline, in a fresh data directory) with the bot playing that level directly, a lost
// try retried up to a bound. A level's result therefore does not depend on the levels before
// it nor on how many run at once. It prints the difficulty table (tries, taps and game time
// per level) and the time the check took, and fails naming every level it could not win.
//
//   twinspot_level_check [--first N] [--count N] [--tries N] [--seed N] [--jobs N] [--table FILE]
//
// Levels are numbered from 1; the default is every level with 10 tries, on as many processes
// as the machine has cores (at most 8).
#include "app/bot.h"
#include "app/check_options.h"
#include "app/level_workers.h"
#include "app/wiring.h"
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/generated.h"
#include "frame/core/logging_system.h"
#include "game/puzzle/config/puzzle_config.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

#include <fmt/format.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#ifndef TWINSPOT_ASSETS_DIR
#define TWINSPOT_ASSETS_DIR "assets"
#endif

namespace {

// One try of a level as a worker reports it: "try WON TAPS SECONDS".
struct Try {
  bool won = false;
  int taps = 0;
  double seconds = 0.0;
};

// What a worker found: the tries of its level, or the number of configured levels.
struct Outcome {
  std::vector<Try> tries;
  int levelCount = -1;
  std::string error;  // set when the worker failed
};

// Runs the app in a fresh data directory; `level` 0 only reports the level count, else the bot
// plays that level (from 1). The result goes to `out` as text lines.
void Work(int level, int tries, int seed, std::ostream& out) {
  const level_workers::TempDir dir("twinspot-levels");
  AppRun run(level_workers::WorkerRunOptions(dir.path(), seed));
  // The configuration is loaded in the first frames.
  for (int i = 0; i < 600 && !run.contexts().game().hasCurrentLevel(); ++i) run.Run(1);
  ConfigContext& config = run.contexts().config();
  if (!config.hasTwinspotConfig() || !config.twinspotConfig().value) throw std::runtime_error("no level set loaded");
  if (level == 0) {
    out << "levels " << config.twinspotConfig().value->Levels().size() << "\n";
    run.Finish();
    return;
  }
  Bot::Options botOptions;
  botOptions.directLevels = {level - 1};
  botOptions.tries = tries;
  botOptions.advertShowing = [&run] { return run.AdvertShowing(); };
  Bot bot(run.engine(), run.contexts(), botOptions);
  // Generous: a try takes a few thousand frames.
  run.Run(20000L * (tries + 1), [&bot] { return bot.BeforeFrame(); });
  for (const Bot::LevelResult& r : bot.results())
    out << fmt::format("try {} {} {:.4f}\n", r.won ? 1 : 0, r.taps, r.seconds);
  run.Finish();
}

Outcome Parse(const std::string& text) {
  Outcome outcome;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    if (word == "levels") {
      in >> outcome.levelCount;
    } else if (word == "try") {
      int won = 0;
      Try t;
      in >> won >> t.taps >> t.seconds;
      t.won = won != 0;
      outcome.tries.push_back(t);
    } else if (word == "error") {
      std::getline(in, outcome.error);
    }
  }
  return outcome;
}

using level_workers::WaitFor;
using level_workers::Worker;

// Starts a worker process for `level`; its report comes back through a pipe.
Worker Spawn(int level, int tries, int seed) {
  return level_workers::Spawn(level, [&](std::ostream& out) { Work(level, tries, seed, out); });
}

// The outcome of a worker that has ended with `status` (waitpid's).
Outcome Collect(Worker& w, int status) { return level_workers::Collect(w, status, Parse); }

}  // namespace

int main(int argc, char** argv) {
  LevelCheckOptions options;
  if (const std::optional<int> exit = ReadLevelCheckOptions(argc, argv, options)) return *exit;
  const int first = options.first, count = options.count, tries = options.tries, seed = options.seed;
  const int jobs = options.jobs;
  const std::string& table = options.table;
  LogRouting::SetThreshold("warn");
  const auto started = std::chrono::steady_clock::now();

  try {
    // The workers are forked before this process runs any of the app, so each starts clean.
    Worker probe = Spawn(0, tries, seed);
    const int last = level_workers::LastLevel(Collect(probe, WaitFor(probe.pid).second), first, count);

    std::map<int, Outcome> outcomes;
    std::vector<int> work;
    for (int level = first; level <= last; ++level) work.push_back(level);
    const auto spawn = [&](int level) { return Spawn(level, tries, seed); };
    level_workers::RunAll(work, jobs, spawn, [&](Worker& w, int status) {
      Outcome outcome = Collect(w, status);
      for (const Try& t : outcome.tries)
        std::fprintf(stderr, "Bot level %d: %s, %d taps, %.2f s of game time\n", w.level, t.won ? "won" : "lost",
                     t.taps, t.seconds);
      if (!outcome.error.empty())
        std::fprintf(stderr, "level %d: the run failed: %s\n", w.level, outcome.error.c_str());
      outcomes[w.level] = std::move(outcome);
    });

    std::string text = fmt::format("| level | tries | taps | game time (s) |\n|---:|---:|---:|---:|\n");
    std::vector<int> notWon;
    for (int level = first; level <= last; ++level) {
      const Outcome& o = outcomes[level];
      // Taps and game time add up the tries until the win (or all of them).
      int used = 0, taps = 0;
      double seconds = 0.0;
      bool won = false;
      for (const Try& t : o.tries) {
        ++used;
        taps += t.taps;
        seconds += t.seconds;
        if (t.won) {
          won = true;
          break;
        }
      }
      if (!won) notWon.push_back(level);
      text += won ? fmt::format("| {} | {} | {} | {:.1f} |\n", level, used, taps, seconds)
                  : fmt::format("| {} | not won in {} | {} | {:.1f} |\n", level, used, taps, seconds);
    }
    std::fputs(text.c_str(), stdout);
    if (!table.empty()) std::ofstream(table) << text;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "twinspot_level_check: %d levels in %.1f s on %d processes\n", last - first + 1, elapsed,
                 jobs);
    if (notWon.empty()) return 0;
    std::string names;
    for (int level : notWon) names += (names.empty() ? "" : ", ") + std::to_string(level);
    std::fprintf(stderr, "twinspot_level_check: not won within %d tries: level %s\n", tries, names.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "twinspot_level_check failed: %s\n", e.what());
  }
  return 1;
}
