// Runs of the executable against hostile surroundings: links and named pipes planted in the
// data directory, stored counters at the integer limits, a broken required asset, and a start
// time at the end of the clock's range. Each run ends by itself (a hang shows as the time
// limit's code), reports no sanitizer finding, and leaves the settings store intact.
#include "app/run_support.h"
#include "app/settings_dump.h"
#include "platform/engine/settings_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using apptest::ReadFile;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kKeptKey = "Test.Kept";
constexpr int kKeptValue = 4711;
constexpr const char* kTimeLimitedCode = "124";  // timeout(1): the run did not end by itself

class HostileRunTest : public apptest::ExecutableTest {
 protected:
  void SetUp() override {
    apptest::ExecutableTest::SetUp();
    data = dir / "data";
  }
  // A headless, fixed-step, offline run on the data directory "data", stopped after two
  // minutes at the latest.
  int Run(const std::string& args) {
    return RunShell(std::string("timeout -s KILL 120 '") + TWINSPOT_EXE +
                    "' --headless --seed 7 --fixed-dt 0.0166667 --offline --data-dir '" + data.string() + "' " + args);
  }
  // A store with one value of the user's that every run must keep.
  void SeedStore(const std::function<void(engine::SettingsStore&)>& more = {}) {
    engine::SqliteSettingsStore store(data / "settings.sqlite3");
    store.setInt(kKeptKey, kKeptValue);
    if (more) more(store);
  }
  void ExpectStoreIntact() {
    engine::SqliteSettingsStore store(data / "settings.sqlite3");
    EXPECT_TRUE(store.persistent());
    EXPECT_EQ(store.getInt(kKeptKey), kKeptValue);
  }
  void ExpectNoSanitizerReport() {
    const std::string said = Output();
    for (const char* report : {"runtime error:", "AddressSanitizer", "LeakSanitizer", "SUMMARY:"})
      EXPECT_THAT(said, Not(HasSubstr(report))) << said;
  }
  fs::path Remote() {
    std::ofstream(dir / "remote.json") << R"({"config": {"App.AdFreeSeconds": 90}})";
    return dir / "remote.json";
  }

  fs::path data;  // in the test's own folder
};

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode;
}

// The file names in the first column of the README's data-directory table ("`a`, `b`").
std::set<std::string> ReadmeDataFiles() {
  std::set<std::string> names;
  std::istringstream readme(ReadFile(fs::path(TWINSPOT_SOURCE_DIR) / "README.md"));
  bool inTable = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("| file | what |", 0) == 0) inTable = true;
    if (!inTable) continue;
    if (line.rfind("|", 0) != 0) break;
    const std::string first = line.substr(1, line.find('|', 1) - 1);
    for (std::size_t at = first.find('`'); at != std::string::npos; at = first.find('`', first.find('`', at + 1) + 1))
      names.insert(first.substr(at + 1, first.find('`', at + 1) - at - 1));
  }
  return names;
}

TEST_F(HostileRunTest, EveryFileOfTheDataDirectoryIsAPlainFileOfTheUsersOnlyAndListedInTheReadme) {
  ASSERT_EQ(Run("--frames 30 --remote-config '" + Remote().string() + "'"), 0) << Output();
  const std::set<std::string> listed = ReadmeDataFiles();
  ASSERT_TRUE(listed.count("remote-config.json")) << "the README's table is read";
  std::vector<std::string> seen;
  for (const auto& entry : fs::directory_iterator(data)) {
    const std::string name = entry.path().filename().string();
    seen.push_back(name);
    const mode_t mode = ModeOf(entry.path());
    EXPECT_TRUE(S_ISREG(mode)) << name;
    EXPECT_EQ(mode & 07777, 0600u) << name;
    EXPECT_TRUE(listed.count(name)) << name << " is not in the README's data-directory table";
  }
  for (const char* name : {"remote-config.json", "ads.jsonl", "firebase.jsonl", "native-plugins.jsonl"})
    EXPECT_THAT(seen, ::testing::Contains(name));
}

enum class Planted { Link, Pipe };

struct PlantCase {
  std::string name;
  Planted kind;
  std::vector<std::string> files;  // each replaced by a link to a file outside, or by a pipe
};

void PrintTo(const PlantCase& c, std::ostream* os) { *os << c.name; }

class PlantedRunTest : public HostileRunTest, public ::testing::WithParamInterface<PlantCase> {};

