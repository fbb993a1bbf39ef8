// The executable end to end: a short headless run passes the start-up gates that have no
// holders, says so in its log, and keeps its settings database in the data directory.
#include "app/run_support.h"

#include <string>

namespace {

using apptest::ReadFile;

class AppRunTest : public apptest::ExecutableTest {
 protected:
  int Run(const std::string& args) { return RunShell(std::string("'") + TWINSPOT_EXE + "' " + args); }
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

TEST_F(AppRunTest, BadArgumentsAreRefused) {
  EXPECT_NE(Run("--frames -2"), 0);
  EXPECT_NE(Run("--log-level loud"), 0);
  EXPECT_EQ(Run("--help"), 0);
  EXPECT_NE(ReadFile(dir / "out.txt").find("--data-dir"), std::string::npos);
}

}  // namespace
