// The consent step in the real executable, headless: a region server placing the user in
// Germany holds the start at the consent popup until an input script answers it by tapping
// the popups' buttons; with analytics refused no analytics event, user property or user id
// reaches an SDK afterwards. The same run with analytics accepted shows that the check sees
// what it looks for.
#include "app/run_support.h"
#include "platform/engine/settings_store.h"
#include "support/loopback_server.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using apptest::ReadFile;

std::vector<nlohmann::json> Lines(const std::filesystem::path& file) {
  std::vector<nlohmann::json> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(nlohmann::json::parse(line));
  return out;
}

// A line a sandbox recorded that hands the user's analytics data to its SDK: an event, a user
// property or a user id, unless the SDK recorded it with its collection off.
bool IsAnalyticsData(const nlohmann::json& line) {
  if (line.value("collected", true) == false) return false;
  const std::string kind = line.value("kind", ""), name = line.value("name", "");
  return kind == "event" || kind == "user_property" || name == "SetUserId" || name == "TrackEvent";
}

struct Answer {
  const char* name;
  bool analytics;
  // Named taps, one every so many frames from the first; the consent step is done after the last.
  std::vector<std::string> consentTaps;
};

class ConsentHeadlessTest : public apptest::ExecutableTest {
 protected:
  void SetUp() override {
    ExecutableTest::SetUp();
    test_support::ScriptedResponse region;
    region.headers = {{"x-client-region", "DE"}};
    server.route("GET", "/b.txt", region);
  }

  int Run(const std::string& args) { return RunShell(std::string("'") + TWINSPOT_EXE + "' " + args); }

  test_support::LoopbackServer server;
};

TEST_F(ConsentHeadlessTest, TheStartWaitsForTheScriptedAnswerAndARefusalSendsNothing) {
  const Answer answers[] = {
      {"analytics accepted", true, {"age", "advertising", "analytics", "start"}},
      {"analytics refused", false, {"age", "advertising", "start", "save", "confirm"}},
  };
  for (const Answer& answer : answers) {
    SCOPED_TRACE(answer.name);
    const std::filesystem::path data = dir / (answer.analytics ? "accepted" : "refused");
    const std::filesystem::path script = dir / (std::string(answer.analytics ? "accepted" : "refused") + ".jsonl");
    {
      std::ofstream out(script);
      long frame = 240;  // the popup has been open for a while
      for (const std::string& tap : answer.consentTaps) {
        out << nlohmann::json{{"frame", frame}, {"tap", tap}}.dump() << "\n";
        frame += 90;  // each popup's show has finished before its tap
      }
      out << nlohmann::json{{"frame", frame + 900}, {"quit", true}}.dump() << "\n";
    }
    ASSERT_EQ(Run("--headless --seed 5 --fixed-dt 0.0166667 --log-level debug --data-dir '" + data.string() +
                  "' --region-host '" + server.url("") + "' --input '" + script.string() + "'"),
              0)
        << ReadFile(dir / "out.txt");
    const std::string log = ReadFile(data / "twinspot.log");
    ASSERT_NE(log.find("Region: DE"), std::string::npos) << log;

    // Each answer was a tap on a button of the popup on top, and the start waited for the last.
    std::size_t lastTap = 0;
    for (std::size_t i = 0; i < answer.consentTaps.size(); ++i) {
      const std::string line = "Input script line " + std::to_string(i + 1) + ": tap on '" + answer.consentTaps[i];
      lastTap = log.find(line);
      ASSERT_NE(lastTap, std::string::npos) << line << "\n" << log;
    }
    EXPECT_EQ(log.find("in the modal on top; the tap is skipped"), std::string::npos) << log;
    const std::size_t gate = log.find("Start-up gate open: AllPreServicesInitialized");
    ASSERT_NE(gate, std::string::npos) << log;
    EXPECT_GT(gate, lastTap) << "the SDKs start only after the consent step";
    EXPECT_NE(log.find("Start-up gate open: AllServicesInitialized"), std::string::npos);

    {
      const engine::SqliteSettingsStore stored(data / "settings.sqlite3");
      EXPECT_EQ(stored.getInt("Velmar.Gdpr.Consent.Analytics"), answer.analytics ? 1 : 2);
      EXPECT_EQ(stored.getInt("Velmar.Gdpr.Consent.Advertising"), 1);
      EXPECT_EQ(stored.getInt("Velmar.Gdpr.Consent.Age"), 1);
    }

    std::size_t analyticsLines = 0;
    for (const char* stream : {"firebase-analytics", "facebook", "adjust", "engine-analytics"}) {
      const auto lines = Lines(data / (std::string(stream) + ".jsonl"));
      EXPECT_FALSE(lines.empty()) << stream << ": the SDK started";
      for (const auto& line : lines) {
        if (!IsAnalyticsData(line)) continue;
        ++analyticsLines;
        if (!answer.analytics) ADD_FAILURE() << stream << ": " << line.dump();
      }
    }
    if (answer.analytics) {
      EXPECT_GT(analyticsLines, 0u) << "with consent the session is reported";
    }
  }
}

}  // namespace
