// The executable end to end: a short headless run passes the start-up gates that have no
// holders, says so in its log, and keeps its settings database in the data directory.
#include <gtest/gtest.h>

#include "support/loopback_server.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

// The start loads the configuration, the themes and the device's language, asks the region
// lookup, and misses no asset.
TEST_F(AppRunTest, StartLoadsTheShippedDataAndStoresTheLookedUpRegion) {
  test_support::LoopbackServer server;
  test_support::ScriptedResponse answer;
  answer.headers = {{"x-client-region", "DE"}};
  server.route("GET", "/b.txt", answer);
  const std::filesystem::path data = dir / "data";
  ASSERT_EQ(Run("--headless --frames 5 --safe-area 0 40 1080 2280 --screen 1080 2400 --data-dir '" + data.string() +
                "' --region-lookup-url '" + server.url("") + "'"),
            0)
      << ReadFile(dir / "out.txt");
  const std::string log = ReadFile(data / "twinspot.log");
  EXPECT_NE(log.find("Region: DE"), std::string::npos) << log;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const bool missing = line.find("not found") != std::string::npos || line.find("was null") != std::string::npos ||
                         line.find("not a valid") != std::string::npos;
    if (!missing) continue;
    for (const char* ours : {"App Config", "Service Config", "Themes Config", "Localization/", "UI/"})
      EXPECT_EQ(line.find(ours), std::string::npos) << line;
  }
  EXPECT_EQ(log.find("No theme"), std::string::npos) << log;
  EXPECT_EQ(log.find("are not used"), std::string::npos) << log;  // no text resource was refused
  EXPECT_NE(log.find("Theme: "), std::string::npos) << log;
  EXPECT_NE(log.find("Language: "), std::string::npos) << log;
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(AppRunTest, WithoutALookupServerTheRegionFallsBackToTheDevice) {
  const std::filesystem::path data = dir / "data";
  ASSERT_EQ(Run("--headless --frames 3 --data-dir '" + data.string() + "' --region-lookup-url http://127.0.0.1:1"), 0);
  const std::string log = ReadFile(data / "twinspot.log");
  EXPECT_NE(log.find("Region: "), std::string::npos) << log;
  EXPECT_EQ(log.find("Region: DE"), std::string::npos) << log;
}

TEST_F(AppRunTest, BadArgumentsAreRefused) {
  EXPECT_NE(Run("--frames -2"), 0);
  EXPECT_NE(Run("--log-level loud"), 0);
  EXPECT_EQ(Run("--help"), 0);
  EXPECT_NE(ReadFile(dir / "out.txt").find("--data-dir"), std::string::npos);
}

}  // namespace
