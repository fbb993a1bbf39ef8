/*
 * Reads a command line in three steps: a request for help is answered first, then the shape of the
 * arguments is checked, then the CLI11 parser converts and checks the values. The shape check
 * sorts arguments by their leading characters and looks option names up in the parser, so the
 * options must be declared before it runs. A refusal from either check goes through
 * RefuseCommandLine, so both end in the same output and status.
 */
#include "app/command_line.h"

#include "platform/engine/io_log.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string_view>

namespace {

// How the parser reads an argument: a long option ("--name", "--name=value"), a short one
// ("-h"), the end of the options ("--"), or a value (anything else, "-5" included).
enum class Kind { Long, Short, End, Value };

bool NameChar(char c) { return c != '-' && c != '!' && c != ' ' && c != '\n' && c != '='; }

// The digit test lets "--seed -5" pass a negative number; "---x" falls through to Value because a
// dash cannot start a name.
Kind Classify(std::string_view arg) {
  if (arg == "--") return Kind::End;
  if (arg.size() > 2 && arg.substr(0, 2) == "--" && NameChar(arg[2])) return Kind::Long;
  if (arg.size() > 1 && arg[0] == '-' && NameChar(arg[1]) && !(arg[1] >= '0' && arg[1] <= '9')) return Kind::Short;
  return Kind::Value;
}

bool AsksForHelp(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") return false;
    // Holds in a value's place too: "--table -h" asks for help.
    if (arg == "-h" || arg == "--help") return true;
  }
  return false;
}

// What an option takes, as --help shows it ("N", "LEVEL:{trace,...}").
std::string Takes(const CLI::Option& option) {
  const std::string type = option.get_type_name();
  return type.empty() ? "a value" : type;
}

std::string Quoted(std::string_view text) { return "'" + engine::logSafe(text, 64) + "'"; }

// The parser's reason without a repeated option name ("--frames: --frames takes ...").
std::string Reason(const CLI::ParseError& error) {
  std::string text = error.what();
  const std::size_t colon = text.find(": ");
  // With "--frames: --frames takes ...", colon is 8, the 8 characters from position 10 equal the
  // first 8, and the first 10 are erased.
  if (colon != std::string::npos && text.compare(colon + 2, colon, text, 0, colon) == 0) text.erase(0, colon + 2);
  return text;
}

}  // namespace

std::string CheckCommandLineShape(const CLI::App& cli, int argc, const char* const* argv) {
  if (AsksForHelp(argc, argv)) return {};
  std::map<std::string, int> given;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    switch (Classify(arg)) {
      case Kind::End:
        if (i + 1 < argc) return "unexpected argument " + Quoted(argv[i + 1]) + " after '--'; there are options only";
        continue;
      case Kind::Value:
        return "unexpected argument " + Quoted(arg) + "; there are options only, each as --name or --name VALUE";
      case Kind::Short:
        return "unknown option " + Quoted(arg.substr(0, 2)) + " (--help lists the options)";
      case Kind::Long:
        break;
    }
    const std::size_t equals = arg.find('=');
    // Without '=', equals is npos and substr takes the whole argument.
    const std::string name(arg.substr(0, equals));
    const CLI::Option* option = cli.get_option_no_throw(name);
    if (option == nullptr) return "unknown option " + Quoted(name) + " (--help lists the options)";
    if (option->get_expected_max() == 0) {
      if (equals != std::string_view::npos) return name + " is a switch and takes no value, not " + Quoted(arg);
      continue;
    }
    std::string_view value;
    if (equals != std::string_view::npos) {
      // A value joined by '=' is not classified, so "--table=--x" passes where "--table --x" is
      // told that a value is needed.
      value = arg.substr(equals + 1);
    } else if (i + 1 < argc && Classify(argv[i + 1]) == Kind::Value) {
      // Steps over the value so that the loop does not judge it as an argument of its own.
      value = argv[++i];
    } else {
      return name + " needs a value: " + Takes(*option);
    }
    // Catches both "--table=" and a separate empty argument, which Classify returns as a value.
    if (value.empty()) return name + " takes a value (" + Takes(*option) + "), not an empty text";
    if (++given[name] > 1 && option->get_expected_max() <= 1) return name + " is given more than once; give it once";
  }
  return {};
}

std::optional<int> ParseCommandLine(CLI::App& cli, int argc, char** argv) {
  const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "twinspot";
  // --help wins over any value: the parser checks values before it looks for the flag.
  if (AsksForHelp(argc, argv)) return cli.exit(CLI::CallForHelp());
  const std::string shape = CheckCommandLineShape(cli, argc, argv);
  if (!shape.empty()) return RefuseCommandLine(program, shape);
  try {
    // Failed conversions and range checks surface here, such as "--jobs 65" where the limit is 64.
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return RefuseCommandLine(program, Reason(e));
  }
  return std::nullopt;
}

int RefuseCommandLine(const std::string& program, const std::string& reason) {
  std::fprintf(stderr, "%s: %s\nRun with --help for more information.\n", program.c_str(),
               engine::logSafeLine(reason).c_str());
  return 2;
}
