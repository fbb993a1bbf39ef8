// The executable end to end: a short headless run passes the start-up gates that have no
// holders, says so in its log, and keeps its settings database in the data directory.
#include "platform/engine/settings_store.h"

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

// Sessions are stored in the settings database, and the advertising facade, created with no
// ad SDK attached, sets up its pacing once the app is initialised.
TEST_F(AppRunTest, RunsCountSessionsAndKeepTheInstallDate) {
  const std::filesystem::path data = dir / "data";
  std::string install;
  for (int run = 1; run <= 2; ++run) {
    ASSERT_EQ(Run("--headless --frames 5 --log-level debug --data-dir '" + data.string() + "'"), 0)
        << ReadFile(dir / "out.txt");
    engine::SqliteSettingsStore store(data / "settings.sqlite3");
    EXPECT_EQ(store.getInt("Velmar.Session.TotalSessions", -1), run);
    EXPECT_EQ(store.getInt("Velmar.Session.FirstSession", -1), 0);
    EXPECT_GT(store.getFloat("Velmar.Session.TotalLength", -1.f), 0.f);
    const std::string stored = store.getString("Velmar.App.Install");
    EXPECT_GT(std::stoll(stored), 630000000000000000LL) << "a tick count of this century";
    if (run == 1) install = stored;
    EXPECT_EQ(stored, install) << "the install date is kept";
  }
  const std::string log = ReadFile(data / "twinspot.log");
  EXPECT_NE(log.find("AdService: OnAnyAppInitialized"), std::string::npos) << log;
}

TEST_F(AppRunTest, BadArgumentsAreRefused) {
  EXPECT_NE(Run("--frames -2"), 0);
  EXPECT_NE(Run("--log-level loud"), 0);
  EXPECT_EQ(Run("--help"), 0);
  EXPECT_NE(ReadFile(dir / "out.txt").find("--data-dir"), std::string::npos);
}

}  // namespace
