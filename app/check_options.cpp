/*
 * Describes the options of the two checks to the CLI11 parser and lets ParseCommandLine fill the
 * caller's struct or hand back an exit status. Each reader builds a parser of its own, binds its
 * options to the struct's fields and returns before any check runs. The bound fields double as
 * defaults, so one whose option is not given keeps the value it had.
 */
#include "app/check_options.h"

#include "app/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <thread>

namespace {

// hardware_concurrency may return 0 when it cannot tell, which the lower bound turns into 1; 16
// cores give 8.
int DefaultJobs() { return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)); }

}  // namespace

std::optional<int> ReadLevelCheckOptions(int argc, char** argv, LevelCheckOptions& options) {
  CLI::App cli{"Plays every shipped level with the bot until it is won"};
  options.jobs = DefaultJobs();
  cli.add_option("--first", options.first, "First level, from 1")->check(CLI::Range(1, 100000));
  // The range is tested only on a value that is given, so the default -1 can stand for "to the
  // last" although it cannot be typed.
  cli.add_option("--count", options.count, "Levels to play (default: to the last)")->check(CLI::Range(1, 100000));
  cli.add_option("--tries", options.tries, "Tries per level before it counts as not winnable")
      ->check(CLI::Range(1, 1000));
  cli.add_option("--seed", options.seed, "Seed of every level's run");
  cli.add_option("--jobs", options.jobs, "Levels played at once, each in a process of its own")
      ->check(CLI::Range(1, 64));
  cli.add_option("--table", options.table, "Also write the table to this file (Markdown)");
  return ParseCommandLine(cli, argc, argv);
}

std::optional<int> ReadPileCheckOptions(int argc, char** argv, PileCheckOptions& options) {
  CLI::App cli{"Checks that every shipped level's pile rests inside the play area on every route and screen"};
  options.jobs = DefaultJobs();
  cli.add_option("--first", options.first, "First level, from 1")->check(CLI::Range(1, 100000));
  cli.add_option("--count", options.count, "Levels to check (default: to the last)")->check(CLI::Range(1, 100000));
  cli.add_option("--seed", options.seed, "Seed of every run");
  cli.add_option("--jobs", options.jobs, "Runs at once, each in a process of its own")->check(CLI::Range(1, 64));
  cli.add_option("--screen", options.screen, "Only this screen (1080x1920, 540x960, 1080x2400+120,100, 1536x2048)");
  cli.add_flag("--verbose", options.verbose, "Print every check's block count and play area");
  return ParseCommandLine(cli, argc, argv);
}
