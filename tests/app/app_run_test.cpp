// The executable end to end: a short headless run passes the start-up gates that have no
// holders, says so in its log, and keeps its settings database in the data directory.
#include "app/run_support.h"
#include "frame/util/random_service.h"
#include "platform/engine/settings_store.h"
#include "support/loopback_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using ::testing::Not;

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
  for (const char* gate :
       {"AllScenesPreloaded", "AllPreServicesInitialized", "AllServicesInitialized", "AppInitialized"}) {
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
  ASSERT_EQ(Run("--headless --frames 5 --screen 1080x2400 --safe-area 80,40 --data-dir '" + data.string() +
                "' --region-host '" + server.url("") + "'"),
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
  ASSERT_EQ(Run("--headless --frames 3 --data-dir '" + data.string() + "' --region-host http://127.0.0.1:1"), 0);
  const std::string log = ReadFile(data / "twinspot.log");
  EXPECT_NE(log.find("Region: "), std::string::npos) << log;
  EXPECT_EQ(log.find("Region: DE"), std::string::npos) << log;
}

// A twinspot started in the background, its standard output and error read through a pipe.
class RunningApp {
 public:
  explicit RunningApp(const std::filesystem::path& dataDir) {
    // A remote-configuration source without new values: the fetch succeeds, so the run has
    // nothing to report about it.
    const std::filesystem::path remote = dataDir.parent_path() / "remote-config.json";
    std::ofstream(remote) << "{}";
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], 1);
      ::dup2(fds[1], 2);
      ::close(fds[0]);
      ::close(fds[1]);
      // The region lookup goes to a closed local port: the run stays off the network (the
      // shipped configuration leaves the connectivity probe off).
      ::execl(TWINSPOT_EXE, TWINSPOT_EXE, "--headless", "--data-dir", dataDir.c_str(), "--region-host",
              "http://127.0.0.1:1", "--remote-config", remote.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(fds[1]);
    out_ = fds[0];
  }
  ~RunningApp() {
    if (pid_ > 0) stop();
    if (out_ >= 0) ::close(out_);
  }

  // Reads its output until a line holds text; false when it ended first.
  bool waitFor(const std::string& text) {
    char buffer[4096];
    while (said_.find(text) == std::string::npos) {
      const ssize_t got = ::read(out_, buffer, sizeof buffer);
      if (got <= 0) return false;
      said_.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }
  // Asks it to stop as a terminal would and gives its exit code (-1 when it did not exit).
  int stop() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    waitFor("\x01");  // the rest of its output, up to the end
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& said() const { return said_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string said_;
};

TEST_F(AppRunTest, ASecondInstanceOnTheSameDataDirectoryStopsAndTheFirstLosesNothing) {
  const std::filesystem::path data = dir / "data";
  {
    engine::SqliteSettingsStore seed(data / "settings.sqlite3");
    seed.setString("Velmar.Locale.Region", "FR");
    // A French user who confirmed the consent popup before: the start-up is not held for it.
    seed.setInt("Velmar.Gdpr.Consent.Age", 1);
  }
  RunningApp first(data);
  // The gates open in frames, after it has taken the directory and set up its signals.
  ASSERT_TRUE(first.waitFor("Start-up gate open: AppInitialized")) << first.said();

  EXPECT_EQ(Run("--headless --frames 3 --data-dir '" + data.string() + "'"), 75);
  const std::string second = ReadFile(dir / "out.txt");
  EXPECT_THAT(second, ::testing::HasSubstr("Another twinspot is already running with the data directory"));

  EXPECT_EQ(first.stop(), 0) << first.said();
  const std::string log = ReadFile(data / "twinspot.log");
  std::size_t starts = 0;
  for (std::size_t at = log.find("twinspot starting"); at != std::string::npos;
       at = log.find("twinspot starting", at + 1))
    ++starts;
  EXPECT_EQ(starts, 1u) << "the second instance wrote nothing\n" << log;
  EXPECT_THAT(log, ::testing::HasSubstr("twinspot stopped after"));
  for (const char* trouble : {"Settings file", "Settings are", "Could not", "Another twinspot", "device id"})
    EXPECT_THAT(log, Not(::testing::HasSubstr(trouble))) << log;
  engine::SqliteSettingsStore after(data / "settings.sqlite3");
  EXPECT_TRUE(after.persistent());
  EXPECT_EQ(after.getString("Velmar.Locale.Region"), "FR");
  EXPECT_EQ(Run("--headless --frames 1 --data-dir '" + data.string() + "'"), 0) << "the directory is free again";
}

mode_t ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST_F(AppRunTest, TheDataDirectoryIsTheUsersOnly) {
  const std::filesystem::path data = dir / "data";
  ASSERT_EQ(Run("--headless --frames 2 --data-dir '" + data.string() + "'"), 0) << ReadFile(dir / "out.txt");
  EXPECT_EQ(ModeOf(data), 0700u);
  for (const char* file : {"settings.sqlite3", "twinspot.log", "device-id"})
    EXPECT_EQ(ModeOf(data / file), 0600u) << file;
}

TEST_F(AppRunTest, LinksPlantedInTheDataDirectoryAreNotWrittenThrough) {
  const std::filesystem::path data = dir / "data";
  std::filesystem::create_directories(data);
  const char* files[] = {"settings.sqlite3", "twinspot.log", "device-id"};
  for (const char* file : files) {
    std::ofstream(dir / (std::string(file) + ".target")) << "precious";
    std::filesystem::create_symlink(dir / (std::string(file) + ".target"), data / file);
  }
  EXPECT_EQ(Run("--headless --frames 2 --data-dir '" + data.string() + "'"), 0);
  const std::string said = ReadFile(dir / "out.txt");
  for (const char* file : files) {
    EXPECT_EQ(ReadFile(dir / (std::string(file) + ".target")), "precious") << file;
    EXPECT_TRUE(std::filesystem::is_symlink(data / file)) << file;
  }
  EXPECT_THAT(said, ::testing::HasSubstr("symbolic link")) << said;
}

TEST_F(AppRunTest, FramesMustBeADecimalNumberInRange) {
  for (const char* value : {"0x10", "99999999999999999999", "9223372036854775808", "1e3", "+5", "-2"}) {
    EXPECT_NE(Run(std::string("--headless --frames '") + value + "' --data-dir '" + (dir / "data").string() + "'"), 0)
        << value;
    EXPECT_THAT(ReadFile(dir / "out.txt"), ::testing::HasSubstr("--frames takes a decimal whole number")) << value;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "data")) << "a refused command line touches nothing";
  EXPECT_EQ(Run("--headless --frames 0 --data-dir '" + (dir / "data").string() + "'"), 0) << ReadFile(dir / "out.txt");
}

TEST_F(AppRunTest, EveryLogLineHasOneLevelTagAndNoCanvasTemplateIsMissing) {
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
  // The canvases and the event system are built from their templates without a word.
  for (const char* name : {"Safe App Canvas", "EventSystem", "Safe Game Canvas"})
    EXPECT_EQ(templateLines[name], 0) << name;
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

TEST_F(AppRunTest, HeadlessRunOpensNoSoundDeviceAndSetsUpItsSources) {
  const std::filesystem::path data = dir / "data";
  ASSERT_EQ(Run("--headless --frames 5 --data-dir '" + data.string() + "'"), 0) << ReadFile(dir / "out.txt");
  const std::string log = ReadFile(data / "twinspot.log");
  EXPECT_NE(log.find("Audio: headless run, no sound device"), std::string::npos) << log;
  EXPECT_EQ(log.find("sound device open"), std::string::npos) << log;
  // Both long-lived sources came from their templates.
  EXPECT_EQ(log.find("has no audio source"), std::string::npos) << log;
}

// Sessions are stored in the settings database, and the advertising facade, created with no
// ad SDK attached, sets up its pacing once the app is initialised.
TEST_F(AppRunTest, RunsCountSessionsAndKeepTheInstallDate) {
  const std::filesystem::path data = dir / "data";
  std::string install;
  for (int run = 1; run <= 2; ++run) {
    // Enough frames for the start-up gates, which wait for the remote-configuration fetch.
    ASSERT_EQ(Run("--headless --frames 15 --log-level debug --data-dir '" + data.string() + "'"), 0)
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