TEST_P(PlantedRunTest, IsRefusedWithAnErrorAndLeftAloneWhileTheRunGoesOn) {
  SeedStore();
  for (const std::string& file : GetParam().files) {
    const fs::path target = dir / (file + ".target");
    std::ofstream(target) << "precious";
    if (GetParam().kind == Planted::Link) {
      fs::create_symlink(target, data / file);
    } else {
      ASSERT_EQ(::mkfifo((data / file).c_str(), 0600), 0) << file;
    }
  }

  const int code = Run("--frames 30 --remote-config '" + Remote().string() + "'");
  ASSERT_NE(std::to_string(code), kTimeLimitedCode) << "the run hung on a planted file\n" << Output();
  EXPECT_EQ(code, 0) << Output();

  const std::string said = Output();
  for (const std::string& file : GetParam().files) {
    EXPECT_EQ(ReadFile(dir / (file + ".target")), "precious") << file;
    if (file.ends_with(".tmp")) {
      // The app's own temporary name: what stood there is removed, never followed, and the
      // file it stood in for is a plain one.
      EXPECT_FALSE(fs::exists(fs::symlink_status(data / file))) << file;
      const std::string kept = file.substr(0, file.size() - 4);
      EXPECT_TRUE(S_ISREG(ModeOf(data / kept))) << kept;
      EXPECT_EQ(ModeOf(data / kept) & 07777, 0600u) << kept;
      continue;
    }
    const mode_t mode = ModeOf(data / file);
    EXPECT_TRUE(GetParam().kind == Planted::Link ? S_ISLNK(mode) : S_ISFIFO(mode)) << file << " is left as it was";
    EXPECT_THAT(said, HasSubstr(file)) << "the refusal names " << file;
  }
  if (!GetParam().files.front().ends_with(".tmp")) {
    EXPECT_THAT(said, HasSubstr("refused and left alone")) << said;
  }
  ExpectNoSanitizerReport();
  ExpectStoreIntact();
}

INSTANTIATE_TEST_SUITE_P(
    DataFiles, PlantedRunTest,
    ::testing::Values(
        PlantCase{"Links",
                  Planted::Link,
                  {"twinspot.log", "ads.jsonl", "firebase.jsonl", "firebase-analytics.jsonl", "remote-config.json"}},
        PlantCase{"Pipes", Planted::Pipe, {"twinspot.log", "ads.jsonl", "firebase.jsonl", "remote-config.json"}},
        PlantCase{"TemporaryFileLink", Planted::Link, {"remote-config.json.tmp"}}),
    [](const auto& testInfo) { return testInfo.param.name; });

struct CounterCase {
  std::string name;
  std::string key;
  int stored;
  int after;           // the stored value once the bot has won one level
  std::string logged;  // in the log; empty: nothing to say
};

void PrintTo(const CounterCase& c, std::ostream* os) { *os << c.name; }

class StoredCounterRunTest : public HostileRunTest, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(StoredCounterRunTest, SaturatesAndAProgressOutOfRangeIsReadAsTheNearestValidOne) {
  const CounterCase& c = GetParam();
  SeedStore([&](engine::SettingsStore& store) {
    store.setInt(c.key, c.stored);
    // The consent was answered before: the start is not held at the popup.
    store.setInt("Velmar.Gdpr.Consent.Age", 1);
  });
  ASSERT_EQ(Run("--bot --levels 1 --frames 3000"), 0) << Output();
  ExpectNoSanitizerReport();
  EXPECT_THAT(Output(), HasSubstr(": won")) << "the bot played a level";
  EXPECT_THAT(Output(), Not(HasSubstr("Bot level -"))) << Output();
  if (!c.logged.empty()) {
    EXPECT_THAT(ReadFile(data / "twinspot.log"), HasSubstr(c.logged));
  }
  engine::SqliteSettingsStore store(data / "settings.sqlite3");
  EXPECT_EQ(store.getInt(c.key), c.after);
  ExpectStoreIntact();
}

