// twinspot_level_check: proves that every shipped level can be won. It runs the app headless
// (the wiring twinspot runs, seeded, on a fixed frame time, offline) and has the bot play each
// level directly, retrying a lost one up to a bound; it prints the difficulty table (tries,
// taps and game time per level) and fails naming every level it could not win.
//
//   twinspot_level_check [--first N] [--count N] [--tries N] [--seed N] [--table FILE]
//
// Levels are numbered from 1; the default is every level with 10 tries.
#include "app/bot.h"
#include "app/wiring.h"
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "frame/core/logging_system.h"
#include "game/puzzle/config/puzzle_config.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#ifndef TWINSPOT_ASSETS_DIR
#define TWINSPOT_ASSETS_DIR "assets"
#endif

int main(int argc, char** argv) {
  CLI::App cli{"Plays every shipped level with the bot until it is won"};
  int first = 1, count = -1, tries = 10, seed = 1;
  std::string table;
  cli.add_option("--first", first, "First level, from 1")->check(CLI::Range(1, 100000));
  cli.add_option("--count", count, "Levels to play (default: to the last)")->check(CLI::Range(1, 100000));
  cli.add_option("--tries", tries, "Tries per level before it counts as not winnable")->check(CLI::Range(1, 1000));
  cli.add_option("--seed", seed, "Seed of the run");
  cli.add_option("--table", table, "Also write the table to this file (Markdown)");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e) == 0 ? 0 : 2;
  }
  LogRouting::SetThreshold("warn");

  std::string pattern = (std::filesystem::temp_directory_path() / "twinspot-levels-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "twinspot_level_check: no temporary directory\n");
    return 1;
  }
  const std::filesystem::path dir = pattern;
  int status = 1;
  try {
    AppOptions options;
    options.dataDir = dir;
    options.assetsRoot = TWINSPOT_ASSETS_DIR;
    options.seed = seed;
    options.fixedDt = 1.0 / 60.0;
    options.startTime = engine::ManualClock::defaultStart();
    options.offline = true;
    AppRun run(options);
    // The configuration is loaded in the first frames.
    for (int i = 0; i < 600 && !run.contexts().game().hasCurrentLevel(); ++i) run.Run(1);
    ConfigContext& config = run.contexts().config();
    if (!config.hasTwinspotConfig() || !config.twinspotConfig().value) throw std::runtime_error("no level set loaded");
    const int levelCount = static_cast<int>(config.twinspotConfig().value->Levels().size());
    const int last = count < 0 ? levelCount : std::min(levelCount, first - 1 + count);
    Bot::Options botOptions;
    for (int level = first; level <= last; ++level) botOptions.directLevels.push_back(level - 1);
    botOptions.tries = tries;
    botOptions.report = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    Bot bot(run.engine(), run.contexts(), botOptions);
    // Generous: a level takes a few thousand frames.
    const long frameBudget = 20000L * tries * static_cast<long>(botOptions.directLevels.size() + 1);
    run.Run(frameBudget, [&bot] { return bot.BeforeFrame(); });

    struct Row {
      int tries = 0, taps = 0;
      double seconds = 0.0;
      bool won = false;
    };
    std::map<int, Row> rows;
    for (const Bot::LevelResult& r : bot.results()) {
      Row& row = rows[r.progress + 1];
      ++row.tries;
      if (!row.won) {
        row.taps += r.taps;
        row.seconds += r.seconds;
      }
      row.won = row.won || r.won;
    }
    std::string text = fmt::format("| level | tries | taps | game time (s) |\n|---:|---:|---:|---:|\n");
    std::vector<int> notWon;
    for (int level = first; level <= last; ++level) {
      const Row& row = rows[level];
      if (!row.won) notWon.push_back(level);
      text += row.won ? fmt::format("| {} | {} | {} | {:.1f} |\n", level, row.tries, row.taps, row.seconds)
                      : fmt::format("| {} | not won in {} | {} | {:.1f} |\n", level, row.tries, row.taps, row.seconds);
    }
    std::fputs(text.c_str(), stdout);
    if (!table.empty()) std::ofstream(table) << text;
    run.Finish();
    if (notWon.empty()) {
      status = 0;
    } else {
      std::string names;
      for (int level : notWon) names += (names.empty() ? "" : ", ") + std::to_string(level);
      std::fprintf(stderr, "twinspot_level_check: not won within %d tries: level %s\n", tries, names.c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "twinspot_level_check failed: %s\n", e.what());
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return status;
}
