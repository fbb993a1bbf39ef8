// Hostile JSON and hostile text handed to the executable: nesting deeper than any reader
// should walk, numbers beyond a double or an int, and control characters meant to forge log
// lines. Each run ends normally, logs what it refused, starts the SDKs with their defaults and
// leaves the settings store as it was.
#include "app/run_support.h"
#include "app/wiring.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings_store.h"
#include "platform/tween/tween.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

// POSIX leaves the declaration of this variable to the program; it is handed to posix_spawn so
// that the executable inherits the test's environment.
extern char** environ;

namespace {

using apptest::ReadFile;
using ::testing::HasSubstr;
using ::testing::Not;

// Stored before the run and read back after it: a run that replaced or emptied the store would
// lose it.
constexpr const char* kMarkerKey = "HostileInputTest.Marker";

class HostileInputRunTest : public apptest::ExecutableTest {
 protected:
  void SetUp() override {
    // The base goes first, because the data path is built from its folder.
    apptest::ExecutableTest::SetUp();
    data = dir / "data";
    // This store object ends with SetUp, so the test holds none of its own while the executable
    // runs.
    engine::SqliteSettingsStore seed(data / "settings.sqlite3");
    seed.setString(kMarkerKey, "kept");
  }

  // Runs the executable with these arguments as they stand (no shell: a path may hold a line
  // break); its exit code, or -1 when it did not exit normally.
  int Run(const std::vector<std::string>& extra) {
    std::vector<std::string> args = {TWINSPOT_EXE, "--headless", "--offline",  "--seed",     "7",
                                     "--fixed-dt", "0.0166667",  "--data-dir", data.string()};
    // All arguments must be in place before their pointers are taken: a growing vector may move
    // its strings, and the collected pointers would dangle.
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    // posix_spawn finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    const std::string out = (dir / "out.txt").string();
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The actions run in the order they were added. Standard error copies descriptor 1 after that
    // has become the file; the other way round it would go to the test's own output.
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    // posix_spawn returns an error number, and no child exists to wait for then.
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // A run ended by a signal has no exit code and gives -1, so a crash fails the check for 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::filesystem::path Write(const std::string& name, const std::string& text) {
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // path is handed out.
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
  }
  std::string Log() const { return ReadFile(data / "twinspot.log"); }

  std::filesystem::path data;

  // No crash, no sanitizer report, the SDKs started, the store as it was.
  void ExpectASoundRun(int code) {
    const std::string output = Output();
    EXPECT_EQ(code, 0) << output;
    EXPECT_THAT(output, Not(HasSubstr("Sanitizer"))) << output;
    // The undefined-behaviour sanitizer by default reports and goes on, so the exit code alone
    // would not show its finding.
    EXPECT_THAT(output, Not(HasSubstr("runtime error"))) << output;
    EXPECT_THAT(ReadFile(data / "ads.jsonl"), HasSubstr("\"InitializeSdk\"")) << "the SDKs start anyway";
    EXPECT_THAT(Log(), HasSubstr("Start-up gate open: AllServicesInitialized")) << Log();
    engine::SqliteSettingsStore after(data / "settings.sqlite3");
    EXPECT_TRUE(after.persistent());
    EXPECT_EQ(after.getString(kMarkerKey), "kept");
  }
};

// Brackets that balance, as Nested(2) gives "[[]]": the text is well-formed and only its depth is
// wrong.
std::string Nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

struct JsonCase {
  const char* name;
  const char* option;
  std::string text;
  std::vector<std::string> logged;  // parts of one error or warning line
};

// Without this a failure could print the whole text, which is 200,000 brackets for
// DeepRemoteConfig.
void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.name; }

class HostileJsonRunTest : public HostileInputRunTest, public ::testing::WithParamInterface<JsonCase> {};

TEST_P(HostileJsonRunTest, IsRefusedWithALoggedReasonAndEverySdkStartsWithItsDefaults) {
  const JsonCase& c = GetParam();
  const auto file = Write("input.json", c.text);
  ExpectASoundRun(Run({c.option, file.string(), "--frames", "60"}));
  std::istringstream lines(Log());
  bool found = false;
  // The search stops at the first match; since found is assigned anew for each line, going on
  // would let a later line clear it.
  for (std::string line; std::getline(lines, line) && !found;) {
    bool all = line.find("[Error]") != std::string::npos || line.find("[Warning]") != std::string::npos;
    // All parts must stand on the same line; parts spread over several messages do not count.
    for (const std::string& part : c.logged) all = all && line.find(part) != std::string::npos;
    found = all;
  }
  EXPECT_TRUE(found) << Log();
}

