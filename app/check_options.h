#pragma once
// The command lines of the two checks (twinspot_level_check, twinspot_pile_check). They are
// read here, beside the shared command-line code, so that the checks' mains need not compile
// the command-line library themselves.
#include <optional>
#include <string>

struct LevelCheckOptions {
  int first = 1;
  int count = -1;  // -1: to the last level
  int tries = 10;
  int seed = 1;
  int jobs = 1;  // as many as the machine has cores, at most 8, unless given
  std::string table;
};

struct PileCheckOptions {
  int first = 1;
  int count = -1;  // -1: to the last level
  int seed = 1;
  int jobs = 1;  // as many as the machine has cores, at most 8, unless given
  std::string screen;
  bool verbose = false;
};

// Reads `argv` into `options`. Nullopt when the check may go on; else its exit status (as
// ParseCommandLine's: 0 after --help, 2 after a refusal, both printed).
std::optional<int> ReadLevelCheckOptions(int argc, char** argv, LevelCheckOptions& options);
std::optional<int> ReadPileCheckOptions(int argc, char** argv, PileCheckOptions& options);
