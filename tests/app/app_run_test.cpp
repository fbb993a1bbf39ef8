// The executable end to end: a short headless run passes the start-up gates that have no
// holders, says so in its log, and keeps its settings database in the data directory.
#include "frame/util/random_service.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class AppRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "twinspot-run-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  int Run(const std::string& args) {
    const std::string command = std::string("'") + TWINSPOT_EXE + "' " + args + " > '" + (dir / "out.txt").string() +
                                "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::filesystem::path dir;
};

TEST_F(AppRunTest, HeadlessRunReachesAppInitialized) {
  const std::filesystem::path data = dir / "data";
  ASSERT_EQ(Run("--headless --frames 10 --data-dir '" + data.string() + "'"), 0) << ReadFile(dir / "out.txt");
  EXPECT_TRUE(std::filesystem::exists(data / "settings.sqlite3"));
  const std::string log = ReadFile(data / "twinspot.log");
  std::size_t last = 0;
  for (const char* gate : {"AllScenesPreloaded", "AllPreServicesInitialized", "AllServicesInitialized", "AppInitialized"}) {
    const std::size_t at = log.find(std::string("Start-up gate open: ") + gate);
    ASSERT_NE(at, std::string::npos) << gate << "\n" << log;
    EXPECT_GT(at, last) << gate << " is out of order";
    last = at;
  }
  EXPECT_NE(log.find("stopped after 10 frames"), std::string::npos) << log;
}

TEST_F(AppRunTest, EveryLogLineHasOneLevelTagAndAMissingTemplateOneLine) {
  const std::filesystem::path data = dir / "data";
  ASSERT_EQ(Run("--headless --frames 120 --data-dir '" + data.string() + "'"), 0) << ReadFile(dir / "out.txt");
  std::istringstream log(ReadFile(data / "twinspot.log"));
  int lines = 0;
  std::map<std::string, int> templateLines;
  for (std::string line; std::getline(log, line);) {
    ++lines;
    int tags = 0;
    for (const char* tag : {"[Debug]", "[Info]", "[Warning]", "[Error]", "[DEBUG]", "[INFO]", "[WARN]", "[ERROR]",
                            "[TRACE]", "[FATAL]"}) {
      for (std::size_t at = line.find(tag); at != std::string::npos; at = line.find(tag, at + 1)) ++tags;
    }
    EXPECT_EQ(tags, 1) << line;
    for (const char* name : {"Safe App Canvas", "EventSystem", "Safe Game Canvas"})
      if (line.find(name) != std::string::npos) ++templateLines[name];
  }
  EXPECT_GT(lines, 5);
  for (const char* name : {"Safe App Canvas", "EventSystem", "Safe Game Canvas"})
    EXPECT_EQ(templateLines[name], 1) << name;
}

// The tick count a run seeded its random streams from, as its log says; -1 when missing.
long long SeedTick(const std::string& log) {
  const std::string marker = "Random streams seeded from the tick count ";
  const std::size_t at = log.find(marker);
  return at == std::string::npos ? -1 : std::stoll(log.substr(at + marker.size()));
}

TEST_F(AppRunTest, LaunchesAMomentApartDrawDifferentAppNumbers) {
  std::vector<int32_t> firstDraws;
  for (const char* name : {"first", "second"}) {
    const std::filesystem::path data = dir / name;
    ASSERT_EQ(Run("--headless --frames 1 --log-level debug --data-dir '" + data.string() + "'"), 0)
        << ReadFile(dir / "out.txt");
    const long long tick = SeedTick(ReadFile(data / "twinspot.log"));
    ASSERT_GE(tick, 0) << ReadFile(data / "twinspot.log");
    // The App stream as the run seeded it: the second number of the tick-seeded generator.
    SubtractiveRandom seeds(static_cast<int32_t>(static_cast<uint32_t>(tick)));
    seeds.Next();
    RandomService app(seeds.Next());
    firstDraws.push_back(app.Int());
  }
  EXPECT_NE(firstDraws[0], firstDraws[1]);
}

TEST_F(AppRunTest, BadArgumentsAreRefused) {
  EXPECT_NE(Run("--frames -2"), 0);
  EXPECT_NE(Run("--log-level loud"), 0);
  EXPECT_EQ(Run("--help"), 0);
  EXPECT_NE(ReadFile(dir / "out.txt").find("--data-dir"), std::string::npos);
}

}  // namespace
