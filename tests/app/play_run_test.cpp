// The executable driven without a person: bad option values, repeatable runs (seed, fixed
// frame time, input script), the device stand-ins, script screenshots and the bot.
#include "app/run_support.h"
#include "app/settings_dump.h"
#include "platform/render/renderer.h"
#include "support/loopback_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using apptest::DumpSettings;
using apptest::ReadFile;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kFixed = " --headless --fixed-dt 0.0166667 --start-time 2026-12-18T09:00:00Z --offline";

class PlayRunTest : public apptest::ExecutableTest {
 protected:
  int Run(const std::string& args) { return RunShell(std::string("'") + TWINSPOT_EXE + "' " + args); }
  std::string Data(const char* name) const { return " --data-dir '" + (dir / name).string() + "'"; }
  std::filesystem::path Write(const char* name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return dir / name;
  }
};

// The log's lines without their time stamps, the data directory's path written as <data>.
std::vector<std::string> LogLines(const std::filesystem::path& data) {
  std::vector<std::string> out;
  std::istringstream in(ReadFile(data / "twinspot.log"));
  for (std::string line; std::getline(in, line);) {
    line = line.substr(line.find(' ') + 1);
    for (std::size_t at; (at = line.find(data.string())) != std::string::npos;)
      line.replace(at, data.string().size(), "<data>");
    out.push_back(line);
  }
  return out;
}

// Every refusal is one line naming the option (or the argument) and what it takes, then the
// usage hint; nothing of the run starts.
TEST_F(PlayRunTest, BadValuesAreRefusedWithCode2NamingTheOption) {
  Write("bad.jsonl", "{\"frame\": 1, \"tap\": [1, 2]}\n{\"frame\": \"soon\", \"quit\": true}\n");
  std::filesystem::create_directory(dir / "folder");
  const std::pair<std::string, std::string> cases[] = {
      {"--seed twelve", "--seed takes a whole number"},
      {"--fixed-dt 0", "--fixed-dt"},
      {"--start-time 2026-02-30T00:00:00Z", "--start-time"},
      {"--fixed-dt 0.0166667 --start-time 2262-04-11T23:47:17Z", "--start-time"},
      {"--start-time 9999-12-31T23:59:59Z", "--start-time"},
      {"--input '" + (dir / "missing.jsonl").string() + "'", "--input"},
      {"--input '" + (dir / "bad.jsonl").string() + "'", "line 2"},
      {"--input '" + dir.string() + "'", "is a directory"},
      {"--input ''", "--input takes a value"},
      {"--screenshot ''", "--screenshot takes a value"},
      {"--screen ''", "--screen takes a value"},
      {"--language ''", "--language takes a value"},
      {"--bot --levels ''", "--levels takes a value"},
      {"--levels 3", "--levels"},
      {"--bot --levels -1", "--levels"},
      {"--language Elvish", "--language"},
      {"--input '" + (dir / "folder").string() + "'", "--input: '" + (dir / "folder").string() + "' is a directory"},
      {"--input /dev/zero", "--input: '/dev/zero' is a device"},
      {"--country Germany", "--country"},
      {"--region-host localhost:8080", "--region-host"},
      {"--reachability-host 'file:///etc/passwd'", "--reachability-host"},
      {"--screen 0x0", "--screen"},
      {"--safe-area 1000,1000", "--safe-area"},
      {"--frames ten", "twinspot: --frames takes a decimal whole number"},
      {"--log-level loud", "--log-level takes trace, debug, info, warn or error, not 'loud'"},
      {"--no-such-option", "unknown option '--no-such-option'"},
      {"-x", "unknown option '-x'"},
      {"stray", "unexpected argument 'stray'"},
      {"--deep-link twinspot://open?level=2 stray", "unexpected argument 'stray'"},
      {"-- --bot", "unexpected argument '--bot' after '--'"},
      // A missing value, also where the next argument is an option.
      {"--frames", "--frames needs a value: N"},
      {"--screen", "--screen needs a value: WxH"},
      // An empty value was taken for no option at all; --data-dir '' wrote to the home folder.
      {"--seed ''", "--seed takes a value (N), not an empty text"},
      {"--data-dir ''", "--data-dir takes a value (DIR), not an empty text"},
      {"--input=", "--input takes a value (FILE), not an empty text"},
      {"--region-host ''", "--region-host takes a value (URL), not an empty text"},
      // A switch's value was read as true or false ("--bot=no" ran without the bot).
      {"--bot=no", "--bot is a switch and takes no value, not '--bot=no'"},
      {"--seed 1 --seed 2", "--seed is given more than once; give it once"},
  };
  for (const auto& [args, reason] : cases) {
    EXPECT_EQ(Run("--headless " + args + Data("data")), 2) << args;
    const std::string out = Output();
    EXPECT_THAT(out, HasSubstr(reason)) << args;
    EXPECT_EQ(out.rfind("twinspot: ", 0), 0u) << out;
    EXPECT_EQ(out.substr(out.find('\n') + 1), "Run with --help for more information.\n") << args;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "data")) << "a refused command line touches nothing";
  // Repeatable options and values that look like options' signs still pass.
  EXPECT_EQ(Run("--headless --frames 1 --offline --seed -5 --deep-link twinspot://open?level=1 --deep-link "
                "2:twinspot://open?level=2" +
                Data("data")),
            0)
      << Output();
}

