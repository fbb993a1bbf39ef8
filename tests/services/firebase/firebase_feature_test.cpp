// The analytics platform's start-up over the SDK sandboxes: remote values reaching each kind
// of configuration object, bad remote text, the pre-service gate and the order of the SDK
// calls.
#include "tests/services/firebase/firebase_feature_support.h"

namespace firebase_test {
namespace {

// --- remote values into the configuration objects ----------------------------------------------

struct RemoteCase {
  // Used as the suffix of the test's name, so it must be unique in the table and hold only
  // letters, digits or underscores.
  const char* name;
  const char* key;
  // Kept as JSON rather than text because the number's or string's kind is what decides whether
  // the setting takes it.
  json value;
  std::optional<std::string> expected;  // none: the setting keeps its value, with its error
  // The name that the error message uses for the setting, which differs from the remote key.
  const char* field;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const RemoteCase& c, std::ostream* os) { *os << c.name; }

class RemoteTableTest : public FirebaseFeatureTest, public ::testing::WithParamInterface<RemoteCase> {
 protected:
  // Turns settings of different types into text so that one table can compare them all. A new key
  // needs its own branch here, or the readings before and after would both be "(unknown key)" and
  // compare equal.
  std::string Setting(const std::string& key) const {
    if (key == "App.AdFreeSeconds") return std::to_string(appConfig->AdFreeSeconds());
    if (key == "App.GdprDeleteDataVersion") return appConfig->GdprDeleteDataVersion().value_or("(null)");
    if (key == "Level.RatePopupLevelStart") return std::to_string(levelConfig->RatePopupLevelStart());
    if (key == "Skin.ChestLevelInterval") return std::to_string(skinConfig->ChestLevelInterval());
    return "(unknown key)";
  }
};

TEST_P(RemoteTableTest, AFetchedValueReachesItsSettingOrKeepsIt) {
  const RemoteCase& c = GetParam();
  // Read before Start, since registering the configuration objects can already write remote values
  // into them.
  const std::string before = Setting(c.key);
  AllLogs logs;
  // The JSON is nested as text: a value of 30 becomes {"App.AdFreeSeconds":30}, which Source then
  // stores as the string of the "config" parameter.
  Start("{}", Source(json{{c.key, c.value}}.dump()));
  Run(kFetchFrames);
  // Without this stop, a fetch still under way would look the same as a value that was refused.
  ASSERT_FALSE(HoldsPreServices()) << "the fetch has ended";
  // For AppFraction no value is expected, so the check falls back to the 40 read before the start;
  // for AppInteger it is 30.
  EXPECT_EQ(Setting(c.key), c.expected.value_or(before));
  const std::string error =
      std::string(c.field) +
      " could not be loaded from Firebase. Did you update RemoteConfig in the Firebase dashboard?";
  // Checks both ways: a refused value must log the error, and an accepted one must not.
  EXPECT_EQ(logs.Has(error), !c.expected.has_value());
}

// 4294967341 is 2^32 + 45, so keeping the low 32 bits gives 45. 18446744073709551661 is 2^64 + 45
// and would also give 45 if it wrapped; it is parsed from text because no 64-bit literal can hold
// it. Null depends on the type: the text setting accepts it and reads as "(null)", while the
// number settings refuse it with an error.
INSTANTIATE_TEST_SUITE_P(
    Values, RemoteTableTest,
    ::testing::Values(
        RemoteCase{"AppInteger", "App.AdFreeSeconds", 30, "30", "adFreeSeconds"},
        RemoteCase{"AppFraction", "App.AdFreeSeconds", 2.5, std::nullopt, "adFreeSeconds"},
        RemoteCase{"AppText", "App.AdFreeSeconds", "30", std::nullopt, "adFreeSeconds"},
        RemoteCase{"AppLow32Bits", "App.AdFreeSeconds", 4294967341LL, "45", "adFreeSeconds"},
        RemoteCase{"AppNull", "App.AdFreeSeconds", nullptr, std::nullopt, "adFreeSeconds"},
        // Beyond 64 bits a whole number is no integer: it does not wrap into the setting.
        RemoteCase{"AppBeyond64Bits", "App.AdFreeSeconds", json::parse("18446744073709551661"), std::nullopt,
                   "adFreeSeconds"},
        RemoteCase{"TextSet", "App.GdprDeleteDataVersion", "v2", "v2", "gdprDeleteDataVersion"},
        RemoteCase{"TextNull", "App.GdprDeleteDataVersion", nullptr, "(null)", "gdprDeleteDataVersion"},
        RemoteCase{"TextNumber", "App.GdprDeleteDataVersion", 7, std::nullopt, "gdprDeleteDataVersion"},
        RemoteCase{"LevelInteger", "Level.RatePopupLevelStart", 9, "9", "ratePopupLevelStart"},
        RemoteCase{"LevelLow32Bits", "Level.RatePopupLevelStart", 4294967341LL, "45", "ratePopupLevelStart"},
        RemoteCase{"LevelNull", "Level.RatePopupLevelStart", nullptr, std::nullopt, "ratePopupLevelStart"},
        RemoteCase{"SkinInteger", "Skin.ChestLevelInterval", 12, "12", "chestLevelInterval"},
        RemoteCase{"SkinFraction", "Skin.ChestLevelInterval", 0.5, std::nullopt, "chestLevelInterval"},
        RemoteCase{"SkinLow32Bits", "Skin.ChestLevelInterval", 4294967341LL, "45", "chestLevelInterval"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// --- bad remote text ---------------------------------------------------------------------------

struct BadTextCase {
  const char* name;
  std::string text;
  // True for text that is rejected while parsing, false for valid JSON whose top level is not an
  // object.
  bool replacedWithNoMap;  // else RemoteConfig stays as it was
};

void PrintTo(const BadTextCase& c, std::ostream* os) { *os << c.name; }

class BadRemoteTextTest : public FirebaseFeatureTest, public ::testing::WithParamInterface<BadTextCase> {};

TEST_P(BadRemoteTextTest, NeitherStopsStartUpNorTakesAValue) {
  // A value held from an earlier run is in force first.
  const auto earlier = std::make_shared<const json>(json{{"App.AdFreeSeconds", 25}});
  // Set before Start so that registration applies 25 over the fixture's 40; the last value check
  // can then tell "kept" from "never applied".
  config().ReplaceRemoteConfig(earlier);
  AllLogs logs;
  Start("{}", Source(GetParam().text));
  Run(kFetchFrames);
  EXPECT_FALSE(HoldsPreServices()) << "the gate opens whatever the text";
  ASSERT_TRUE(config().hasRemoteConfig());
  if (GetParam().replacedWithNoMap) {
    // The component stays present with a null map inside, so hasRemoteConfig alone does not tell a
    // reader that there are values.
    EXPECT_EQ(config().remoteConfig().Value, nullptr);
  } else {
    // Compares the pointers, so the very same map must still be held, not an equal copy.
    EXPECT_EQ(config().remoteConfig().Value, earlier);
  }
  EXPECT_EQ(appConfig->AdFreeSeconds(), 25) << "the earlier value was read at registration and stays";
  // The fetch itself succeeded; bad content does not turn it into a failed one.
  EXPECT_TRUE(logs.Has("Firebase Remote Config initialized (Fetched: True)"));
}

// TooDeep is well-formed JSON refused for its nesting alone. TooLarge is well-formed too: its
// padding already has MaxTextBytes characters, so the whole text is over the limit, and it carries
// 30 so that a missed size check would show up as 30 instead of 25.
INSTANTIATE_TEST_SUITE_P(Texts, BadRemoteTextTest,
                         ::testing::Values(BadTextCase{"NotJson", "{\"App.AdFreeSeconds\": ", true},
                                           BadTextCase{"TooDeep", std::string(200, '[') + std::string(200, ']'), true},
                                           BadTextCase{"TooLarge",
                                                       "{\"App.AdFreeSeconds\": 30, \"pad\": \"" +
                                                           std::string(FirebaseRemoteConfigService::MaxTextBytes, 'x') +
                                                           "\"}",
                                                       true},
                                           BadTextCase{"Array", "[1, 2]", false}, BadTextCase{"Number", "42", false},
                                           BadTextCase{"Text", "\"x\"", false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Settings are accepted by number kind, so parsing must not blur it: 7.0 and 1e3 stay floats
// although their values are whole, and the lowest 64-bit integer comes through without loss.
TEST(RemoteConfigParse, NumbersKeepTheirKinds) {
  const RemoteConfigParse parsed =
      FirebaseRemoteConfigService::Parse(R"({"i": 7, "d": 7.0, "e": 1e3, "n": -9223372036854775808, "s": "t"})");
  // The values are dereferenced next, which needs the parse to have ended with an object.
  ASSERT_EQ(parsed.kind, RemoteConfigParse::Kind::Object);
  const json& v = *parsed.values;
  EXPECT_TRUE(v["i"].is_number_integer());
  EXPECT_TRUE(v["d"].is_number_float());
  EXPECT_TRUE(v["e"].is_number_float());
  EXPECT_EQ(v["n"].get<std::int64_t>(), INT64_MIN);
  EXPECT_TRUE(v["s"].is_string());
  // With 31 levels the text is parsed and then found to be an array, giving NotObject; the 200
  // levels of the TooDeep case are refused instead.
  EXPECT_EQ(FirebaseRemoteConfigService::Parse(std::string(31, '[') + std::string(31, ']')).kind,
            RemoteConfigParse::Kind::NotObject)
      << "nesting within the bound parses";
}

// --- the gate and the order of the SDK calls -------------------------------------------------------

struct GateCase {
  const char* name;
  std::string script;
  bool useRemoteConfig;
  bool withSource;
  std::vector<std::string> remoteCalls;  // Remote Config calls after the start's read
  const char* finalLog;
};

void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

class GateTest : public FirebaseFeatureTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(GateTest, TheGateIsHeldUntilFirebaseAnswersThenReleased) {
  const GateCase& c = GetParam();
  // Changed before Start, because the feature reads the flag during start-up.
  from_json(json{{"useRemoteConfig", c.useRemoteConfig}}, *appConfig);
  AllLogs logs;
  Start(c.script, c.withSource ? Source(R"({"App.AdFreeSeconds": 30})") : std::filesystem::path{});
  // No frame has run yet, so the gate must already be taken inside Initialize; otherwise the app
  // could pass it before the first frame.
  EXPECT_TRUE(HoldsPreServices()) << "held from Initialize";
  Run(kFetchFrames);
  EXPECT_FALSE(HoldsPreServices());
  std::vector<std::string> calls = Calls(sdk::streams::kFirebase);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "GetValueString") << "the value held from earlier runs is read before any check";
  // The early read is the same in each case, so it is checked once and removed, leaving the table
  // with the calls that differ.
  calls.erase(calls.begin());
  EXPECT_EQ(calls, c.remoteCalls);
  EXPECT_TRUE(logs.Has(c.finalLog)) << c.finalLog;
  EXPECT_TRUE(logs.Has("Initialize Firebase Remote Config"));
}

// Each case ends the chain at another point. Missing dependencies stop it after the check, the
// switched-off flag after DefaultInstance, and a failed fetch before activation. A refused
// activation still reads the value again. The gate must open in all of them, or start-up would
// hang on a network or platform problem.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, GateTest,
    ::testing::Values(GateCase{"Fetched",
                               "{}",
                               true,
                               true,
                               {"CheckAndFixDependenciesAsync", "DefaultInstance", "SetDefaultsAsync", "FetchAsync",
                                "ActivateAsync", "GetValueString"},
                               "Firebase Remote Config initialized (Fetched: True)"},
                      GateCase{"DependenciesMissing",
                               R"({"firebase": {"dependencies": {"status": "UnavailableMissingDependency"}}})",
                               true,
                               true,
                               {"CheckAndFixDependenciesAsync"},
                               "Could not initialize Firebase Remote Config due to failed Firebase initialization"},
                      GateCase{"RemoteConfigOff",
                               "{}",
                               false,
                               true,
                               {"CheckAndFixDependenciesAsync", "DefaultInstance"},
                               "Firebase Remote Config initialized (Fetched: False)"},
                      GateCase{"FetchFailed",
                               R"({"firebase": {"fetch": {"result": "failed", "error": "offline"}}})",
                               true,
                               true,
                               {"CheckAndFixDependenciesAsync", "DefaultInstance", "SetDefaultsAsync", "FetchAsync"},
                               "Could not fetch remote config: offline"},
                      GateCase{"ActivationRefused",
                               R"({"firebase": {"activate": {"result": false}}})",
                               true,
                               true,
                               {"CheckAndFixDependenciesAsync", "DefaultInstance", "SetDefaultsAsync", "FetchAsync",
                                "ActivateAsync", "GetValueString"},
                               "Fetched remote config: False"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(FirebaseFeatureTest, WithRemoteConfigOffNoObjectIsRegisteredButTheEarlierValueIsRead) {
  from_json(json{{"useRemoteConfig", false}}, *appConfig);
  // Make is used instead of Start because the held value has to be in the sandbox before
  // Initialize reads it.
  Make("{}", false, Source(R"({"App.AdFreeSeconds": 30})"));
  // Held from an earlier run: read at start, before the check.
  sandboxes->remoteConfig().SetDefaultsAsync({{"config", R"({"App.AdFreeSeconds": 31})"}}, nullptr);
  // Has to come before the feature is built and initialised, in the same order as the fixture's
  // Start.
  sandboxes->MakeCurrent();
  feature = std::make_shared<FirebaseFeature>(contexts(), engine);
  feature->Initialize();
  ASSERT_TRUE(config().hasRemoteConfig());
  // 31 is the held value; 30 would mean that the source had been fetched in spite of the flag.
  EXPECT_EQ((*config().remoteConfig().Value)["App.AdFreeSeconds"], 31);
  Run(kFetchFrames);
  EXPECT_EQ(config().GetGroup(ConfigMatcher::IRemoteConfig()).count(), 0);
  // The map holds 31, but with no object registered nothing copies it into the setting, which
  // keeps the fixture's 40.
  EXPECT_EQ(appConfig->AdFreeSeconds(), 40);
}

TEST_F(FirebaseFeatureTest, AConfigurationMadeLaterIsRegisteredAndUpdatedAtOnce) {
  Start("{}", Source(R"({"Level.RatePopupLevelStart": 9})"));
  Run(kFetchFrames);
  // Removing the old object first makes the next Replace an addition, as when a configuration is
  // created late.
  config().RemoveLevelConfig();
  auto later = std::make_shared<LevelConfigTemplate>();
  // Created after the first fetch so that it hears only the later object's registration.
  AllLogs logs;
  config().ReplaceLevelConfig(later);
  // No frame runs between the replacement and this check, so the update must happen inside
  // ReplaceLevelConfig.
  EXPECT_EQ(later->RatePopupLevelStart(), 9);
  EXPECT_TRUE(logs.Has("Found remote config: Entity_")) << "the registration is logged";
  for (const auto& line : logs.Lines()) {
    if (line.find("Found remote config") != std::string::npos) {
      EXPECT_EQ(line.find("9"), std::string::npos) << "no value is logged: " << line;
    }
  }
}

}  // namespace
}  // namespace firebase_test