// The two kinds of number fail at different steps. 1e400 is beyond the largest double, about
// 1.8e308, so reading the number fails; -1e300 fits a double and is refused only where "code" must
// be a whole number.
INSTANTIATE_TEST_SUITE_P(
    Inputs, HostileJsonRunTest,
    ::testing::Values(
        JsonCase{"DeepScript",
                 "--sdk-script",
                 "{\"ads\": " + Nested(20'000) + "}",
                 {"SDK script not used", "nests deeper than 64 levels"}},
        JsonCase{"HugeNumberInScript", "--sdk-script", R"({"ads": 1e400})", {"SDK script not used", "number overflow"}},
        JsonCase{"HugeCodeInScript",
                 "--sdk-script",
                 R"({"ads": {"interstitial": {"load": {"result": "failed", "code": -1e300}}}})",
                 {"SDK script not used", "\"code\" must be a whole number"}},
        JsonCase{"DeepRemoteConfig",
                 "--remote-config",
                 Nested(100'000),
                 {"Could not fetch remote config", "nests deeper than 64 levels"}},
        JsonCase{"HugeNumberInRemoteConfig",
                 "--remote-config",
                 R"({"x": 1e400, "config": "{}"})",
                 {"Could not fetch remote config", "number overflow"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Every line of the log file as the log writes it: a time stamp, a level tag, printable text.
void ExpectOnlyWholeLines(const std::string& log) {
  // After the level tag no byte below 0x20 and no 0x7f may follow, so a raw escape or carriage
  // return fails the match.
  const std::regex line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \[(Debug|Info|Warning|Error)\] [^\x00-\x1f\x7f]*)");
  std::istringstream in(log);
  // An empty line fails too, but an empty log passes, so the callers also look for a particular
  // text.
  for (std::string text; std::getline(in, text);) EXPECT_TRUE(std::regex_match(text, line)) << text;
}

TEST_F(HostileInputRunTest, ALineBreakInALinkOrMessageIdCannotForgeALogLine) {
  // This has the shape of a genuine line and would pass ExpectOnlyWholeLines by itself, hence the
  // separate check below that it never follows a line break.
  const std::string forged = "2026-12-19T00:00:00.000Z [Error] Forged";
  // The link carries its control characters percent-encoded (%0A, %1B), the message carries them
  // as raw bytes.
  ExpectASoundRun(Run({"--log-level", "debug", "--frames", "60", "--deep-link",
                       "30:twinspot://open?id=abc%0A2026-12-19T00:00:00.000Z%20[Error]%20Forged%1B[2J", "--message",
                       "30:id=msg\n" + forged + "\x1b[2J"}));
  const std::string log = Log();
  ExpectOnlyWholeLines(log);
  // The doubled backslashes stand for visible text: the log must hold the four characters \x0a in
  // place of the break.
  EXPECT_THAT(log, HasSubstr("TrackDeeplinkOpen - linkId: abc\\x0a" + forged + "\\x1b[2J")) << log;
  EXPECT_THAT(log, Not(HasSubstr("\n" + forged))) << log;
}

TEST_F(HostileInputRunTest, ControlCharactersInFilePathsAreEscapedInTheLog) {
  // The script is valid JSON and the remote file is not, so the second path is checked inside an
  // error message.
  const auto script = Write("script\n[Error] Forged\x1b[31m.json", R"({"ads": {}})");
  const auto remote = Write("remote\n[Error] Forged\x1b[31m.json", "{ not json");
  ExpectASoundRun(Run({"--frames", "60", "--sdk-script", script.string(), "--remote-config", remote.string()}));
  const std::string log = Log();
  ExpectOnlyWholeLines(log);
  EXPECT_THAT(log, HasSubstr("script\\x0a[Error] Forged\\x1b[31m.json")) << log;
  EXPECT_THAT(log, HasSubstr("remote\\x0a[Error] Forged\\x1b[31m.json is not valid JSON")) << log;
}

// A corrupted asset with the app's own wiring: the reader refuses it before any copy of it.
TEST(HostileAssetRunTest, ADeepServiceConfigIsRefusedBeforeAnythingWalksIt) {
  // mkdtemp overwrites the X's in place, so it needs a writable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "twinspot-asset-run-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  // The config is altered below, so the test works on a copy and the source tree keeps its own.
  std::filesystem::copy(std::filesystem::path(TWINSPOT_SOURCE_DIR) / "assets", dir / "assets",
                        std::filesystem::copy_options::recursive);
  std::string config = ReadFile(dir / "assets" / "Service Config.json");
  const std::size_t entries = config.find("\"xpromoEntries\"");
  ASSERT_NE(entries, std::string::npos);
  const std::size_t open = config.find('[', entries);
  // The deep value becomes the first entry of the array; the comma joins it to the entries already
  // there.
  config.insert(open + 1, "{\"VideoClip\": " + Nested(100'000) + "},");
  std::ofstream(dir / "assets" / "Service Config.json", std::ios::binary | std::ios::trunc) << config;

  std::vector<std::string> errors;
  // The listener writes to a local vector, so it must be removed before the test returns.
  const auto id = engine::Log::addListener([&](engine::LogLevel level, std::string_view m) {
    if (level == engine::LogLevel::Error) errors.emplace_back(m);
  });
  engine::Log::setStderr(false);
  {
    AppOptions options;
    options.dataDir = dir / "data";
    options.assetsRoot = dir / "assets";
    options.clock = std::make_shared<engine::ManualClock>();
    AppRun run(options);
    run.Run(30);
    run.Finish();
  }
  // The switch is shared by the whole process; left off, it would silence later tests.
  engine::Log::setStderr(true);
  engine::Log::removeListener(id);
  tween::resetDefaultManager();
  std::filesystem::remove_all(dir);
  bool refused = false;
  for (const std::string& e : errors)
    refused = refused || (e.find("Service Config") != std::string::npos && e.find("nests deeper") != std::string::npos);
  EXPECT_TRUE(refused) << ::testing::PrintToString(errors);
}

}  // namespace