// The option lines of `twinspot --help` and of the README's table, as "--name VALUE".
std::set<std::string> HelpOptions(const std::string& help) {
  std::set<std::string> out;
  std::istringstream in(help);
  for (std::string line; std::getline(in, line);) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start != 2 || line[start] != '-') continue;
    std::string head = line.substr(start, line.find("  ", start) - start);
    head = std::regex_replace(head, std::regex(R"(^-h,|:\{.*\}$| \.\.\.$)"), "");
    out.insert(head);
  }
  return out;
}

std::set<std::string> ReadmeOptions() {
  std::set<std::string> out;
  std::istringstream readme(ReadFile(std::filesystem::path(TWINSPOT_SOURCE_DIR) / "README.md"));
  bool inTable = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("| option | meaning |", 0) == 0) inTable = true;
    if (!inTable) continue;
    if (line.rfind("|", 0) != 0) break;
    std::smatch m;
    if (std::regex_search(line, m, std::regex(R"(^\| `(--[^`]+)` \|)"))) out.insert(m[1]);
  }
  return out;
}

TEST_F(PlayRunTest, HelpListsTheReadmesOptionsWithTheirValues) {
  ASSERT_EQ(Run("--help"), 0) << Output();
  const std::set<std::string> help = HelpOptions(Output());
  EXPECT_THAT(Output(), HasSubstr("2 for a refused command line, 75 when another twinspot uses the data directory"));
  const std::set<std::string> readme = ReadmeOptions();
  ASSERT_TRUE(readme.count("--frames N")) << "the README's table is read";
  ASSERT_TRUE(help.count("--log-level LEVEL")) << Output();
  EXPECT_EQ(help, readme);
  // --help wins over a line that would be refused.
  EXPECT_EQ(Run("--frames ten --help"), 0);
  EXPECT_THAT(Output(), HasSubstr("--offline"));
}

// Two runs with one seed, one fixed frame time, one start time and one input script store
// the same settings and write the same log lines.
TEST_F(PlayRunTest, TheSameSeedClockAndScriptGiveTheSameRun) {
  const auto script = Write("script.jsonl",
                            "{\"frame\": 150, \"tap\": [540, 1100]}\n"
                            "{\"frame\": 160, \"drag\": [300, 1200], \"to\": [700, 1200], \"frames\": 8}\n"
                            "{\"frame\": 200, \"key\": \"back\"}\n"
                            "{\"frame\": 220, \"pause\": true}\n"
                            "{\"time\": 4.0, \"resume\": true}\n"
                            "{\"frame\": 600, \"quit\": true}\n");
  for (const char* name : {"first", "second"}) {
    ASSERT_EQ(
        Run(std::string(kFixed) + " --seed 42 --bot --log-level debug --input '" + script.string() + "'" + Data(name)),
        0)
        << Output();
  }
  const std::string first = DumpSettings(dir / "first" / "settings.sqlite3");
  EXPECT_THAT(first, HasSubstr("Velmar.Session.TotalSessions|1|2"))
      << "the pause ended a session, the resume began one";
  // The resume at 4 s came before frame 240, which starts 240 steps of 0.0166667 s in.
  EXPECT_THAT(first, HasSubstr("Velmar.Session.LastSession|3|'639331812040000080'"));
  EXPECT_THAT(first, HasSubstr("Velmar.App.Install|3|'639331812000166667'"))
      << "the install time is --start-time plus one frame step, in 100 ns ticks since 0001-01-01";
  EXPECT_EQ(first, DumpSettings(dir / "second" / "settings.sqlite3"));
  const std::string log = ReadFile(dir / "first" / "twinspot.log");
  EXPECT_THAT(log, HasSubstr("Random streams seeded from the given seed 42"));
  EXPECT_THAT(log, HasSubstr("Bot level 1 (index 0): won"));
  EXPECT_THAT(log, HasSubstr("AdService: OnAnyAppPaused")) << "the script's pause reached the app";
  EXPECT_THAT(log, HasSubstr("Input script line 6: quit"));
  const auto lines = LogLines(dir / "first");
  EXPECT_GT(lines.size(), 50u);
  EXPECT_EQ(lines, LogLines(dir / "second"));
}

