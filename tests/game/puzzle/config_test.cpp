// The puzzle's configuration: the shipped assets, the load-time checks and the level
// configuration's two remote keys.
#include "game/puzzle/config/puzzle_config.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "support/scoped_log_listener.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// Collects the engine's error lines while alive.
struct ErrorLog : test_support::LogLines {
  // Only the Error level is collected, so a test can compare the lines with an exact list and an
  // empty list means that no error was logged.
  ErrorLog() : LogLines(engine::LogLevel::Error) {}
};

// The tests run in the source tree: "assets" is the shipped folder.
template <class T>
std::shared_ptr<T> LoadShipped(const char* name) {
  // The engine lives only for this call, so what the caller holds afterwards is its own share of
  // the asset.
  engine::Engine engine;
  return engine.resources().load<T>(name);
}

// Each load stands for a non-null pointer. These are expectations rather than assertions, so one
// missing asset does not hide the result of the ones after it.
TEST(ShippedPuzzleConfig, EveryAssetLoads) {
  EXPECT_TRUE(LoadShipped<LevelConfigTemplate>(LevelConfigTemplate::AssetName));
  EXPECT_TRUE(LoadShipped<LightingConfigTemplate>(LightingConfigTemplate::AssetName));
  EXPECT_TRUE(LoadShipped<PhysicsConfigTemplate>(PhysicsConfigTemplate::AssetName));
  EXPECT_TRUE(LoadShipped<GameAudioSourceSettings>(GameAudioSourceSettings::AssetName));
  EXPECT_TRUE(LoadShipped<engine::RenderPipelineAsset>("Twinspot RenderPipelineAsset"));
}

// Every shipped level passes the load-time rules, and the curve rises.
TEST(ShippedPuzzleConfig, EveryLevelIsValidAndDifficultyRises) {
  auto config = LoadShipped<TwinspotConfigAsset>(TwinspotConfigAsset::AssetName);
  ASSERT_TRUE(config);
  // The pointer is used from here on, which is why the line above asserts instead of expecting.
  EXPECT_NO_THROW(config->Validate());
  const auto& levels = config->Levels();
  ASSERT_GE(levels.size(), 60u);
  ASSERT_GE(config->TutorialLevels(), 1);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    std::map<int, int> counts;
    // Tallies the level's ids by type, since the rule holds for each type and not just for the
    // total: {0, 0, 0, 1, 1, 2} has six ids, yet types 1 and 2 would fail.
    for (int id : levels[i].MainIds) ++counts[id];
    for (auto [id, n] : counts) EXPECT_EQ(n % 3, 0) << "level " << i << " type " << id;
    EXPECT_FALSE(levels[i].ContinueIds.empty()) << "level " << i;
    // Indices below TutorialLevels() are the tutorial. After it the number of triples must be
    // even, so that half of them is a whole number: 12 ids make 4 triples and half is 2, while 9
    // ids make 3 triples with no whole half.
    if (static_cast<int>(i) >= config->TutorialLevels()) {
      EXPECT_EQ(levels[i].MainIds.size() % 6, 0u) << "level " << i << ": half its triples win it";
    }
  }
  // The tutorial levels fit the 3 x 3 grid a layer at a time and use few types.
  for (int i = 0; i < config->TutorialLevels(); ++i) EXPECT_EQ(levels[i].MainIds.size() % 9, 0u) << i;
  // The set drops repeats, so its size is the number of different types: {0, 0, 0, 1, 1, 1} gives
  // 2.
  auto types = [](const LevelDataContainer& l) { return std::set<int>(l.MainIds.begin(), l.MainIds.end()).size(); };
  const auto& first = levels[config->TutorialLevels()];
  const auto& last = levels.back();
  EXPECT_GT(last.MainIds.size(), first.MainIds.size());
  EXPECT_GT(types(last), types(first));
  // Starts one past the first regular level, so a tutorial level is not compared with a regular
  // one. Neighbours may be equal in size; the strict rise is asked only of the first and last
  // regular levels above.
  for (std::size_t i = config->TutorialLevels() + 1; i < levels.size(); ++i)
    EXPECT_GE(levels[i].MainIds.size(), levels[i - 1].MainIds.size()) << "level " << i;
}

// Builds a new object on each call, so a case can spoil its copy without touching the next one.
// Several values sit right at the accepted edge: the refusal cases go just past them with two
// colours, 7 tiles or a spawn side of 0.9.
json ValidConfig() {
  return json{{"blockColors", {"#FF0000FF", "#00FF00FF", "#0000FFFF"}},
              {"tileCount", 8},
              {"spawnArea", {1.0, 1.0}},
              {"transitionDuration", 1.0},
              {"levels", json::array({json{{"mainIds", {0, 0, 0, 1, 1, 1}}, {"continueIds", {2, 2, 2}}}})}};
}

