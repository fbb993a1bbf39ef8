// The executable's SDK options end to end: the recordings a run writes, links and messages
// handed in from the command line, and refused or unusable option values.
#include "app/wiring.h"
#include "platform/engine/engine.h"
#include "platform/sdk/sandboxes.h"
#include "platform/tween/tween.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class SdkRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "twinspot-sdk-run-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    data = dir / "data";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  int Run(const std::string& args) {
    const std::string command = std::string("'") + TWINSPOT_EXE + "' --headless --data-dir '" + data.string() + "' " +
                                args + " > '" + (dir / "out.txt").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::vector<nlohmann::json> Lines(const char* stream) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(data / (std::string(stream) + ".jsonl"));
    std::string line;
    while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }

  std::filesystem::path dir, data;
};

TEST_F(SdkRunTest, ARunWritesOneRecordingPerSdkAndTakesInjectedLinksAndMessages) {
  ASSERT_EQ(Run("--frames 5 --deep-link 'twinspot://open?level=12&id=abc' --message '3:id=msg-1,level=4'"), 0)
      << ReadText(dir / "out.txt");
  for (const char* stream : {"ads", "firebase-analytics", "firebase", "facebook", "adjust", "engine-analytics",
                             "notifications", "native-plugins"}) {
    EXPECT_TRUE(std::filesystem::exists(data / (std::string(stream) + ".jsonl"))) << stream;
  }
  // The injections among the analytics platform's calls (start-up and remote configuration).
  std::vector<nlohmann::json> lines;
  for (const auto& line : Lines("firebase"))
    if (line["kind"] == "inject") lines.push_back(line);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0]["kind"], "inject");
  EXPECT_EQ(lines[0]["params"][0]["value"], "twinspot://open?level=12&id=abc");
  EXPECT_EQ(lines[1]["name"], "Message");
  EXPECT_EQ(lines[1]["params"][0]["key"], "id");
  EXPECT_LT(lines[0]["seq"], lines[1]["seq"]);
}

TEST_F(SdkRunTest, MalformedInjectionsAndMissingFilesAreRefused) {
  EXPECT_NE(Run("--frames 1 --deep-link 'no scheme'"), 0);
  EXPECT_NE(ReadText(dir / "out.txt").find("--deep-link wants [FRAME:]URL"), std::string::npos)
      << ReadText(dir / "out.txt");
  EXPECT_NE(Run("--frames 1 --message 'id'"), 0);
  EXPECT_NE(Run("--frames 1 --sdk-script '" + (dir / "missing.json").string() + "'"), 0);
  EXPECT_NE(Run("--frames 1 --remote-config '" + (dir / "missing.json").string() + "'"), 0);
}

TEST_F(SdkRunTest, AnUnusableScriptIsLoggedAndTheRunGoesOnWithTheDefaults) {
  const auto script = dir / "script.json";
  std::ofstream(script) << R"({"ads": {"initialize": {"answer": "later"}}})";
  ASSERT_EQ(Run("--frames 3 --sdk-script '" + script.string() + "'"), 0) << ReadText(dir / "out.txt");
  const std::string log = ReadText(data / "twinspot.log");
  EXPECT_NE(log.find("SDK script not used"), std::string::npos) << log;
  EXPECT_NE(log.find("ads.initialize: unknown answer \"later\""), std::string::npos) << log;
  EXPECT_NE(log.find("stopped after 3 frames"), std::string::npos) << log;
}

// The sandboxes in the app's own wiring, on a manual clock: current for the app's code,
// pumped once per frame, recording into the run's data directory.
TEST_F(SdkRunTest, TheWiringPumpsTheSandboxesEveryFrame) {
  AppOptions options;
  options.dataDir = data;
  options.clock = std::make_shared<engine::ManualClock>();
  options.sdk.deepLinks = {"2:twinspot://open?level=7"};
  {
    AppRun run(options);
    const sdk::Sdks* sdks = sdk::Sdks::Current();
    ASSERT_NE(sdks, nullptr);
    bool initialised = false;
    sdks->social->Init([&] { initialised = true; });  // answered on a worker thread
    auto frame = [&] {
      static_cast<engine::ManualClock&>(run.engine().clock()).advance(1.0 / 60);
      run.engine().frame();
    };
    // The injections among the analytics platform's calls (start-up and remote configuration).
    auto injections = [&run] {
      std::vector<nlohmann::ordered_json> out;
      for (const auto& line : run.sdks().recorder().Lines(sdk::streams::kFirebase))
        if (line["kind"] == "inject") out.push_back(line);
      return out;
    };
    frame();
    EXPECT_TRUE(initialised) << "the frame's pump waits for the worker answers given before it";
    EXPECT_TRUE(injections().empty());
    frame();
    const auto links = injections();
    ASSERT_EQ(links.size(), 1u) << "the link is handed in at frame 2";
    EXPECT_EQ(links[0]["params"][0]["value"], "twinspot://open?level=7");
    for (int i = 0; i < 120; ++i) frame();  // the start-up gates open and the social SDK starts
    run.Finish();
    EXPECT_EQ(sdk::Sdks::Current(), nullptr) << "the run takes its set away when it ends";
  }
  tween::resetDefaultManager();
  // The app's own session start adds its app events and its social start-up its consent
  // settings; the Init calls are the start-up's and the test's.
  std::vector<std::string> initLines;
  for (const auto& line : Lines("facebook"))
    if (line["kind"] != "event" && line["kind"] != "consent" && line["name"] != "ActivateApp")
      initLines.push_back(line["name"]);
  EXPECT_EQ(initLines, (std::vector<std::string>{"Init", "OnInitComplete", "Init", "OnInitComplete"}))
      << "both Inits and their answers, in the data directory";
}

// What the app tracks today reaches the trackers' SDKs once the services are up: the session
// start of every tracker that reports one, and the debug tracker's lines in the log at debug
// level.
TEST_F(SdkRunTest, ARunTracksItsSessionStartThroughEveryTracker) {
  ASSERT_EQ(Run("--frames 10 --log-level debug"), 0) << ReadText(dir / "out.txt");
  auto names = [this](const char* stream) {
    std::vector<std::string> out;
    for (const auto& line : Lines(stream))
      if (line["kind"] == "event") out.push_back(line["name"].get<std::string>());
    return out;
  };
  // The session start comes first; the hosted game's level start and the rest follow it.
  auto first = [&](const char* stream) {
    const auto all = names(stream);
    return all.empty() ? std::string() : all.front();
  };
  EXPECT_EQ(first("firebase-analytics"), "login");
  EXPECT_EQ(first("facebook"), "session_start");
  EXPECT_EQ(first("engine-analytics"), "session_start");
  const std::string log = ReadText(data / "twinspot.log");
  EXPECT_NE(log.find("[Debug] DebugTracker: TrackSessionStart"), std::string::npos) << log;
  // The hosted game's main menu is the first screen the trackers see.
  EXPECT_NE(log.find("DebugTracker: TrackScreen Game: Twinspot Screen: main"), std::string::npos) << log;
}

}  // namespace
