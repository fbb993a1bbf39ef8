// The twinspot executable: reads the command line and runs the app (app/wiring.h) until
// quit or until the requested number of frames has run.
#include "app/bot.h"
#include "app/command_line.h"
#include "app/data_dir.h"
#include "app/input_script.h"
#include "app/modal_buttons.h"
#include "app/twinspot_options.h"
#include "app/wiring.h"
#include "frame/core/app_failure.h"
#include "frame/core/logging_system.h"
#include "platform/engine/engine.h"
#include "platform/engine/io_log.h"
#include "platform/engine/log.h"
#include "platform/engine/settings_store.h"

#include <CLI/CLI.hpp>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#ifndef TWINSPOT_ASSETS_DIR
#define TWINSPOT_ASSETS_DIR "assets"
#endif

namespace {

// The frame callback polls this flag. The signal handler only stores to it, because logging,
// freeing memory or closing the app is not allowed inside a signal handler.
std::atomic<bool> gStopRequested{false};

void RequestStop(int) { gStopRequested.store(true); }

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Twinspot: a 3D tile-matching puzzle"};
  cli.get_formatter()->column_width(40);  // every option's name and value on the line of its meaning
  cli.footer(
      "Exit status: 0 when the run ends, 1 when it cannot go on (the log says why), 2 for a refused command "
      "line, 75 when another twinspot uses the data directory. README.md describes input scripts, the SDK "
      "script and the files of the data directory.");
  TwinspotOptionsText text;
  AddTwinspotOptions(cli, text);
  if (const std::optional<int> exit = ParseCommandLine(cli, argc, argv)) return *exit;
  TwinspotOptions checked = CheckTwinspotOptions(text);
  if (!checked.refused.empty()) return RefuseCommandLine("twinspot", checked.refused);
  // A script with screenshots forces offscreen mode whatever the command line said. This must come
  // before the screen options are copied into AppOptions below.
  if (checked.script && checked.script->hasScreenshots()) checked.screen.options.offscreen = true;

  LogRouting::SetThreshold(text.logLevel);

  AppOptions options;
  options.headless = text.headless;
  options.screen = checked.screen.options;
  options.assetsRoot = text.assetsDir.empty() ? std::string(TWINSPOT_ASSETS_DIR) : text.assetsDir;
  options.sdk = text.sdk;
  options.regionLookupUrl = text.regionLookupUrl;
  options.reachabilityUrl = text.reachabilityUrl;
  options.seed = checked.play.options.seed;
  options.fixedDt = checked.play.options.fixedDt;
  options.startTime = checked.play.options.startTime;
  options.language = checked.play.options.language;
  options.country = checked.play.options.country;
  options.offline = checked.play.options.offline;
  // Stays 1 until the run has finished without a failure, so an exception thrown anywhere in the
  // block below also ends with 1.
  int status = 1;
  try {
    options.dataDir =
        text.dataDir.empty() ? engine::userDataDirectory("twinspot") : std::filesystem::path(text.dataDir);
    // Held until the run ends: a second instance on the directory stops here, untouched.
    const DataDirectory data = DataDirectory::Open(options.dataDir);
    // `data` is declared before `run`, so it is destroyed after it: the directory stays held while
    // the app shuts down.
    if (!data.ready()) {
      engine::logError("{}", data.error());
      return data.exitCode();
    }
    AppRun run(options);
    // Installed once the app is built, so these replace any handlers set during its construction.
    // A signal that comes earlier does not set the flag.
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    // The script and the bot act before every frame, in that order.
    std::optional<InputScriptPlayer> player;
    if (checked.script) {
      // The script is moved out here, so `checked.script` must not be read again; its screenshots
      // were asked about earlier for that reason.
      player.emplace(
          std::move(*checked.script), run.engine(),
          [&run](const std::filesystem::path& file) { return run.WriteScreenshot(file); },
          [&run](const std::string& name) { return modal_buttons::FindAnyButton(run.contexts(), run.engine(), name); });
    }
    std::optional<Bot> bot;
    if (checked.play.options.bot) {
      Bot::Options botOptions;
      botOptions.levels = checked.play.options.levels;
      botOptions.advertShowing = [&run] { return run.AdvertShowing(); };
      // Flushed line by line, so a reader on a pipe sees each report as it is made and not when
      // the buffer fills.
      botOptions.report = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
      };
      bot.emplace(run.engine(), run.contexts(), std::move(botOptions));
    }
    long frame = 0;
    // Returning false ends the run. A stop request or an app failure is looked at first, so
    // neither the script nor the bot acts in that frame.
    run.Run(checked.frames, [&] {
      if (gStopRequested.load() || !AppFailure::Reason().empty()) return false;
      // Counted before the script is called, so the script sees its first frame as 1. When the
      // script ends the run, the bot is not asked any more.
      ++frame;
      if (player && !player->BeforeFrame(frame, run.engine().clock().realtime())) return false;
      if (bot && !bot->BeforeFrame()) return false;
      return true;
    });
    // A run that cannot go on (a required asset is broken) ends with the reason and code 1.
    const std::string failure = AppFailure::Reason();
    if (!failure.empty()) engine::logError("twinspot cannot go on: {}", failure);
    // A failed run is finished too. The status is set only afterwards, so a throw from here still
    // gives 1.
    run.Finish();
    status = failure.empty() ? 0 : 1;
  } catch (const std::exception& e) {
    engine::logError("twinspot failed: {}", engine::describeException(e));
  }
  return status;
}