INSTANTIATE_TEST_SUITE_P(
    Limits, StoredCounterRunTest,
    ::testing::Values(
        CounterCase{"ProgressAtTheIntMaximum", "Twinspot.CompletedLevels", 2147483647, 2147483645,
                    "The stored Twinspot.CompletedLevels of 2147483647 lies outside 0 to 2147483645; it is read as "
                    "2147483645"},
        CounterCase{"ProgressAtThePanelsMaximum", "Twinspot.CompletedLevels", 2147483646, 2147483645,
                    "it is read as 2147483645"},
        CounterCase{"ProgressAtTheLargestValid", "Twinspot.CompletedLevels", 2147483645, 2147483645, ""},
        CounterCase{"NegativeProgress", "Twinspot.CompletedLevels", -5, 1,
                    "The stored Twinspot.CompletedLevels of -5 lies outside 0 to 2147483645; it is read as 0"},
        CounterCase{"SessionsAtTheIntMaximum", "Velmar.Session.TotalSessions", 2147483647, 2147483647, ""},
        // A percentage, read as the nearest one: the gain of a win once overflowed an int.
        CounterCase{"SkinProgressNearTheIntMaximum", "Twinspot.Skin.Progress", 2147483640, 100,
                    "The stored Twinspot.Skin.Progress of 2147483640 lies outside 0 to 100; it is read as 100"},
        CounterCase{"NegativeSkinProgress", "Twinspot.Skin.Progress", -2147483648, 0,
                    "The stored Twinspot.Skin.Progress of -2147483648 lies outside 0 to 100; it is read as 0"}),
    [](const auto& testInfo) { return testInfo.param.name; });

// A stored row that another program damaged: its value does not fit its type tag, its tag is
// unknown, or its whole number lies beyond an int. The run says so by key, goes on with the
// default (or the nearest int) and stores a sound value; the other settings stay.
struct DamagedRowCase {
  std::string name;
  std::string key;
  std::string kindAndValue;  // SQL for the row's kind and value columns
  std::optional<int> after;  // the stored whole number once the run is over (none: a text)
  std::vector<std::string> logged;
  std::string besideKey = {};  // a sound row stored beside it, when not empty
  std::string besideKindAndValue = {};
};

void PrintTo(const DamagedRowCase& c, std::ostream* os) { *os << c.name; }

class DamagedRowRunTest : public HostileRunTest, public ::testing::WithParamInterface<DamagedRowCase> {};

TEST_P(DamagedRowRunTest, IsReportedByKeyAndReadAsTheDefaultOrTheNearestInt) {
  const DamagedRowCase& c = GetParam();
  SeedStore([](engine::SettingsStore& store) { store.setInt("Velmar.Gdpr.Consent.Age", 1); });
  ASSERT_EQ(apptest::ExecSettingsSql(data / "settings.sqlite3",
                                     "INSERT OR REPLACE INTO settings VALUES('" + c.key + "', " + c.kindAndValue + ")"),
            "");
  if (!c.besideKey.empty()) {
    ASSERT_EQ(apptest::ExecSettingsSql(data / "settings.sqlite3", "INSERT OR REPLACE INTO settings VALUES('" +
                                                                      c.besideKey + "', " + c.besideKindAndValue + ")"),
              "");
  }
  ASSERT_EQ(Run("--frames 120"), 0) << Output();
  ExpectNoSanitizerReport();
  const std::string log = ReadFile(data / "twinspot.log");
  for (const std::string& line : c.logged) EXPECT_THAT(log, HasSubstr(line));
  engine::SqliteSettingsStore store(data / "settings.sqlite3");
  if (c.after) {
    EXPECT_EQ(store.getInt(c.key, -1), *c.after);
  }
  ExpectStoreIntact();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DamagedRowRunTest,
    ::testing::Values(
        DamagedRowCase{"ProgressBeyondAnInt",
                       "Twinspot.CompletedLevels",
                       "1, 1099511627776",
                       2147483645,
                       {"Stored setting \"Twinspot.CompletedLevels\" holds 1099511627776, beyond the range of a whole "
                        "number; it is read as 2147483647",
                        "The stored Twinspot.CompletedLevels of 2147483647 lies outside 0 to 2147483645"}},
        DamagedRowCase{"NegativeProgressBeyondAnInt",
                       "Twinspot.CompletedLevels",
                       "1, -1099511627776",
                       0,
                       {"holds -1099511627776, beyond the range of a whole number; it is read as -2147483648"}},
        DamagedRowCase{"TextTaggedAsAWholeNumber",
                       "Velmar.Session.TotalSessions",
                       "1, 'many'",
                       1,
                       {"Stored setting \"Velmar.Session.TotalSessions\" holds a text where a whole number belongs; "
                        "the default is used"}},
        DamagedRowCase{"LevelRecordThatIsNoRecord",
                       "Twinspot.Level.Normal.MetaData",
                       "3, 'abc'",
                       std::nullopt,
                       {"The stored Twinspot.Level.Normal.MetaData is not a level record; the running level's "
                        "statistics start afresh"}},
        // The progress row is damaged but the running level's record says where the player is:
        // the progress is not lost (it once read 0 and was stored so, back to the first level).
        DamagedRowCase{"UnreadableProgressBesideALevelRecord",
                       "Twinspot.CompletedLevels",
                       "1, 'x'",
                       4,
                       {"Stored setting \"Twinspot.CompletedLevels\" holds a text where a whole number belongs",
                        "The stored Twinspot.CompletedLevels cannot be read; the running level's record belongs to "
                        "progress 4, which is taken"},
                       "Twinspot.Level.Normal.MetaData",
                       "3, '{\"Level\":4,\"Type\":\"Normal\",\"Data\":{\"Fails\":1,\"Duration\":30.5,\"Retries\":0,"
                       "\"Skipped\":false,\"Hint\":false}}'"},
        DamagedRowCase{"UnreadableProgressWithoutARecord",
                       "Twinspot.CompletedLevels",
                       "7, 3",
                       0,
                       {"The stored Twinspot.CompletedLevels cannot be read and no level record names the progress; "
                        "it starts at 0"}},
        // A damaged highest level once read 0, and the player at progress 4 played the first
        // board again under the label "Level 5".
        DamagedRowCase{"UnreadableHighestLevelBesideTheProgress",
                       "Twinspot.HighestLevel",
                       "1, 'x'",
                       4,
                       {"The stored Twinspot.HighestLevel cannot be read; the progress 4 is taken"},
                       "Twinspot.CompletedLevels",
                       "1, 4"},
        // An install time before the clock's range: the time since it overflowed a time span.
        DamagedRowCase{"InstallTimeBefore1970",
                       "Velmar.App.Install",
                       "3, '-5'",
                       std::nullopt,
                       {"The stored value of Velmar.App.Install is no time from 1970 to 2262; it is treated as "
                        "absent"}},
        DamagedRowCase{"UnknownTypeTag",
                       "Twinspot.HighestLevel",
                       "7, 12",
                       0,
                       {"Stored setting \"Twinspot.HighestLevel\" has the unknown type tag 7; the default is used"}}),
    [](const auto& testInfo) { return testInfo.param.name; });

