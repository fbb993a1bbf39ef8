// The executable end to end: a short headless run passes the start-up gates that have no
// holders, says so in its log, and keeps its settings database in the data directory.
#include <gtest/gtest.h>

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

TEST_F(AppRunTest, HeadlessRunOpensNoSoundDeviceAndSetsUpItsSources) {
  const std::filesystem::path data = dir / "data";
  ASSERT_EQ(Run("--headless --frames 5 --data-dir '" + data.string() + "'"), 0) << ReadFile(dir / "out.txt");
  const std::string log = ReadFile(data / "twinspot.log");
  EXPECT_NE(log.find("Audio: headless run, no sound device"), std::string::npos) << log;
  EXPECT_EQ(log.find("sound device open"), std::string::npos) << log;
  // Both long-lived sources came from their templates.
  EXPECT_EQ(log.find("has no audio source"), std::string::npos) << log;
}

TEST_F(AppRunTest, BadArgumentsAreRefused) {
  EXPECT_NE(Run("--frames -2"), 0);
  EXPECT_NE(Run("--log-level loud"), 0);
  EXPECT_EQ(Run("--help"), 0);
  EXPECT_NE(ReadFile(dir / "out.txt").find("--data-dir"), std::string::npos);
}

}  // namespace
