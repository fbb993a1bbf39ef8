// The twinspot executable: command line, then a windowed or headless run.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  CLI::App cli{"Twinspot: a 3D tile-matching puzzle"};
  bool headless = false;
  long frames = -1;
  std::string dataDir;
  std::string logLevel = "info";
  cli.add_flag("--headless", headless, "Run without a window or sound device");
  cli.add_option("--frames", frames, "Stop after this many frames (default: run until quit)")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--data-dir", dataDir, "Directory for settings, logs and analytics output");
  cli.add_option("--log-level", logLevel, "Least severity that is logged")
      ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error"}));
  CLI11_PARSE(cli, argc, argv);

  std::fprintf(stderr, "twinspot: the app frame is not built yet; nothing to run\n");
  return 0;
}
