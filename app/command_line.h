#pragma once
// Reading a program's command line with one kind of refusal: a line naming the option and
// what it takes, then the usage hint, on standard error, and exit status 2. The parser's own
// messages name a missing value by its type, take "--flag=3" as true and an empty value as
// no value at all; the shape is checked first so that none of that reaches the run.
#include <optional>
#include <string>

namespace CLI {
class App;
}

// The reason `argv` is refused before any value is read, or empty when its shape holds:
// every argument is an option of `cli` (--name VALUE, --name=VALUE, or a switch without a
// value), an option that takes a value has one that is not empty, and only a repeatable
// option comes more than once. A line that asks for --help is left to ParseCommandLine.
std::string CheckCommandLineShape(const CLI::App& cli, int argc, const char* const* argv);

// Parses `argv` into `cli`'s options. Nullopt when the program may go on; else its exit
// status: 0 after --help (printed), 2 after a refusal (printed as RefuseCommandLine does).
std::optional<int> ParseCommandLine(CLI::App& cli, int argc, char** argv);

// Prints "<program>: <reason>" (escaped to one line) and the usage hint to standard error;
// returns 2, the exit status of a refused command line.
int RefuseCommandLine(const std::string& program, const std::string& reason);
