// The command line: the bytes as arguments (split at NUL bytes, after the program's name),
// read and checked by the executable's own options (app/twinspot_options.h).
#include "app/command_line.h"
#include "app/twinspot_options.h"
#include "fuzz/fuzz_support.h"

#include <CLI/CLI.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietLog();
  std::vector<std::string> args = {"twinspot"};
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty() && args.size() < 24) {
    const std::size_t end = rest.find('\0');
    args.emplace_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  CLI::App cli{"Twinspot"};
  TwinspotOptionsText text;
  AddTwinspotOptions(cli, text);
  if (ParseCommandLine(cli, static_cast<int>(args.size()), argv.data())) return 0;
  const TwinspotOptions checked = CheckTwinspotOptions(text);
  (void)checked;
  return 0;
}
