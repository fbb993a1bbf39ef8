// The twinspot executable: reads the command line and runs the app (app/wiring.h) until
// quit or until the requested number of frames has run.
#include "app/screen_options.h"
#include "app/wiring.h"
#include "platform/ecs/logging.h"
#include "platform/engine/log.h"
#include "platform/engine/settings_store.h"

#include <CLI/CLI.hpp>

#include <atomic>
#include <cstdio>
#include <csignal>
#include <exception>
#include <filesystem>
#include <limits>
#include <string>

#ifndef TWINSPOT_ASSETS_DIR
#define TWINSPOT_ASSETS_DIR "assets"
#endif

namespace {

std::atomic<bool> gStopRequested{false};

void RequestStop(int) { gStopRequested.store(true); }

struct LogLevels {
  engine::LogLevel engine;
  ecs::LogLevel facade;
};

LogLevels ParseLogLevel(const std::string& name) {
  if (name == "trace") return {engine::LogLevel::Debug, ecs::LogLevel::Trace};
  if (name == "debug") return {engine::LogLevel::Debug, ecs::LogLevel::Debug};
  if (name == "warn") return {engine::LogLevel::Warning, ecs::LogLevel::Warn};
  if (name == "error") return {engine::LogLevel::Error, ecs::LogLevel::Error};
  return {engine::LogLevel::Info, ecs::LogLevel::Info};
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Twinspot: a 3D tile-matching puzzle"};
  bool headless = false;
  long frames = -1;
  std::string dataDir;
  std::string logLevel = "info";
  cli.add_flag("--headless", headless, "Run without a window or sound device");
  cli.add_option("--frames", frames, "Stop after this many frames (default: run until quit)")
      ->check(CLI::Range(0L, std::numeric_limits<long>::max()));
  cli.add_option("--data-dir", dataDir,
                 "Directory for settings, logs and analytics output "
                 "(default: $XDG_DATA_HOME/twinspot or ~/.local/share/twinspot)");
  cli.add_option("--log-level", logLevel, "Least severity that is logged")
      ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error"}));
  ScreenOptionsText screenText;
  AddScreenOptions(cli, screenText);
  CLI11_PARSE(cli, argc, argv);
  const ScreenOptionsResult screen = CheckScreenOptions(screenText, headless ? 1920 : 960);
  if (!screen.error.empty()) {
    std::fprintf(stderr, "twinspot: %s\n", screen.error.c_str());
    return 2;
  }

  const LogLevels levels = ParseLogLevel(logLevel);
  engine::Log::setMinLevel(levels.engine);
  ecs::SetGlobalLogLevel(levels.facade);

  AppOptions options;
  options.headless = headless;
  options.screen = screen.options;
  options.assetsRoot = TWINSPOT_ASSETS_DIR;
  int status = 1;
  try {
    options.dataDir = dataDir.empty() ? engine::userDataDirectory("twinspot") : std::filesystem::path(dataDir);
    AppRun run(options);
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    run.Run(frames, [] { return !gStopRequested.load(); });
    run.Finish();
    status = 0;
  } catch (const std::exception& e) {
    engine::logError("twinspot failed: {}", engine::describeException(e));
  }
  return status;
}