// Proves that the baseline itself is accepted. Without this, each refusal case could pass because
// of a fault in the baseline instead of the change it makes.
TEST(TwinspotConfigAsset, TheSmallestValidConfigLoads) {
  const auto config = ValidConfig().get<TwinspotConfigAsset>();
  EXPECT_EQ(config.TileCount(), 8);
  ASSERT_EQ(config.Levels().size(), 1u);
  EXPECT_EQ(config.Levels()[0].ContinueIds, (std::vector<std::int32_t>{2, 2, 2}));
}

// One way to break the valid configuration. The name becomes part of the test's name, so it must
// be unique and made of letters and digits.
struct BadConfigCase {
  const char* name;
  // Edits the valid configuration in place and should break one thing only, so that the refusal
  // can have no other cause.
  std::function<void(json&)> spoil;
  const char* field;  // the error must name it
};

class TwinspotConfigRefusal : public ::testing::TestWithParam<BadConfigCase> {};

// Spoils a fresh configuration, converts it and looks for the field in the message. The match is
// on a substring, so "levels[0].mainIds" would also be found in a message about
// "levels[0].mainIds[0]".
TEST_P(TwinspotConfigRefusal, NamesTheField) {
  json j = ValidConfig();
  GetParam().spoil(j);
  // A try block is used because the message is checked too. FAIL returns from the test without
  // throwing, and an exception of another type is not caught here, so the framework reports it as
  // a failure.
  try {
    j.get<TwinspotConfigAsset>();
    FAIL() << "accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().field), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TwinspotConfigRefusal,
    ::testing::Values(
        BadConfigCase{"TwoColours", [](json& j) { j["blockColors"].erase(2); }, "blockColors"},
        BadConfigCase{"NoColours", [](json& j) { j.erase("blockColors"); }, "blockColors"},
        BadConfigCase{"ColourNotAColour", [](json& j) { j["blockColors"][1] = "red"; }, "blockColors[1]"},
        BadConfigCase{"SevenTiles", [](json& j) { j["tileCount"] = 7; }, "tileCount"},
        BadConfigCase{"TilesAsText", [](json& j) { j["tileCount"] = "8"; }, "tileCount"},
        BadConfigCase{"SpawnAreaBelowOneInX",
                      [](json& j) {
                        // Only one side is too small here and only the other in the next case, so
                        // a check that looked at a single axis would fail one of the two.
                        j["spawnArea"] = {0.9, 4.0};
                      },
                      "spawnArea"},
        BadConfigCase{"SpawnAreaBelowOneInY",
                      [](json& j) {
                        j["spawnArea"] = {4.0, 0.0};
                      },
                      "spawnArea"},
        BadConfigCase{"SpawnAreaOneNumber", [](json& j) { j["spawnArea"] = {4.0}; }, "spawnArea"},
        BadConfigCase{"ShortTransition", [](json& j) { j["transitionDuration"] = 0.5; }, "transitionDuration"},
        BadConfigCase{"EmptyMainIds", [](json& j) { j["levels"][0]["mainIds"] = json::array(); }, "levels[0].mainIds"},
        BadConfigCase{"EmptyContinueIds", [](json& j) { j["levels"][0]["continueIds"] = json::array(); },
                      "levels[0].continueIds"},
        BadConfigCase{"TypeNotInTriples",
                      [](json& j) {
                        // Type 0 still has its three ids but type 1 has two, and 2 % 3 is not 0.
                        j["levels"][0]["mainIds"] = {0, 0, 0, 1, 1};
                      },
                      "levels[0].mainIds"},
        BadConfigCase{"ContinueTypeNotInTriples",
                      [](json& j) {
                        // Four ids of one type leave one over, so having at least three is not
                        // enough.
                        j["levels"][0]["continueIds"] = {2, 2, 2, 2};
                      },
                      "levels[0].continueIds"},
        BadConfigCase{"IdAsText", [](json& j) { j["levels"][0]["mainIds"][0] = "0"; }, "levels[0].mainIds[0]"},
        BadConfigCase{"UnknownBoost",
                      [](json& j) {
                        // The braces build an array holding one object, [{"type": "Magic"}], which
                        // is why the expected path carries the index 0.
                        j["boosts"] = {{{"type", "Magic"}}};
                      },
                      "boosts[0].type"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(PuzzleTemplates, ReadTheirFields) {
  const auto lighting =
      json{{"useDirectionalLight", true}, {"fogMode", "Linear"}, {"fogEnd", 80}}.get<LightingConfigTemplate>();
  EXPECT_TRUE(lighting.UseDirectionalLight());
  EXPECT_EQ(lighting.FogMode(), engine::FogMode::Linear);
  EXPECT_EQ(lighting.FogEnd(), 80.f);
  // The partial object above converts, so the fields left out are not what throws here; the
  // unknown mode is. The extra parentheses keep the macro from splitting its argument at commas.
  EXPECT_THROW((json{{"fogMode", "Thick"}}.get<LightingConfigTemplate>()), std::invalid_argument);
  const auto physics = json{{"gravity3D", {0, 0, 30}}}.get<PhysicsConfigTemplate>();
  EXPECT_EQ(physics.Gravity3D(), math::Vec3(0.f, 0.f, 30.f));
  // The same three numbers that gravity3D accepts are refused for gravity2D.
  EXPECT_THROW((json{{"gravity2D", {0, 0, 30}}}.get<PhysicsConfigTemplate>()), std::invalid_argument);
}

// A share of removed levels that leaves no level to replay is refused when it loads.
TEST(LevelConfigTemplate, RemovedLowerLevelsMustLeaveALevelToReplay) {
  struct Case {
    double share;
    bool accepted;
  };
  // The accepted range includes 0 and stops short of 1: 0.99 passes, while 1.0 and anything beyond
  // either end is refused.
  for (const Case& c :
       {Case{0.0, true}, Case{0.3, true}, Case{0.99, true}, Case{1.0, false}, Case{1.5, false}, Case{-0.1, false}}) {
    const json j{{"removedLowerLevels", c.share}};
    if (c.accepted) {
      EXPECT_FLOAT_EQ(j.get<LevelConfigTemplate>().RemovedLowerLevels(), static_cast<float>(c.share));
    } else {
      // ADD_FAILURE records the problem and lets the loop go on to the remaining shares, where
      // FAIL would leave the test at once.
      try {
        j.get<LevelConfigTemplate>();
        ADD_FAILURE() << c.share << " accepted";
      } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("removedLowerLevels"), std::string::npos) << e.what();
      }
    }
  }
}

// --- LevelConfigTemplate.Update ---------------------------------------------------------------

constexpr const char* kStartError =
    "ratePopupLevelStart could not be loaded from Firebase. Did you update RemoteConfig in the Firebase dashboard?";
constexpr const char* kIntervalError =
    "ratePopupLevelInterval could not be loaded from Firebase. Did you update RemoteConfig in the Firebase dashboard?";

// A remote object with the two values expected after the update: the remote number where it was
// usable, otherwise the 3 or 4 that the test sets beforehand.
struct RemoteCase {
  const char* name;
  json remote;
  int start;
  int interval;
  std::vector<std::string> errors;  // in order
};

class LevelConfigRemote : public ::testing::TestWithParam<RemoteCase> {};

TEST_P(LevelConfigRemote, ReadsEachKeyOnItsOwn) {
  const RemoteCase& c = GetParam();
  LevelConfigTemplate config;
  // The two presets differ from each other and from the remote numbers in the cases, so a kept
  // value, a taken value and swapped keys can all be told apart.
  config._ratePopupLevelStart = 3;
  config._ratePopupLevelInterval = 4;
  ErrorLog log;
  config.UpdateFrom(&c.remote);
  EXPECT_EQ(config.RatePopupLevelStart(), c.start);
  EXPECT_EQ(config.RatePopupLevelInterval(), c.interval);
  // Compares the whole list, so an extra line, a missing one or the interval's error coming before
  // the start's fails.
  EXPECT_EQ(log.lines, c.errors);
}

// The type of the JSON number matters, not just its value: 5.0 is stored as a floating-point
// number and is refused like the text "5", leaving 3 in place. In the last case 2^32 + 6 is
// 4294967302, whose low 32 bits are 6, so 6 is expected with no error.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelConfigRemote,
    ::testing::Values(
        RemoteCase{"NeitherKey", json::object(), 3, 4, {kStartError, kIntervalError}},
        RemoteCase{
            "WholeNumber", json{{"Level.RatePopupLevelStart", 5}, {"Level.RatePopupLevelInterval", 7}}, 5, 7, {}},
        RemoteCase{"Fraction",
                   json{{"Level.RatePopupLevelStart", 5.0}, {"Level.RatePopupLevelInterval", 7}},
                   3,
                   7,
                   {kStartError}},
        RemoteCase{
            "Text", json{{"Level.RatePopupLevelStart", "5"}, {"Level.RatePopupLevelInterval", 7}}, 3, 7, {kStartError}},
        RemoteCase{"OnlyInterval", json{{"Level.RatePopupLevelInterval", 9}}, 3, 9, {kStartError}},
        RemoteCase{
            "LowBitsOfAWideNumber",
            json{{"Level.RatePopupLevelStart", (std::int64_t{1} << 32) + 6}, {"Level.RatePopupLevelInterval", 1}},
            6,
            1,
            {}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Stands apart from the cases because they hold their JSON by value and cannot express a null
// pointer. The expected errors are the same as for an object with neither key.
TEST(LevelConfigRemote, NoRemoteValueKeepsBothAndLogsBoth) {
  LevelConfigTemplate config;
  config._ratePopupLevelStart = 3;
  ErrorLog log;
  config.UpdateFrom(nullptr);
  EXPECT_EQ(config.RatePopupLevelStart(), 3);
  EXPECT_EQ(log.lines, (std::vector<std::string>{kStartError, kIntervalError}));
}

}  // namespace
