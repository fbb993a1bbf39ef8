#pragma once
// The twinspot executable's command line: every option it takes, and the checks of their
// values after the parse. main() runs both; so does the command line's fuzz harness.
#include "app/input_script.h"
#include "app/play_options.h"
#include "app/screen_options.h"
#include "app/sdk_options.h"

#include <optional>
#include <string>

namespace CLI {
class App;
}

// The options as typed.
struct TwinspotOptionsText {
  bool headless = false;
  std::string frames;
  std::string dataDir;
  std::string logLevel = "info";
  SdkOptions sdk;
  ScreenOptionsText screen;
  std::string assetsDir;
  std::string regionLookupUrl;
  std::string reachabilityUrl;
  PlayOptionsText play;
};

// Adds every option of the executable to `cli`, writing into `text`.
void AddTwinspotOptions(CLI::App& cli, TwinspotOptionsText& text);

// The values after the parse, with the input script read; `refused` names the first option
// that cannot be used (the executable prints it and exits with code 2).
struct TwinspotOptions {
  long frames = -1;  // -1: until quit
  ScreenOptionsResult screen;
  PlayOptionsResult play;
  std::optional<InputScript> script;
  std::string refused;
};
TwinspotOptions CheckTwinspotOptions(const TwinspotOptionsText& text);
