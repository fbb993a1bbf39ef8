// The art tools' build-time settings: read from JSON as the other configuration assets are.
#include "frame/config/art_tools_config_asset.h"
#include "platform/engine/resources.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using nlohmann::json;

// Fills an ArtToolsConfigAsset from JSON by two routes: through engine::Resources, which reads a
// file below a temporary root, and straight through nlohmann's get, which needs no file. What was
// read comes back through accessors that share one name per setting: without an argument they
// read, with one they write. A missing key keeps its default, while a value of the wrong type or
// shape throws.
TEST(ArtToolsConfigTest, ReadsThePlatformsAndTheFingerSettingsFromAnAssetFile) {
  // mkdtemp overwrites the six X characters in place, so it needs a writable string, and root can
  // be taken from it only after the call.
  std::string pattern = (std::filesystem::temp_directory_path() / "twinspot-art-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path root = pattern;
  // The stream is a temporary: it is flushed and closed at the end of this statement, before load
  // reads the file. The file name is the asset name plus ".json".
  std::ofstream(root / "Art Tools Config.json") << R"({
    "platforms": [{"platform": 0, "resolutions": [[1080, 1920], [1080, 2400]]},
                  {"platform": 1, "resolutions": [[1242, 2688]]}],
    "fingerSize": 1.5, "fingerRotation": -20, "fingerDownSize": 0.8,
    "fingerClickSpeed": 4, "fingerSmoothTime": 0.12})";
  engine::Resources resources(root);
  auto asset = resources.load<ArtToolsConfigAsset>("Art Tools Config");
  // Runs before the assertions, because a failing ASSERT returns at once and would leave the
  // directory behind.
  std::filesystem::remove_all(root);

  ASSERT_TRUE(asset);
  ASSERT_EQ(asset->Platforms().size(), 2u);
  EXPECT_EQ(asset->Platforms()[0].Platform, ResolutionPlatform::Android);
  EXPECT_EQ(asset->Platforms()[0].Resolutions, (std::vector<std::pair<int, int>>{{1080, 1920}, {1080, 2400}}));
  EXPECT_EQ(asset->Platforms()[1].Platform, ResolutionPlatform::iOS);
  EXPECT_EQ(asset->Platforms()[1].Resolutions, (std::vector<std::pair<int, int>>{{1242, 2688}}));
  EXPECT_FLOAT_EQ(asset->FingerSize(), 1.5f);
  EXPECT_FLOAT_EQ(asset->FingerRotation(), -20.f);
  EXPECT_FLOAT_EQ(asset->FingerDownSize(), 0.8f);
  EXPECT_FLOAT_EQ(asset->FingerClickSpeed(), 4.f);
  EXPECT_FLOAT_EQ(asset->FingerSmoothTime(), 0.12f);
}

TEST(ArtToolsConfigTest, MissingKeysKeepTheDefaultsAndSettersChangeEachSetting) {
  auto asset = json::object().get<ArtToolsConfigAsset>();
  EXPECT_TRUE(asset.Platforms().empty());
  EXPECT_EQ(asset.FingerSize(), 0.f);

  asset.Platforms({PlatformResolutionsConfig{ResolutionPlatform::iOS, {{750, 1334}}}});
  asset.FingerSize(2.f);
  asset.FingerRotation(15.f);
  asset.FingerDownSize(1.f);
  asset.FingerClickSpeed(3.f);
  asset.FingerSmoothTime(0.5f);
  ASSERT_EQ(asset.Platforms().size(), 1u);
  EXPECT_EQ(asset.Platforms()[0].Resolutions[0], std::make_pair(750, 1334));
  EXPECT_EQ(asset.FingerSize(), 2.f);
  EXPECT_EQ(asset.FingerRotation(), 15.f);
  EXPECT_EQ(asset.FingerDownSize(), 1.f);
  EXPECT_EQ(asset.FingerClickSpeed(), 3.f);
  EXPECT_EQ(asset.FingerSmoothTime(), 0.5f);
}

// Seven texts hold an object with one bad value, the first is no object at all. The platform must
// be a number, and 2 is past the known ones; a resolution must be a pair of whole numbers, so
// [1080], 19.5 and a flat list are refused.
TEST(ArtToolsConfigTest, AWrongShapeFailsTheWholeLoad) {
  const char* const broken[] = {
      R"([])",
      R"({"platforms": {}})",
      R"({"platforms": [{"platform": 2}]})",
      R"({"platforms": [{"platform": "iOS"}]})",
      R"({"platforms": [{"resolutions": [[1080]]}]})",
      R"({"platforms": [{"resolutions": [[1080, 19.5]]}]})",
      R"({"platforms": [{"resolutions": [1080, 1920]}]})",
      R"({"fingerSize": "big"})",
  };
  for (const char* text : broken) {
    SCOPED_TRACE(text);
    // The texts are valid JSON, so the throw comes from the conversion and not from parse.
    EXPECT_ANY_THROW(json::parse(text).get<ArtToolsConfigAsset>());
  }
}

}  // namespace
