// The JSON-lines recording: one file per SDK, parameters in the order sent with their
// types and repeated keys, one sequence shared by every stream, secrets never in the clear.
#include "sdk_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <sys/stat.h>

namespace {

using nlohmann::ordered_json;
using sdktest::SandboxFixture;

// A path that can't be opened gives an empty vector, just as an empty file does, so callers check
// the size before they index. A line that isn't valid JSON makes parse throw, which fails the
// test.
std::vector<ordered_json> ReadLines(const std::filesystem::path& path) {
  std::vector<ordered_json> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) lines.push_back(ordered_json::parse(line));
  return lines;
}

// [key, type, value] of each parameter of a line, as text.
std::vector<std::string> ParamsOf(const ordered_json& line) {
  std::vector<std::string> out;
  for (const auto& p : line["params"]) {
    // dump() keeps the quotes around text, so the number 4 ends as integer:4 and the string "3" as
    // text:"3". A value written with the wrong JSON type can't pass for the right one.
    out.push_back(p["key"].get<std::string>() + ":" + p["type"].get<std::string>() + ":" + p["value"].dump());
  }
  return out;
}

// SendMixedEvents needs Make to have run, since sandboxes is null before that. Its six calls give
// six lines: firebase gets numbers 1, 2 and 6, social 3, attribution 4 and engine analytics 5. The
// tests below count on them, so a call added or moved here changes what they must expect.
class RecordingTest : public SandboxFixture {
 protected:
  // One event on each of the four analytics SDKs, interleaved with consent calls.
  void SendMixedEvents() {
    const sdk::Sdks& s = sandboxes->sdks();
    s.firebaseAnalytics->SetAnalyticsCollectionEnabled(true);
    // The key level appears twice with different values, so a container that merged keys would
    // lose the 4 or the 5. The last value is the text False, not a boolean, and must come back as
    // text.
    s.firebaseAnalytics->LogEvent("level_end", {{"level", std::int64_t{4}},
                                                {"level_id", std::int64_t{4}},
                                                {"level", std::int64_t{5}},
                                                {"duration", 12.5},
                                                {"skipped", std::string("False")}});
    s.social->LogAppEvent("AdImpression", 0.0123f,
                          std::vector<sdk::SocialParameter>{{"ad_type", std::string("inters")},
                                                            {"revenue", 0.0123},
                                                            {"booster_balance", std::int32_t{2}},
                                                            {"granted", true}});
    s.attribution->TrackEvent([] {
      sdk::AttributionEvent e("tok-level");
      e.AddCallbackParameter("level", "3");
      e.AddCallbackParameter("reused", "False");
      return e;
    }());
    s.engineAnalytics->LevelStart(
        4, {{"shown_level", std::int64_t{5}}, {"reused", false}, {"level_index", std::int64_t{99}}});
    s.firebaseAnalytics->SetUserProperty("total_interstitials", "10");
  }
};

TEST_F(RecordingTest, EventsKeepTheirParametersInOrderWithTypesAndRepeatedKeys) {
  Make();
  SendMixedEvents();
  const auto fb = ReadLines(sdk::Recorder::FilePath(dataDir, sdk::streams::kFirebaseAnalytics));
  ASSERT_EQ(fb.size(), 3u);
  EXPECT_EQ(fb[0]["kind"], "consent");
  EXPECT_EQ(fb[1]["kind"], "event");
  EXPECT_EQ(fb[1]["name"], "level_end");
  EXPECT_THAT(ParamsOf(fb[1]), ::testing::ElementsAre("level:integer:4", "level_id:integer:4", "level:integer:5",
                                                      "duration:double:12.5", "skipped:text:\"False\""));
  EXPECT_EQ(fb[2]["kind"], "user_property");
  EXPECT_THAT(ParamsOf(fb[2]), ::testing::ElementsAre("value:text:\"10\""));

  const auto social = ReadLines(sdk::Recorder::FilePath(dataDir, sdk::streams::kSocial));
  ASSERT_EQ(social.size(), 1u);
  EXPECT_THAT(ParamsOf(social[0]), ::testing::ElementsAre("ad_type:text:\"inters\"", "revenue:double:0.0123",
                                                          "booster_balance:integer:2", "granted:boolean:true"));
  // 0.0123f widened to double is not equal to the double 0.0123, so an exact comparison would
  // fail. The gap is below 1e-9, well inside the tolerance.
  EXPECT_NEAR(social[0]["valueToSum"].get<double>(), 0.0123, 1e-7) << "the value to sum is a float";

  const auto adjust = ReadLines(sdk::Recorder::FilePath(dataDir, sdk::streams::kAttribution));
  ASSERT_EQ(adjust.size(), 1u);
  EXPECT_EQ(adjust[0]["name"], "tok-level");
  EXPECT_THAT(ParamsOf(adjust[0]), ::testing::ElementsAre("level:text:\"3\"", "reused:text:\"False\""));

  const auto engine = ReadLines(sdk::Recorder::FilePath(dataDir, sdk::streams::kEngineAnalytics));
  ASSERT_EQ(engine.size(), 1u);
  EXPECT_EQ(engine[0]["name"], "level_start");
  EXPECT_THAT(ParamsOf(engine[0]),
              ::testing::ElementsAre("level_index:integer:4", "shown_level:integer:5", "reused:boolean:false"))
      << "the standard event puts level_index first and drops an extra entry of that key";
}

