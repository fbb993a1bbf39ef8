// The block icons as the shipped game uses them: the shipped configuration names one icon per
// type, and the pictures of every type the largest level has tell apart at the tray's size.
#include "game/puzzle/config/puzzle_config.h"
#include "game/puzzle/views/puzzle_templates.h"
#include "platform/engine/engine.h"
#include "platform/ui/graphic.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

// About the size, in pixels, of a block's icon in the tray on a 540 x 960 screen.
constexpr int kTray = 24;

// The picture shrunk to kTray x kTray by averaging, over a mid grey as a block body would be.
std::vector<math::Vec3> Thumbnail(const ui::Sprite& sprite) {
  const ui::Texture& t = *sprite.sourceTexture;
  std::vector<math::Vec3> sum(kTray * kTray, math::Vec3(0.f));
  std::vector<int> count(kTray * kTray, 0);
  for (int y = 0; y < t.height; ++y) {
    for (int x = 0; x < t.width; ++x) {
      const math::Color c = t.at(x, y);
      const std::size_t bin = static_cast<std::size_t>((y * kTray / t.height) * kTray + x * kTray / t.width);
      sum[bin] += math::Vec3(c.r, c.g, c.b) * c.a + math::Vec3(0.5f) * (1.f - c.a);
      ++count[bin];
    }
  }
  for (std::size_t i = 0; i < sum.size(); ++i) sum[i] /= static_cast<float>(count[i]);
  return sum;
}

float RmsDifference(const std::vector<math::Vec3>& a, const std::vector<math::Vec3>& b) {
  float total = 0.f;
  for (std::size_t i = 0; i < a.size(); ++i) total += glm::dot(a[i] - b[i], a[i] - b[i]) / 3.f;
  return std::sqrt(total / static_cast<float>(a.size()));
}

// Spread of the colours over the picture: a blank disc or a flat square has almost none.
float Detail(const std::vector<math::Vec3>& thumb) {
  math::Vec3 mean(0.f);
  for (const auto& c : thumb) mean += c;
  mean /= static_cast<float>(thumb.size());
  float spread = 0.f;
  for (const auto& c : thumb) spread += glm::dot(c - mean, c - mean) / 3.f;
  return std::sqrt(spread / static_cast<float>(thumb.size()));
}

TEST(PuzzleIcons, EveryTypeOfTheLargestLevelHasAPictureOfItsOwn) {
  engine::Engine engine;  // the tests run in the source tree: "assets" is the shipped folder
  PuzzleTemplates::Register(engine.resources());
  auto config = engine.resources().load<TwinspotConfigAsset>(TwinspotConfigAsset::AssetName);
  ASSERT_TRUE(config);
  int types = 0;
  for (const LevelDataContainer& level : config->Levels()) {
    for (const auto* ids : {&level.MainIds, &level.ContinueIds})
      for (int id : *ids) types = std::max(types, id + 1);
  }
  ASSERT_GE(types, 12) << "the shipped levels";
  const auto& names = config->BlockIcons();
  ASSERT_GE(static_cast<int>(names.size()), types) << "a type past the list would wrap onto another's icon";
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());

  std::vector<std::vector<math::Vec3>> thumbs;
  for (int t = 0; t < types; ++t) {
    SCOPED_TRACE(names[static_cast<std::size_t>(t)]);
    auto sprite = engine.resources().load<ui::Sprite>(names[static_cast<std::size_t>(t)]);
    ASSERT_TRUE(sprite && sprite->sourceTexture);
    thumbs.push_back(Thumbnail(*sprite));
    EXPECT_GT(Detail(thumbs.back()), 0.15f) << "a picture, not a blank";
  }
  auto same = engine.resources().load<ui::Sprite>(config->SameIcon());
  ASSERT_TRUE(same && same->sourceTexture);
  const auto sameThumb = Thumbnail(*same);
  for (std::size_t a = 0; a < thumbs.size(); ++a) {
    EXPECT_GT(RmsDifference(thumbs[a], sameThumb), 0.08f) << names[a] << " looks like the Same icon";
    for (std::size_t b = a + 1; b < thumbs.size(); ++b)
      EXPECT_GT(RmsDifference(thumbs[a], thumbs[b]), 0.08f) << names[a] << " looks like " << names[b];
  }
}

}  // namespace
