// The app configuration: loading the shipped assets and the remote refresh of AppConfigAsset.
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/config/app_config_asset.h"
#include "frame/config/config_systems.h"
#include "frame/config/service_config_asset.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "support/scoped_log_listener.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// Collects the engine's error lines while alive.
struct ErrorLog : test_support::LogLines {
  ErrorLog() : LogLines(engine::LogLevel::Error) {}
};

// Names as they appear in the error lines. The matching remote keys add "App." and a capital:
// adFreeSeconds is read from "App.AdFreeSeconds".
const char* const kRemoteFields[] = {"firstAdFreeSeconds",
                                     "adFreeSeconds",
                                     "adFreeSkips",
                                     "consentAlertShowPreConsent",
                                     "consentAlertShowOnAppStart",
                                     "consentAlertShowBeforeAd",
                                     "consentAlertShowAfterLevel",
                                     "consentAlertLevel",
                                     "consentAlertPopupType",
                                     "gdprDeleteDataUrl",
                                     "gdprDeleteDataKey",
                                     "gdprDeleteDataVersion",
                                     "ltvPredictionUrlPattern",
                                     "conversionValueTimeWindow",
                                     "useReachability"};

AppConfigAsset Shipped() {
  engine::Engine engine;  // the tests run in the source tree: "assets" is the shipped folder
  auto asset = engine.resources().load<AppConfigAsset>("App Config");
  // EXPECT rather than ASSERT, because ASSERT can be used only in functions returning void. The
  // fallback asset lets the caller carry on after a failed load.
  EXPECT_TRUE(asset);
  // Returned as a copy, so callers may change it freely and it does not depend on the local
  // engine.
  return asset ? *asset : AppConfigAsset{};
}

TEST(AppConfigAssetTest, TheShippedAssetHoldsADeploymentsValues) {
  const AppConfigAsset config = Shipped();
  EXPECT_EQ(config.TargetFrameRate(), 60);
  EXPECT_EQ(config.ReferenceResolution(), math::Vec2(1080.f, 1920.f));
  EXPECT_TRUE(config.UseRemoteConfig());
  ASSERT_TRUE(config.GdprDeleteDataUrl());
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // check.
  EXPECT_EQ(config.GdprDeleteDataUrl()->rfind("https://", 0), 0u);
  EXPECT_FALSE(config.GdprDeleteDataKey());  // the secret is not shipped
  ASSERT_TRUE(config.LtvPredictionUrlPattern());
  // The pattern must still hold its placeholder; it is not a finished address.
  EXPECT_NE(config.LtvPredictionUrlPattern()->find("${api_version}"), std::string::npos);
  // No region service ships (the device's country serves); a deployment that names one
  // names it over https.
  EXPECT_TRUE(config.RegionLookupUrl().empty() || config.RegionLookupUrl().rfind("https://", 0) == 0)
      << config.RegionLookupUrl();
  EXPECT_GT(config.ReachabilityOnlineInterval(), 0.f);
  EXPECT_GT(config.ReachabilityOfflineInterval(), 0.f);
}

// Loading is strict, unlike the remote refresh, which logs the bad key and goes on: text for a
// number, 1 for a boolean and a resolution with one number instead of two all throw.
TEST(AppConfigAssetTest, AKeyOfTheWrongTypeFailsTheLoad) {
  EXPECT_THROW(json({{"targetFrameRate", "sixty"}}).get<AppConfigAsset>(), std::exception);
  EXPECT_THROW(json({{"useRemoteConfig", 1}}).get<AppConfigAsset>(), std::exception);
  EXPECT_THROW(json({{"referenceResolution", {1080}}}).get<AppConfigAsset>(), std::exception);
}

// One remote configuration and its expected effect. Fields listed in neither vector are not
// checked for logging, so a case names just those it is about.
struct RemoteCase {
  const char* name;
  json remote;
  // Checks on the refreshed asset.
  std::function<void(const AppConfigAsset&)> check;
  std::vector<std::string> erroredFields;  // fields that must log their error
  std::vector<std::string> quietFields;    // fields that must not
};

class AppConfigRemoteTest : public ::testing::TestWithParam<RemoteCase> {};

