// The twinspot executable: reads the command line and runs the app (app/wiring.h) until
// quit or until the requested number of frames has run.
#include "app/bot.h"
#include "app/command_line.h"
#include "app/data_dir.h"
#include "app/frame_count.h"
#include "app/input_script.h"
#include "app/modal_buttons.h"
#include "app/play_options.h"
#include "app/screen_options.h"
#include "app/sdk_options.h"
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
  bool headless = false;
  std::string framesText;
  std::string dataDir;
  std::string logLevel = "info";
  cli.add_flag("--headless", headless, "Run without a window or sound device");
  cli.add_option("--frames", framesText, "Stop after N frames, a decimal number (default: run until quit)")
      ->type_name("N")
      ->check(CLI::Validator(
          [](std::string& text) {
            std::string error;
            return ParseFrameCount(text, &error) ? std::string() : error;
          },
          ""));
  cli.add_option("--data-dir", dataDir,
                 "Directory for settings, logs and analytics output "
                 "(default: $XDG_DATA_HOME/twinspot or ~/.local/share/twinspot); one instance "
                 "at a time: a second exits with code 75")
      ->type_name("DIR");
  cli.add_option("--log-level", logLevel,
                 "Least severity that is logged: trace, debug, info, warn or error (default: info)")
      ->type_name("LEVEL")
      ->check(CLI::Validator(
          [](std::string& text) {
            for (const char* level : {"trace", "debug", "info", "warn", "error"})
              if (text == level) return std::string();
            return "--log-level takes trace, debug, info, warn or error, not '" + text + "'";
          },
          ""));
  SdkOptions sdkOptions;
  AddSdkOptions(cli, sdkOptions);
  ScreenOptionsText screenText;
  AddScreenOptions(cli, screenText);
  std::string assetsDir;
  cli.add_option("--assets", assetsDir,
                 "Folder of the shipped data (default: the build's assets folder); a run whose themes or UI "
                 "sprites cannot be loaded exits with code 1")
      ->type_name("DIR")
      ->check(CLI::Validator(CLI::ExistingDirectory).description(""));
  std::string regionLookupUrl;
  cli.add_option("--region-host", regionLookupUrl,
                 "Scheme and host of the region-lookup service (replaces the app configuration's)")
      ->type_name("URL");
  std::string reachabilityUrl;
  cli.add_option("--reachability-host", reachabilityUrl,
                 "URL the connectivity probe asks, replacing the app configuration's reachabilityHost; turns "
                 "the probe on")
      ->type_name("URL");
  PlayOptionsText playText;
  AddPlayOptions(cli, playText);
  if (const std::optional<int> exit = ParseCommandLine(cli, argc, argv)) return *exit;
  const long frames = framesText.empty() ? -1 : ParseFrameCount(framesText).value_or(-1);
  ScreenOptionsResult screen = CheckScreenOptions(screenText, headless ? 1920 : 960);
  const PlayOptionsResult play = CheckPlayOptions(playText);
  std::string refused = !screen.error.empty() ? screen.error : play.error;
  if (refused.empty() && !regionLookupUrl.empty()) refused = CheckUrlOption("--region-host", regionLookupUrl);
  if (refused.empty() && !reachabilityUrl.empty()) refused = CheckUrlOption("--reachability-host", reachabilityUrl);
  std::optional<InputScript> script;
  if (refused.empty() && play.options.input) {
    std::string why;
    script = InputScript::Load(*play.options.input, &why);
    if (!script) refused = "--input " + play.options.input->string() + ": " + why;
  }
  if (!refused.empty()) return RefuseCommandLine("twinspot", refused);
  if (script && script->hasScreenshots()) screen.options.offscreen = true;

  LogRouting::SetThreshold(logLevel);

  AppOptions options;
  options.headless = headless;
  options.screen = screen.options;
  options.assetsRoot = assetsDir.empty() ? std::string(TWINSPOT_ASSETS_DIR) : assetsDir;
  options.sdk = sdkOptions;
  options.regionLookupUrl = regionLookupUrl;
  options.reachabilityUrl = reachabilityUrl;
  options.seed = play.options.seed;
  options.fixedDt = play.options.fixedDt;
  options.startTime = play.options.startTime;
  options.language = play.options.language;
  options.country = play.options.country;
  options.offline = play.options.offline;
  int status = 1;
  try {
    options.dataDir = dataDir.empty() ? engine::userDataDirectory("twinspot") : std::filesystem::path(dataDir);
    // Held until the run ends: a second instance on the directory stops here, untouched.
    const DataDirectory data = DataDirectory::Open(options.dataDir);
    if (!data.ready()) {
      engine::logError("{}", data.error());
      return data.exitCode();
    }
    AppRun run(options);
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    // The script and the bot act before every frame, in that order.
    std::optional<InputScriptPlayer> player;
    if (script) {
      player.emplace(
          std::move(*script), run.engine(),
          [&run](const std::filesystem::path& file) { return run.WriteScreenshot(file); },
          [&run](const std::string& name) { return modal_buttons::FindAnyButton(run.contexts(), run.engine(), name); });
    }
    std::optional<Bot> bot;
    if (play.options.bot) {
      Bot::Options botOptions;
      botOptions.levels = play.options.levels;
      botOptions.advertShowing = [&run] { return run.AdvertShowing(); };
      botOptions.report = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
      };
      bot.emplace(run.engine(), run.contexts(), std::move(botOptions));
    }
    long frame = 0;
    run.Run(frames, [&] {
      if (gStopRequested.load() || !AppFailure::Reason().empty()) return false;
      ++frame;
      if (player && !player->BeforeFrame(frame, run.engine().clock().realtime())) return false;
      if (bot && !bot->BeforeFrame()) return false;
      return true;
    });
    // A run that cannot go on (a required asset is broken) ends with the reason and code 1.
    const std::string failure = AppFailure::Reason();
    if (!failure.empty()) engine::logError("twinspot cannot go on: {}", failure);
    run.Finish();
    status = failure.empty() ? 0 : 1;
  } catch (const std::exception& e) {
    engine::logError("twinspot failed: {}", engine::describeException(e));
  }
  return status;
}
