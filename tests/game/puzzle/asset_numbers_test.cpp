// Whole-number fields of the shipped JSON assets read from a damaged install: a number that
// no int holds (or a fraction far beyond one) is a refusal of the asset, logged with its
// field, never a conversion that overflows or keeps only the low bits. Each case is the shipped file with one field
// changed, loaded through the resources as a run loads it; the first is what the assets fuzz
// harness found.
#include "frame/config/app_config_asset.h"
#include "frame/config/service_config_asset.h"
#include "meta/skins/skin_config.h"
#include "meta/skins/skins_config.h"
#include "platform/engine/resources.h"
#include "platform/render/render_settings.h"
#include "support/scoped_log_listener.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using nlohmann::json;

struct NumberCase {
  const char* name;
  const char* asset;                                          // the shipped file, without ".json"
  std::function<void(json&)> damage;                          // one field changed
  std::function<bool(engine::Resources&, const char*)> load;  // whether the asset of the name loads
  const char* fault;                                          // the logged reason
};

template <class T>
bool Loads(engine::Resources& resources, const char* name) {
  return resources.load<T>(name) != nullptr;
}

class AssetNumbers : public ::testing::TestWithParam<NumberCase> {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("twinspot-asset-numbers-" + std::to_string(::getpid()) + "-" + GetParam().name);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // The shipped file as "Shipped" and with the case's damage as "Damaged".
  void WriteAssets() {
    std::ifstream in(std::string("assets/") + GetParam().asset + ".json");
    json j = json::parse(in);
    std::ofstream(root_ / "Shipped.json") << j.dump();
    GetParam().damage(j);
    std::ofstream(root_ / "Damaged.json") << j.dump();
  }

  std::filesystem::path root_;
};

TEST_P(AssetNumbers, AreRefusedWithTheirFieldNamed) {
  WriteAssets();
  engine::Resources resources(root_);
  ASSERT_TRUE(GetParam().load(resources, "Shipped"));
  test_support::LogLines errors(engine::LogLevel::Error);
  EXPECT_FALSE(GetParam().load(resources, "Damaged"));
  EXPECT_EQ(errors.Count(GetParam().fault), 1) << ::testing::PrintToString(errors.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Assets, AssetNumbers,
    ::testing::Values(
        NumberCase{"MsaaSamplesBeyondAnyInteger", "Twinspot RenderPipelineAsset",
                   [](json& j) { j["msaaSamples"] = json::parse("-92233720368547758095"); },
                   Loads<engine::RenderPipelineAsset>, "msaaSamples must be 1, 2, 4 or 8"},
        NumberCase{"AdjustLogLevelBeyondAnInt", "Service Config", [](json& j) { j["adjustLogLevel"] = 1e30; },
                   Loads<ServiceConfigAsset>, "adjustLogLevel is out of range"},
        NumberCase{"AppConfigCountBeyondAnInt", "App Config", [](json& j) { j["adFreeSkips"] = 4294967299LL; },
                   Loads<AppConfigAsset>, "adFreeSkips has the wrong type"},
        NumberCase{"SkinSettingBeyondAnInt", "Twinspot SkinConfig", [](json& j) { j["adReward"] = 4294967396LL; },
                   Loads<SkinConfigTemplate>, "adReward must be an integer"},
        NumberCase{"UnlockTypeBeyondAnInt", "Twinspot SkinsConfig",
                   [](json& j) { j["blockSkins"][0]["unlockType"] = 3e9; }, Loads<TwinspotSkinsConfigAsset>,
                   "has the unknown unlock type 3000000000.0"},
        NumberCase{"UnlockOrderBeyondAnInt", "Twinspot SkinsConfig",
                   [](json& j) { j["blockSkins"][0]["unlockOrder"] = 1e30; }, Loads<TwinspotSkinsConfigAsset>,
                   "has an unlock order that is no whole number"},
        NumberCase{"ThemeCostBeyondAnInt", "Twinspot SkinConfig",
                   [](json& j) {
                     j["specificThemeCost"] = json::array({100, 5e9});
                   },
                   Loads<SkinConfigTemplate>, "specificThemeCost must be a list of whole numbers"},
        NumberCase{"SelectionTypeBeyondAnInt", "Twinspot SkinConfig",
                   [](json& j) { j["selectionTemplates"][0]["type"] = -3e9; }, Loads<SkinConfigTemplate>,
                   "a selection template's type must be a whole number"}),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

// A whole number written as a fraction within range still reads as before.
TEST(AssetNumbersInRange, AFractionWithinRangeIsCutTowardZero) {
  const auto root = std::filesystem::temp_directory_path() / ("twinspot-asset-fraction-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  std::ofstream(root / "Pipeline.json") << R"({"msaaSamples": 2.0, "renderScale": 0.5})";
  engine::Resources resources(root);
  const auto pipeline = resources.load<engine::RenderPipelineAsset>("Pipeline");
  ASSERT_NE(pipeline, nullptr);
  EXPECT_EQ(pipeline->msaaSamples, 2);
  std::filesystem::remove_all(root);
}

}  // namespace
