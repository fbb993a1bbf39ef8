// The twinspot executable: reads the command line, prepares the data directory (settings
// database and log file), builds the engine and the app controller, and runs frames until
// quit or until the requested number of frames has run.
#include "entity/game/contexts.h"
#include "frame/app/app_controller.h"
#include "frame/app/logging_system.h"
#include "frame/app/startup_gate_log.h"
#include "frame/config/user_settings.h"
#include "frame/localization/localization_feature.h"
#include "frame/util/web_request_helper.h"
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/settings_store.h"
#include "platform/engine/web.h"

#include <CLI/CLI.hpp>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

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

engine::IoLogSink EngineLogSink() {
  return [](engine::IoLogLevel level, std::string_view message) {
    switch (level) {
      case engine::IoLogLevel::Error:
        engine::Log::write(engine::LogLevel::Error, message);
        break;
      case engine::IoLogLevel::Warning:
        engine::Log::write(engine::LogLevel::Warning, message);
        break;
      default:
        engine::Log::write(engine::LogLevel::Info, message);
        break;
    }
  };
}

// Screen and safe area given on the command line (the window would report its own).
struct ScreenOptions {
  std::vector<int> size;      // width, height
  std::vector<float> safeArea;  // x, y, width, height in pixels, origin bottom left
};

int Run(bool headless, long frames, const std::filesystem::path& dataDir, const ScreenOptions& screen) {
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  if (ec) {
    engine::logError("Cannot create the data directory {}: {}", dataDir.string(), ec.message());
    return 1;
  }
  engine::Log::setFile(dataDir / "twinspot.log");
  LoggingSystem::Install();
  engine::logInfo("twinspot starting; data directory {}", dataDir.string());
  if (!headless) engine::logWarning("The windowed mode comes with the renderer; running headless");

  {
    engine::SqliteSettingsStore settings(dataDir / "settings.sqlite3", EngineLogSink());
    engine::WebClient web(engine::WebClientSettings{}, EngineLogSink());

    engine::EngineOptions options;
    options.assetsRoot = TWINSPOT_ASSETS_DIR;
    engine::Engine engine(options);
    engine.device().setInfo(engine::detectDesktopDevice(dataDir));
    if (screen.size.size() == 2) engine.screen().setSize(screen.size[0], screen.size[1]);
    if (screen.safeArea.size() == 4)
      engine.screen().setSafeArea({screen.safeArea[0], screen.safeArea[1], screen.safeArea[2], screen.safeArea[3]});
    UserSettings::Use(&settings);
    engine.addHook(engine::Stage::Input, [&web] { web.poll(); });
    WebRequestHelper::Use(&web, &engine.routines());

    AppController& controller = AppController::Create(engine);
    StartupGateLog gates(controller.contexts()->app());

    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    if (frames >= 0) {
      for (long i = 0; i < frames && !engine.hasQuit() && !gStopRequested.load(); ++i) engine.frame();
    } else {
      engine.run([] { return !gStopRequested.load(); });
    }
    engine.quit();
    WebRequestHelper::Use(nullptr, nullptr);
    UserSettings::Use(nullptr);
    settings.save();
    engine::logInfo("twinspot stopped after {} frames", engine.time().frameCount());
  }
  return 0;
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
  ScreenOptions screen;
  cli.add_option("--screen", screen.size, "Screen size in pixels: WIDTH HEIGHT")->expected(2);
  cli.add_option("--safe-area", screen.safeArea,
                 "Safe area of the screen in pixels, origin at the bottom left: X Y WIDTH HEIGHT")
      ->expected(4);
  std::string regionLookupUrl;
  cli.add_option("--region-lookup-url", regionLookupUrl,
                 "Scheme and host of the region-lookup service (replaces the app configuration's)");
  CLI11_PARSE(cli, argc, argv);
  if (!regionLookupUrl.empty()) LocalizationSystem::OverrideRegionLookupUrl(regionLookupUrl);

  const LogLevels levels = ParseLogLevel(logLevel);
  engine::Log::setMinLevel(levels.engine);
  ecs::SetGlobalLogLevel(levels.facade);

  int status = 1;
  try {
    const std::filesystem::path dir =
        dataDir.empty() ? engine::userDataDirectory("twinspot") : std::filesystem::path(dataDir);
    status = Run(headless, frames, dir, screen);
  } catch (const std::exception& e) {
    engine::logError("twinspot failed: {}", engine::describeException(e));
  }
  // The shared registry goes before static destruction, while the tables its contexts point
  // at still exist.
  Contexts::sharedInstance(nullptr);
  return status;
}
