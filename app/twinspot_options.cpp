/*
 * Reads the program's command line in two steps. AddTwinspotOptions registers the options and lets
 * CLI11 refuse malformed values during parsing, with the texts kept as typed. CheckTwinspotOptions
 * then turns those texts into usable values and runs the remaining checks, reporting the first
 * problem in refused. The caller has to look at refused before using the result, since an empty
 * string there is what marks success.
 */
#include "app/twinspot_options.h"

#include "app/frame_count.h"

#include <CLI/CLI.hpp>

void AddTwinspotOptions(CLI::App& cli, TwinspotOptionsText& text) {
  cli.add_flag("--headless", text.headless, "Run without a window or sound device");
  cli.add_option("--frames", text.frames, "Stop after N frames, a decimal number (default: run until quit)")
      ->type_name("N")
      ->check(CLI::Validator(
          [](std::string& value) {
            std::string error;
            return ParseFrameCount(value, &error) ? std::string() : error;
          },
          ""));
  cli.add_option("--data-dir", text.dataDir,
                 "Directory for settings, logs and analytics output "
                 "(default: $XDG_DATA_HOME/twinspot or ~/.local/share/twinspot); one instance "
                 "at a time: a second exits with code 75")
      ->type_name("DIR");
  cli.add_option("--log-level", text.logLevel,
                 "Least severity that is logged: trace, debug, info, warn or error (default: info)")
      ->type_name("LEVEL")
      ->check(CLI::Validator(
          [](std::string& value) {
            // The comparison is exact, so "INFO" is refused while "info" passes.
            for (const char* level : {"trace", "debug", "info", "warn", "error"})
              if (value == level) return std::string();
            return "--log-level takes trace, debug, info, warn or error, not '" + value + "'";
          },
          ""));
  AddSdkOptions(cli, text.sdk);
  AddScreenOptions(cli, text.screen);
  cli.add_option("--assets", text.assetsDir,
                 "Folder of the shipped data (default: the build's assets folder); a run whose themes or UI "
                 "sprites cannot be loaded exits with code 1")
      ->type_name("DIR")
      ->check(CLI::Validator(CLI::ExistingDirectory).description(""));
  cli.add_option("--region-host", text.regionLookupUrl,
                 "Scheme and host of the region-lookup service (replaces the app configuration's)")
      ->type_name("URL");
  cli.add_option("--reachability-host", text.reachabilityUrl,
                 "URL the connectivity probe asks, replacing the app configuration's reachabilityHost; turns "
                 "the probe on")
      ->type_name("URL");
  AddPlayOptions(cli, text.play);
}

TwinspotOptions CheckTwinspotOptions(const TwinspotOptionsText& text) {
  TwinspotOptions checked;
  // -1 means no frame limit, which is what an omitted --frames gives. The parser's check has
  // already refused bad numbers with a message; here the text is parsed again for its value.
  checked.frames = text.frames.empty() ? -1 : ParseFrameCount(text.frames).value_or(-1);
  checked.screen = CheckScreenOptions(text.screen, text.headless ? 1920 : 960);
  checked.play = CheckPlayOptions(text.play);
  std::string& refused = checked.refused;
  // One message is kept, in a fixed order: screen, play, region host, reachability host, input
  // script. Each later check runs only while refused is still empty, so an earlier message is not
  // overwritten.
  refused = !checked.screen.error.empty() ? checked.screen.error : checked.play.error;
  if (refused.empty() && !text.regionLookupUrl.empty()) refused = CheckUrlOption("--region-host", text.regionLookupUrl);
  if (refused.empty() && !text.reachabilityUrl.empty())
    refused = CheckUrlOption("--reachability-host", text.reachabilityUrl);
  // Loading the script comes last, so the file is not read when another option has already been
  // refused. A failed load names the option, the path and the reason, as in "--input moves.txt:
  // reason".
  if (refused.empty() && checked.play.options.input) {
    std::string why;
    checked.script = InputScript::Load(*checked.play.options.input, &why);
    if (!checked.script) refused = "--input " + checked.play.options.input->string() + ": " + why;
  }
  return checked;
}