struct BrokenAssetCase {
  std::string name;
  std::string file;  // under the assets folder
  std::string text;  // what it holds instead
};

void PrintTo(const BrokenAssetCase& c, std::ostream* os) { *os << c.name; }

class BrokenAssetRunTest : public HostileRunTest, public ::testing::WithParamInterface<BrokenAssetCase> {};

// A copy of the shipped assets made of links to them, with one file broken.
void LinkAssets(const fs::path& from, const fs::path& to, const fs::path& broken, const std::string& text) {
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(from)) {
    const fs::path rel = entry.path().filename();
    const bool holdsBroken = broken.begin() != broken.end() && *broken.begin() == rel;
    if (holdsBroken && entry.is_directory()) {
      LinkAssets(entry.path(), to / rel, fs::relative(broken, rel), text);
    } else if (holdsBroken) {
      std::ofstream(to / rel) << text;
    } else {
      fs::create_symlink(entry.path(), to / rel);
    }
  }
}

TEST_P(BrokenAssetRunTest, StopsTheRunWithAClearErrorAndCode1) {
  SeedStore();
  LinkAssets(fs::path(TWINSPOT_SOURCE_DIR) / "assets", dir / "assets", GetParam().file, GetParam().text);
  const int code = Run("--frames 600 --assets '" + (dir / "assets").string() + "'");
  EXPECT_EQ(code, 1) << Output();
  EXPECT_THAT(Output(), HasSubstr("the app cannot start without it"));
  EXPECT_THAT(Output(), HasSubstr("twinspot cannot go on"));
  EXPECT_THAT(ReadFile(data / "twinspot.log"), Not(HasSubstr("stopped after 600 frames")));
  ExpectNoSanitizerReport();
  ExpectStoreIntact();
}

INSTANTIATE_TEST_SUITE_P(Required, BrokenAssetRunTest,
                         ::testing::Values(BrokenAssetCase{"ThemesConfig", "Themes Config.json", "{\"themes\": [1"},
                                           BrokenAssetCase{"UiSprite", "UI/Backdrop.json", "not a sprite"}),
                         [](const auto& testInfo) { return testInfo.param.name; });

TEST_F(HostileRunTest, TheLastStartTimeTheClockTakesRunsWithoutOverflow) {
  SeedStore();
  ASSERT_EQ(Run("--start-time 2261-12-31T23:59:59Z --frames 120"), 0) << Output();
  ExpectNoSanitizerReport();
  ExpectStoreIntact();
  engine::SqliteSettingsStore store(data / "settings.sqlite3");
  // The install time in 100 ns ticks since 0001-01-01: the start plus one frame step.
  EXPECT_EQ(store.getString("Velmar.App.Install"), "713502431990166667");
}

}  // namespace
