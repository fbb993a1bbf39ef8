#pragma once
// Running the twinspot executable from a test: a fresh temporary folder per test, a shell
// command whose output goes to out.txt there, and reading files back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace apptest {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ExecutableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "twinspot-run-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Runs a shell command with its output in out.txt; its exit code, or -1 when it did not
  // exit normally.
  int RunShell(const std::string& command) {
    const std::string line = command + " > '" + (dir / "out.txt").string() + "' 2>&1";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Output() const { return ReadFile(dir / "out.txt"); }

  std::filesystem::path dir;
};

}  // namespace apptest