TEST_F(RecordingTest, OneSequenceRunsThroughEveryFileInTheOrderOfTheCalls) {
  Make();
  SendMixedEvents();
  std::vector<std::pair<std::int64_t, std::string>> all;
  for (std::string_view stream : sdk::streams::kAll) {
    std::int64_t last = 0;
    for (const auto& line : ReadLines(sdk::Recorder::FilePath(dataDir, stream))) {
      const auto seq = line["seq"].get<std::int64_t>();
      EXPECT_GT(seq, last) << stream << ": numbers rise within a file";
      last = seq;
      all.emplace_back(seq, std::string(stream) + " " + line["name"].get<std::string>());
      EXPECT_EQ(line.begin().key(), "seq") << "the number leads each line";
    }
  }
  // Lines were gathered file by file. Sorting the pairs by number restores the order of the calls;
  // without it the firebase line numbered 6 would sit right after number 2.
  std::sort(all.begin(), all.end());
  std::vector<std::string> order;
  for (std::size_t i = 0; i < all.size(); ++i) {
    // The six lines must carry exactly 1 to 6. A gap or a number used in two files fails here, and
    // so would a line recorded while the sandboxes were being built.
    EXPECT_EQ(all[i].first, static_cast<std::int64_t>(i + 1)) << "one number per line, none skipped";
    order.push_back(all[i].second);
  }
  EXPECT_THAT(order, ::testing::ElementsAre("firebase-analytics SetAnalyticsCollectionEnabled",
                                            "firebase-analytics level_end", "facebook AdImpression", "adjust tok-level",
                                            "engine-analytics level_start", "firebase-analytics total_interstitials"));
}

TEST_F(RecordingTest, EachRunStartsItsFilesAfresh) {
  Make();
  SendMixedEvents();
  Make();
  EXPECT_TRUE(ReadLines(sdk::Recorder::FilePath(dataDir, sdk::streams::kFirebaseAnalytics)).empty());
  sandboxes->sdks().firebaseAnalytics->LogEvent("login", {});
  const auto lines = ReadLines(sdk::Recorder::FilePath(dataDir, sdk::streams::kFirebaseAnalytics));
  ASSERT_EQ(lines.size(), 1u);
  // Numbering restarts with the new set too; counting on from the earlier run would give 7.
  EXPECT_EQ(lines[0]["seq"], 1);
}

// New recordings are the user's only, whatever the umask; a file of an earlier run keeps its mode.
TEST_F(RecordingTest, NewFilesAreTheOwnersOnly) {
  const auto modeOf = [](const std::filesystem::path& p) {
    struct stat st {};
    // A failed stat gives 0, which matches neither expected mode, so a stream whose file Make
    // didn't create fails as well.
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0u;
  };
  const auto kept = sdk::Recorder::FilePath(dataDir, sdk::streams::kAttribution);
  // The temporary stream closes the file at the end of the statement. chmod then sets the mode
  // outright, whatever the umask left of it.
  std::ofstream(kept) << "";
  ::chmod(kept.c_str(), 0640);
  // Under this umask a file created with the usual 0666 would end as 0644, so a 0600 result shows
  // that the mode was asked for. The umask belongs to the whole process, so the old one is put
  // back right after Make.
  const mode_t old = ::umask(022);
  Make();
  ::umask(old);
  for (std::string_view stream : sdk::streams::kAll) {
    const auto path = sdk::Recorder::FilePath(dataDir, stream);
    EXPECT_EQ(modeOf(path), path == kept ? 0640u : 0600u) << path;
  }
}

TEST_F(RecordingTest, SecretsAreWrittenOnlyAsPresentOrAbsent) {
  Make();
  sdk::AttributionConfig config;
  config.appToken = "app-token-XYZ";
  config.environment = sdk::AttributionEnvironment::Production;
  config.SetAppSecret(1, 0x1234567, 0, 0x89abcdef, 42);
  sandboxes->sdks().attribution->Start(config);
  sandboxes->sdks().ads->SetSdkKey("");
  std::ifstream in(sdk::Recorder::FilePath(dataDir, sdk::streams::kAttribution));
  // Reads the raw text, so a secret in any field would be found, not just one among the
  // parameters. The extra parentheses around the first iterator stop the line from being parsed as
  // a function declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* clear : {"app-token-XYZ", "19088743", "2309737967"})
    EXPECT_EQ(text.find(clear), std::string::npos) << clear;
  const auto start = ReadLines(sdk::Recorder::FilePath(dataDir, sdk::streams::kAttribution)).at(0);
  std::map<std::string, std::string> secrets;
  for (const auto& p : start["params"]) {
    if (p["type"] == "secret") secrets[p["key"]] = p["value"];
  }
  // Whole maps are compared, so an unexpected secret fails as surely as a lost one. secretInfo2 is
  // absent because a 0 was passed in its place.
  EXPECT_EQ(secrets, (std::map<std::string, std::string>{{"appToken", "present"},
                                                         {"secretId", "present"},
                                                         {"secretInfo1", "present"},
                                                         {"secretInfo2", "absent"},
                                                         {"secretInfo3", "present"},
                                                         {"secretInfo4", "present"}}));
  const auto key = ReadLines(sdk::Recorder::FilePath(dataDir, sdk::streams::kAds)).at(0);
  EXPECT_EQ(key["params"][0]["value"], "absent");
}

TEST(RecorderTest, WithoutADirectoryLinesAreKeptInMemoryAndBounded) {
  sdk::Recorder recorder({}, 3);
  for (int i = 0; i < 5; ++i) recorder.Record("s", "event", "e" + std::to_string(i));
  const auto lines = recorder.Lines("s");
  ASSERT_EQ(lines.size(), 3u);
  // With room for three, e0 and e1 are dropped and e2 to e4 remain. The sequence still counts the
  // dropped lines, hence 5.
  EXPECT_EQ(lines.front()["name"], "e2");
  EXPECT_EQ(recorder.LastSequence(), 5);
}

}  // namespace
