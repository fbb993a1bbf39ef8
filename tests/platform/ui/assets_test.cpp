// Sprites and textures as named resources: registered in code or described by JSON assets.
#include "platform/ui/assets.h"

#include "platform/engine/resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class SpriteAssets : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs in parallel processes out of each other's files.
    root_ = fs::path(::testing::TempDir()) / ("ui_assets_" + std::to_string(::getpid()));
    // Creates the ui subfolder as well, because opening an output file does not create missing
    // directories.
    fs::create_directories(root_ / "ui");
    resources_.setAssetsRoot(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  // The temporary stream closes at the end of the statement, so the file is complete before a load
  // reads it.
  void write(const std::string& name, const std::string& json) { std::ofstream(root_ / (name + ".json")) << json; }

  fs::path root_;
  engine::Resources resources_;
};

TEST_F(SpriteAssets, LoadsDescribedSpritesAndTexturesByName) {
  write("ui/Logo", R"({"size": [256, 128], "pixelsPerUnit": 200, "border": [4, 5, 6, 7], "texture": "Atlas"})");
  write("ui/Photo", R"({"width": 640, "height": 480})");
  const auto logo = ui::loadSprite(resources_, "ui/Logo");
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->name, "ui/Logo");
  EXPECT_FLOAT_EQ(logo->size.x, 256.f);
  EXPECT_FLOAT_EQ(logo->pixelsPerUnit, 200.f);
  // The four border numbers fill x, y, z and w in order, so the last one ends up in w.
  EXPECT_FLOAT_EQ(logo->border.w, 7.f);
  EXPECT_EQ(logo->texture, "Atlas");
  EXPECT_FLOAT_EQ(logo->normalizedPivot().x, 0.5f);  // the centre unless given
  // The pivot is given in pixels and divided by the size: 25 / 100 = 0.25 and 200 / 200 = 1.
  write("ui/Finger", R"({"size": [100, 200], "pivot": [25, 200]})");
  const auto finger = ui::loadSprite(resources_, "ui/Finger");
  ASSERT_NE(finger, nullptr);
  EXPECT_FLOAT_EQ(finger->normalizedPivot().x, 0.25f);
  EXPECT_FLOAT_EQ(finger->normalizedPivot().y, 1.f);
  // Compares pointers: the second load must return the same object, not an equal copy.
  EXPECT_EQ(ui::loadSprite(resources_, "ui/Logo"), logo);  // loaded once
  const auto photo = ui::loadTexture(resources_, "ui/Photo");
  ASSERT_NE(photo, nullptr);
  EXPECT_EQ(photo->width, 640);
  EXPECT_EQ(photo->height, 480);
}

TEST_F(SpriteAssets, RegisteredSpritesComeFirst) {
  auto s = std::make_shared<ui::Sprite>();
  s->name = "Knob";
  s->size = {64.f, 64.f};
  // No JSON file is written for this name, so the sprite can only come from the registration.
  resources_.registerAsset<ui::Sprite>("Knob", s);
  EXPECT_EQ(ui::loadSprite(resources_, "Knob"), s);
}

TEST_F(SpriteAssets, MissingOrMalformedAssetsGiveNull) {
  // Each file breaks one rule: a size needs two numbers, none of them negative, the density must
  // be above zero, and texture sides must be whole numbers that fit the integer type. 99999999999
  // is far beyond 32 bits.
  write("BadSize", R"({"size": [10]})");
  write("Negative", R"({"size": [-1, 10]})");
  write("ZeroDensity", R"({"size": [1, 1], "pixelsPerUnit": 0})");
  write("BadTexture", R"({"width": 1.5, "height": 2})");
  write("HugeTexture", R"({"width": 99999999999, "height": 2})");
  EXPECT_EQ(ui::loadSprite(resources_, "Nothing"), nullptr);
  EXPECT_EQ(ui::loadSprite(resources_, "BadSize"), nullptr);
  EXPECT_EQ(ui::loadSprite(resources_, "Negative"), nullptr);
  EXPECT_EQ(ui::loadSprite(resources_, "ZeroDensity"), nullptr);
  EXPECT_EQ(ui::loadTexture(resources_, "BadTexture"), nullptr);
  EXPECT_EQ(ui::loadTexture(resources_, "HugeTexture"), nullptr);
  // A name that climbs out of the assets root gives null, just like a missing asset.
  EXPECT_EQ(ui::loadSprite(resources_, "../outside"), nullptr);
}

}  // namespace