TEST_F(PlayRunTest, AScriptTakesScreenshotsAndQuits) {
  const std::filesystem::path shot = dir / "shot.png";
  const auto script = Write(
      "script.jsonl", "{\"frame\": 20, \"screenshot\": \"" + shot.string() + "\"}\n{\"frame\": 31, \"quit\": true}\n");
  ASSERT_EQ(RunShell("env -u DISPLAY -u WAYLAND_DISPLAY '" + std::string(TWINSPOT_EXE) + "'" + kFixed +
                     " --seed 1 --screen 270x480 --input '" + script.string() + "'" + Data("data")),
            0)
      << Output();
  const std::string png = ReadFile(shot);
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  const std::string log = ReadFile(dir / "data" / "twinspot.log");
  EXPECT_THAT(log, HasSubstr("(270 x 480)"));
  EXPECT_THAT(log, HasSubstr("Input script line 2: quit"));
  EXPECT_THAT(log, HasSubstr("stopped after 30 frames"));
}

// --screenshot of a run that ends itself (a script's quit, the bot after its levels) shows
// the last frame: the engine's quit tears the scene down, so the picture is taken before.
TEST_F(PlayRunTest, TheFinalScreenshotOfARunThatQuitsItselfShowsTheLastFrame) {
  const std::filesystem::path shot = dir / "end.png";
  const auto script = Write("script.jsonl", "{\"frame\": 31, \"quit\": true}\n");
  ASSERT_EQ(Run(std::string(kFixed) + " --seed 1 --screen 270x480 --screenshot '" + shot.string() + "' --input '" +
                script.string() + "'" + Data("data")),
            0)
      << Output();
  render::Image image;
  ASSERT_TRUE(render::readPng(shot, image));
  std::size_t lit = 0;
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4)
    if (image.pixels[i] + image.pixels[i + 1] + image.pixels[i + 2] > 3 * 60) ++lit;
  EXPECT_GT(lit, image.pixels.size() / 4 / 2) << "most of the picture shows the app, not an empty scene";
}

// Offline, no request leaves; the region falls back to the given country, the texts follow
// the given language.
TEST_F(PlayRunTest, TheDeviceStandInsReachTheApp) {
  test_support::LoopbackServer server;
  test_support::ScriptedResponse answer;
  answer.headers = {{"x-client-region", "FR"}};
  server.route("GET", "/b.txt", answer);
  ASSERT_EQ(Run("--headless --frames 5 --offline --country de --language german --region-host '" + server.url("") +
                "'" + Data("data")),
            0)
      << Output();
  const std::string log = ReadFile(dir / "data" / "twinspot.log");
  EXPECT_TRUE(server.requests().empty());
  EXPECT_THAT(log, HasSubstr("Region: DE"));
  EXPECT_THAT(log, HasSubstr("Language: German"));
  EXPECT_THAT(log, HasSubstr("(offline)"));
}

// The bot plays through the real input path, says how each level went and stops after the
// levels asked for; the trackers and the ad SDK record the play.
TEST_F(PlayRunTest, TheBotPlaysLevelsAndReportsEach) {
  ASSERT_EQ(Run(std::string(kFixed) + " --seed 7 --bot --levels 2 --frames 40000" + Data("data")), 0) << Output();
  const std::string out = Output();
  // The lines on standard output (the log on standard error has them too, with a level tag).
  const std::regex line(R"(Bot level (\d+) \(index (\d+)\): (won|lost), (\d+) taps, ([0-9.]+) s of game time)");
  std::vector<std::smatch> reports;
  std::istringstream lines(out);
  std::vector<std::string> kept;
  for (std::string text; std::getline(lines, text);)
    if (text.rfind("Bot level ", 0) == 0) kept.push_back(text);
  for (const std::string& text : kept) {
    std::smatch m;
    if (std::regex_match(text, m, line)) reports.push_back(m);
  }
  ASSERT_EQ(reports.size(), 2u) << out;
  EXPECT_EQ(reports[0][1], "1");
  EXPECT_EQ(reports[0][3], "won") << "the tutorial level is always won";
  EXPECT_EQ(reports[0][4], "9") << "three triples, one tap each block";
  EXPECT_GT(std::stod(reports[0][5]), 1.0);
  const std::string log = ReadFile(dir / "data" / "twinspot.log");
  EXPECT_THAT(log, Not(HasSubstr("stopped after 40000 frames"))) << "the bot stops the app itself";
  // A normal run (two levels won, their confetti under the camera rig) has nothing to warn of.
  EXPECT_THAT(log, Not(HasSubstr("[Warning]"))) << log;
  EXPECT_THAT(log, Not(HasSubstr("[Error]"))) << log;
  // Between the two levels one press of the won popup's continue, made once the popup had
  // bound it (presses into its entrance would be lost).
  std::size_t presses = 0;
  for (std::size_t at = log.find("Bot: pressing 'continue'"); at != std::string::npos;
       at = log.find("Bot: pressing 'continue'", at + 1))
    ++presses;
  EXPECT_EQ(presses, 1u) << log;
  EXPECT_THAT(ReadFile(dir / "data" / "firebase-analytics.jsonl"), HasSubstr("\"level_start\""));
  EXPECT_THAT(ReadFile(dir / "data" / "ads.jsonl"), HasSubstr("\"kind\":\"call\""));
}