// Starts from the shipped asset, applies the case's JSON, then checks values and log lines. A bad
// or missing key must not keep the others from being refreshed.
TEST_P(AppConfigRemoteTest, RefreshesEachKeyOnItsOwn) {
  const RemoteCase& c = GetParam();
  AppConfigAsset config = Shipped();
  const AppConfigAsset before = config;
  // Created after the asset is loaded, so that lines logged by the load cannot be mistaken for
  // refresh errors.
  ErrorLog errors;
  config.UpdateFrom(&c.remote);
  c.check(config);
  // Frame rate and resolution are not remote fields. This holds for all cases, but matters most in
  // UnlistedKeysAreIgnored, which sends values for both.
  EXPECT_EQ(config.TargetFrameRate(), before.TargetFrameRate());
  EXPECT_EQ(config.ReferenceResolution(), before.ReferenceResolution());
  for (const auto& field : c.erroredFields) EXPECT_TRUE(errors.Has(AppConfigAsset::RemoteError(field))) << field;
  for (const auto& field : c.quietFields) EXPECT_FALSE(errors.Has(AppConfigAsset::RemoteError(field))) << field;
}

// Builds the expected error list for a configuration that leaves most keys out. With two of the 15
// names excluded, as in OneKey, 13 remain.
std::vector<std::string> AllRemoteFieldsBut(const std::string& except, const std::string& alsoExcept = "") {
  std::vector<std::string> out;
  for (const char* f : kRemoteFields)
    if (f != except && f != alsoExcept) out.emplace_back(f);
  return out;
}