// The bot's account is true: a run of one level quits only once that level's end is recorded,
// and its line names the level played, also one a deep link chose.
TEST_F(PlayRunTest, TheBotQuitsAfterTheLevelEndIsRecordedAndNamesTheLevelPlayed) {
  struct Case {
    const char* name;
    const char* args;
    const char* line;
  };
  for (const Case& c : {Case{"first", "", "Bot level 1 (index 0): won"},
                        Case{"linked", " --deep-link 'twinspot://open?level=2'", "Bot level 3 (index 2): won"}}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Run(std::string(kFixed) + " --seed 7 --bot --levels 1 --frames 20000" + c.args + Data(c.name)), 0)
        << Output();
    EXPECT_THAT(Output(), HasSubstr(c.line));
    EXPECT_THAT(ReadFile(dir / c.name / "firebase-analytics.jsonl"), HasSubstr("\"level_end\""))
        << "the run quit before the level's end was sent";
  }
}

// On a first run where the law asks for consent, the bot answers the consent popup as the
// switches stand (no consent to tracking) and goes on to play; closed unanswered, the popup
// held the start-up and the run never reached a level.
TEST_F(PlayRunTest, TheBotAnswersTheConsentPopupOfAFirstRunAndPlays) {
  ASSERT_EQ(Run(std::string(kFixed) + " --seed 7 --country de --bot --levels 1 --frames 20000" + Data("consent")), 0)
      << Output();
  EXPECT_THAT(Output(), HasSubstr("Bot: pressing 'start'"));
  EXPECT_THAT(Output(), HasSubstr("Bot level 1 (index 0): won"));
}

// A bot run's taps, written out as an input script with Play tapped by name, replay the
// level on the same seed: the script taps Play on the main menu, wins the first level and
// takes a screenshot.
TEST_F(PlayRunTest, AScriptTapsPlayPlaysALevelAndTakesAScreenshot) {
  ASSERT_EQ(Run(std::string(kFixed) + " --seed 11 --bot --levels 1 --log-level debug --frames 20000" + Data("bot")), 0)
      << Output();
  const std::string botLog = ReadFile(dir / "bot" / "twinspot.log");
  if (botLog.find("Bot: pressing 'play'") == std::string::npos)
    GTEST_SKIP() << "the main menu offers no Play button in this build";
  const std::regex tap(R"(Bot: tap at frame (\d+): \[([0-9.]+), ([0-9.]+)\])");
  std::string script;
  long lastFrame = 0;
  std::istringstream lines(botLog);
  bool play = false;  // the bot's next tap presses Play: the script names the button
  for (std::string text; std::getline(lines, text);) {
    if (text.find("Bot: pressing 'play'") != std::string::npos) play = true;
    std::smatch m;
    if (!std::regex_search(text, m, tap)) continue;
    lastFrame = std::stol(m[1]);
    const std::string what = play ? "\"play\"" : "[" + m[2].str() + ", " + m[3].str() + "]";
    script += "{\"frame\": " + m[1].str() + ", \"tap\": " + what + "}\n";
    play = false;
  }
  ASSERT_GT(lastFrame, 0) << botLog;
  const std::filesystem::path shot = dir / "level.png";
  script += "{\"frame\": " + std::to_string(lastFrame + 120) + ", \"screenshot\": \"" + shot.string() + "\"}\n";
  script += "{\"frame\": " + std::to_string(lastFrame + 121) + ", \"quit\": true}\n";
  const auto file = Write("replay.jsonl", script);
  ASSERT_EQ(RunShell("env -u DISPLAY -u WAYLAND_DISPLAY '" + std::string(TWINSPOT_EXE) + "'" + kFixed +
                     " --seed 11 --input '" + file.string() + "'" + Data("replay")),
            0)
      << Output();
  const std::string log = ReadFile(dir / "replay" / "twinspot.log");
  EXPECT_THAT(log, HasSubstr("Level won"));
  EXPECT_THAT(log, HasSubstr("Screenshot written to '" + shot.string() + "'"));
  EXPECT_TRUE(std::filesystem::exists(shot));
}

}  // namespace