// The last argument turns each case's name into the test's name, so names must be unique and made
// of characters GoogleTest accepts, which rules out spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppConfigRemoteTest,
    ::testing::Values(
        RemoteCase{"OneKey",
                   json{{"App.AdFreeSeconds", 45}},
                   [](const AppConfigAsset& c) { EXPECT_EQ(c.AdFreeSeconds(), 45); },
                   AllRemoteFieldsBut("adFreeSeconds", "gdprDeleteDataKey"),
                   {"adFreeSeconds", "gdprDeleteDataKey"}},
        RemoteCase{"Fraction",
                   json{{"App.AdFreeSeconds", 45.5}},
                   [](const AppConfigAsset& c) { EXPECT_EQ(c.AdFreeSeconds(), 40); },  // shipped value
                   {"adFreeSeconds"},
                   {}},
        RemoteCase{"Text",
                   json{{"App.AdFreeSeconds", "45"}},
                   [](const AppConfigAsset& c) { EXPECT_EQ(c.AdFreeSeconds(), 40); },
                   {"adFreeSeconds"},
                   {}},
        RemoteCase{"LowBitsOfAWideInteger",
                   json{{"App.AdFreeSkips", (std::int64_t{1} << 32) + 45}, {"App.ConsentAlertLevel", -1}},
                   [](const AppConfigAsset& c) {
                     // 2^32 + 45 does not fit in 32 bits; its low 32 bits are 45, and that is
                     // stored without an error.
                     EXPECT_EQ(c.AdFreeSkips(), 45);
                     // A negative level is accepted here, while negative values of the pacing
                     // fields in the next case are refused.
                     EXPECT_EQ(c.ConsentAlertLevel(), -1);
                   },
                   {},
                   {"adFreeSkips", "consentAlertLevel"}},
        RemoteCase{"NegativePacingKeepsTheOldValue",
                   json{{"App.FirstAdFreeSeconds", -1},
                        {"App.AdFreeSeconds", -5},
                        {"App.AdFreeSkips", (std::int64_t{1} << 32) - 2}},
                   [](const AppConfigAsset& c) {
                     EXPECT_EQ(c.FirstAdFreeSeconds(), Shipped().FirstAdFreeSeconds());
                     EXPECT_EQ(c.AdFreeSeconds(), 40);
                     // The low 32 bits of 2^32 - 2 read as a signed number are -2. The sign
                     // therefore has to be checked after narrowing, as the wide value itself is
                     // positive.
                     EXPECT_EQ(c.AdFreeSkips(), Shipped().AdFreeSkips());
                   },
                   {"firstAdFreeSeconds", "adFreeSeconds", "adFreeSkips"},
                   {}},
        RemoteCase{"NullStoresNull",
                   json{{"App.GdprDeleteDataUrl", nullptr}, {"App.GdprDeleteDataVersion", nullptr}},
                   [](const AppConfigAsset& c) {
                     // An explicit null is a valid value that empties the optional field; it
                     // differs from a missing key, which logs and keeps the old value.
                     EXPECT_FALSE(c.GdprDeleteDataUrl());
                     EXPECT_FALSE(c.GdprDeleteDataVersion());
                   },
                   {},
                   {"gdprDeleteDataUrl", "gdprDeleteDataVersion"}},
        RemoteCase{"BooleansAndTexts",
                   json{{"App.UseReachability", false},
                        {"App.GdprDeleteDataKey", "k-123"},
                        {"App.ConsentAlertShowBeforeAd", 1}},
                   [](const AppConfigAsset& c) {
                     EXPECT_FALSE(c.UseReachability());
                     EXPECT_EQ(c.GdprDeleteDataKey(), std::optional<std::string>("k-123"));
                     EXPECT_FALSE(c.ConsentAlertShowBeforeAd());  // 1 is no boolean
                   },
                   {"consentAlertShowBeforeAd"},
                   {"useReachability", "gdprDeleteDataKey"}},
        RemoteCase{"UnlistedKeysAreIgnored",
                   json{{"App.TargetFrameRate", 10}, {"App.ReferenceResolution", 5}, {"App.UseRemoteConfig", false}},
                   [](const AppConfigAsset& c) { EXPECT_TRUE(c.UseRemoteConfig()); },
                   {},
                   {}},
        RemoteCase{"HttpsEndpointsAreTaken",
                   json{{"App.GdprDeleteDataUrl", "https://other.example/delete"},
                        {"App.LtvPredictionUrlPattern", "https://ltv.example/${api_version}"}},
                   [](const AppConfigAsset& c) {
                     EXPECT_EQ(c.GdprDeleteDataUrl(), std::optional<std::string>("https://other.example/delete"));
                     EXPECT_EQ(c.LtvPredictionUrlPattern(),
                               std::optional<std::string>("https://ltv.example/${api_version}"));
                   },
                   {},
                   {"gdprDeleteDataUrl", "ltvPredictionUrlPattern"}},
        RemoteCase{"OtherEndpointsKeepTheOldValue",
                   json{{"App.GdprDeleteDataUrl", "http://plain.example/delete"},
                        {"App.LtvPredictionUrlPattern", "file:///etc/passwd"}},
                   [](const AppConfigAsset& c) {
                     // An http or file address is refused and logged. The comparison uses a
                     // freshly loaded asset, since config has already been through the refresh.
                     EXPECT_EQ(c.GdprDeleteDataUrl(), Shipped().GdprDeleteDataUrl());
                     EXPECT_EQ(c.LtvPredictionUrlPattern(), Shipped().LtvPredictionUrlPattern());
                   },
                   {"gdprDeleteDataUrl", "ltvPredictionUrlPattern"},
                   {}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(AppConfigRemoteTest, WithoutARemoteValueEveryKeyLogsAndKeepsItsValue) {
  // Update takes its remote values from the shared contexts, so the test installs an empty set of
  // its own.
  Contexts::sharedInstance(std::make_unique<Contexts>());
  AppConfigAsset config = Shipped();
  ErrorLog errors;
  config.Update();  // no RemoteConfig in the shared contexts yet
  // Exactly one line for each remote field, gdprDeleteDataKey included, because there is no
  // configuration at all.
  EXPECT_EQ(errors.lines.size(), std::size(kRemoteFields));
  EXPECT_TRUE(
      errors.Has("adFreeSeconds could not be loaded from Firebase. Did you update RemoteConfig in the "
                 "Firebase dashboard?"));

  Contexts::sharedInstance().config().SetRemoteConfig(std::make_shared<const json>(json{{"App.AdFreeSeconds", 7}}));
  config.Update();
  // The same asset can be refreshed again: once a configuration is present, the value that failed
  // before is taken.
  EXPECT_EQ(config.AdFreeSeconds(), 7);
  // Drops the shared instance so this test's remote configuration cannot reach tests that run
  // later in the process.
  Contexts::sharedInstance(nullptr);
}

// Separates three situations for the secret: missing from a fetched configuration is quiet, a
// wrong type is logged, and having no configuration is logged. A blanket rule of never logging
// this key would hide the last two.
TEST(AppConfigRemoteTest, TheSecretKeyMayBeAbsentFromAFetchedConfigurationButNotWrong) {
  const std::string keyError = AppConfigAsset::RemoteError("gdprDeleteDataKey");
  AppConfigAsset config = Shipped();
  {
    // Each block has its own log, so an error from one step cannot satisfy or spoil the check in
    // another.
    ErrorLog errors;
    const json fetched{{"App.AdFreeSeconds", 7}};  // as the shipped defaults: no secret in them
    config.UpdateFrom(&fetched);
    EXPECT_FALSE(errors.Has(keyError));
    EXPECT_FALSE(config.GdprDeleteDataKey());
  }
  {
    ErrorLog errors;
    const json fetched{{"App.GdprDeleteDataKey", 12}};
    config.UpdateFrom(&fetched);
    EXPECT_TRUE(errors.Has(keyError)) << "a key of the wrong kind is still a failure";
  }
  {
    ErrorLog errors;
    // A null pointer stands for a configuration that was never fetched, as opposed to a fetched
    // one without the key.
    config.UpdateFrom(nullptr);
    EXPECT_TRUE(errors.Has(keyError)) << "no configuration at all is still a failure";
  }
}

TEST(ConfigSystemsTest, StartLoadsBothAssetsAndTakesTheKeyFromOutsideTheRepository) {
  engine::Engine engine;
  Contexts contexts;
  // The last argument lets the test's value replace one already set in the environment.
  setenv(InitAppConfigSystem::KeyVariable, "secret-from-env", 1);
  InitAppConfigSystem(contexts).Initialize();
  // Cleared right after Initialize so that later tests do not inherit it; the checks below read
  // the value already stored in the configuration.
  unsetenv(InitAppConfigSystem::KeyVariable);
  InitServiceConfigSystem(contexts).Initialize();
  ASSERT_TRUE(contexts.config().hasAppConfig());
  EXPECT_EQ(contexts.config().app()->GdprDeleteDataKey(), std::optional<std::string>("secret-from-env"));
  ASSERT_TRUE(contexts.config().hasServiceConfig());
  const IServiceConfig& service = *contexts.config().service();
  // The enumeration values prove that the asset's settings were converted, not merely that some
  // asset was loaded.
  EXPECT_EQ(service.BannerPosition(), BannerPosition::Bottom);
  EXPECT_EQ(service.AdjustLogLevel(), AdjustLogLevel::Warn);
  // Has to stop the test on a mismatch, because the next lines index both entries.
  ASSERT_EQ(service.XpromoEntries().size(), 2u);
  EXPECT_EQ(service.XpromoEntries()[0].GooglePlayAppId, "com.quarrybell.cubelore");
  EXPECT_EQ(service.XpromoEntries()[1].VideoClip, "Xpromo/Driftway");
}

// Writes a key file with a Windows line ending and a second line; the result must lose the
// carriage return as well as everything after the first line.
TEST(ConfigSystemsTest, TheKeyFileGivesItsFirstLine) {
  const std::string path = ::testing::TempDir() + "/delete-key.txt";
  FILE* f = std::fopen(path.c_str(), "w");
  std::fputs("file-secret\r\nsecond line\n", f);
  // Closing flushes the buffered text, so the file has to be closed before the key is read.
  std::fclose(f);
  setenv(InitAppConfigSystem::KeyFileVariable, path.c_str(), 1);
  EXPECT_EQ(InitAppConfigSystem::SecretDeleteDataKey(), "file-secret");
  unsetenv(InitAppConfigSystem::KeyFileVariable);
  // Without the file variable the result is an empty string, not an exception.
  EXPECT_EQ(InitAppConfigSystem::SecretDeleteDataKey(), "");
}

// Numbers from the asset are checked against the enumeration's range before use: position 2 and
// log level 0 throw, while level 7 is still valid and means Suppress.
TEST(ServiceConfigAssetTest, AnEnumerationOutOfRangeFailsTheLoad) {
  EXPECT_THROW(json({{"bannerPosition", 2}}).get<ServiceConfigAsset>(), std::exception);
  EXPECT_THROW(json({{"adjustLogLevel", 0}}).get<ServiceConfigAsset>(), std::exception);
  EXPECT_EQ(json({{"adjustLogLevel", 7}}).get<ServiceConfigAsset>().AdjustLogLevel(), AdjustLogLevel::Suppress);
}

}  // namespace
