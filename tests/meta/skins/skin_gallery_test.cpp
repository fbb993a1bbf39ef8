// The shipped block skins drawn side by side by the GL renderer offscreen: every skin must
// show a silhouette of its own. The picture is left in the temp directory as
// twinspot-block-skins.png for a look by eye.
#include "../../platform/render/scene_support.h"
#include "meta/skins/skins_config.h"
#include "platform/render/gl_context.h"
#include "platform/render/gl_renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Draws the catalogue's block skins into one offscreen picture, five to a row, and compares them
// cell by cell. The test places a mesh and an icon per skin and captures the image, and Footprint
// reduces each cell to a mask of 1024 samples. Skin i, cell i and mask i belong together
// throughout. The camera must frame the grid exactly, because Footprint finds the cells by pixel
// arithmetic and knows nothing of the scene.
constexpr int kColumns = 5, kCell = 160;

// Which of a cell's 32 x 32 sample points show the block (not the background).
std::vector<bool> Footprint(const render::Image& image, int cell, const math::Color& background) {
  std::vector<bool> mask;
  // Cell 7 lies in column 2 of row 1, so its corner is pixel (320, 160).
  const int cx = (cell % kColumns) * kCell, cy = (cell / kColumns) * kCell;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // Multiplying before dividing gives steps of 5 pixels; the last sample, 31, lands on pixel
      // 155 and stays inside the cell.
      const int px = cx + x * kCell / 32, py = cy + y * kCell / 32;
      const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(py) * image.width + px) * 4];
      // Alpha is left out: only the red, green and blue differences are summed.
      const int d = std::abs(p[0] - static_cast<int>(background.r * 255)) +
                    std::abs(p[1] - static_cast<int>(background.g * 255)) +
                    std::abs(p[2] - static_cast<int>(background.b * 255));
      mask.push_back(d > 24);
    }
  }
  return mask;
}

TEST(BlockSkinGalleryTest, EveryShippedSkinHasASilhouetteOfItsOwn) {
  std::string error;
  // Declared before the renderer, so it is destroyed after it.
  std::unique_ptr<render::GlContext> context(
      render::GlContext::create(render::WindowOptions{"skins", 16, 16, true}, error));
  ASSERT_TRUE(context) << error;
  auto renderer = render::GlRenderer::create(error);
  ASSERT_TRUE(renderer) << error;
  rendertest::SceneFixture f;
  const char* dir = std::getenv("TWINSPOT_SOURCE_DIR");
  engine::Resources resources(std::filesystem::path(dir ? dir : ".") / "assets");
  auto catalogue = resources.load<TwinspotSkinsConfigAsset>(TwinspotSkinsConfigAsset::AssetName);
  ASSERT_TRUE(catalogue);
  const auto& skins = catalogue->BlockSkins();
  // Rounds up, so that 7 skins give 11 / 5 = 2 rows.
  const int rows = (static_cast<int>(skins.size()) + kColumns - 1) / kColumns;

  const math::Color background(0.93f, 0.95f, 1.f, 1.f);
  engine::RenderSettings::current().ambientLight = {0.45f, 0.45f, 0.5f, 1};
  auto& camera = f.AddCamera({0.f, 0.f, -20.f}, true);
  camera.setOrthographicSize(1.5f * rows / 2.f * 1.f);
  camera.setBackgroundColor(background);
  // Columns over rows equals width over height of the picture below, which keeps the cells square.
  camera.setAspect(static_cast<float>(kColumns) / static_cast<float>(rows));
  f.AddLight({40, -30, 0}).setColor({1, 0.97f, 0.9f, 1});
  auto lit = engine::Material::Lit({1, 1, 1, 1});
  const math::Color palette[] = {{0.95f, 0.35f, 0.3f, 1},
                                 {0.3f, 0.6f, 0.95f, 1},
                                 {0.35f, 0.8f, 0.4f, 1},
                                 {0.98f, 0.75f, 0.2f, 1},
                                 {0.65f, 0.45f, 0.9f, 1}};
  for (std::size_t i = 0; i < skins.size(); ++i) {
    const int col = static_cast<int>(i) % kColumns, row = static_cast<int>(i) / kColumns;
    // Centres the grid on the origin: columns run from x = -3 to 3, and two rows lie at y = 0.75
    // and -0.75. Row 0 is on top, as Footprint expects.
    const math::Vec3 at(-1.5f * (kColumns - 1) / 2.f + 1.5f * col, 1.5f * (rows - 1) / 2.f - 1.5f * row, 0.f);
    auto& body = f.AddMesh(skins[i]->Mesh, lit, at);
    body.sceneObject().setLocalEulerAngles({-18.f, 14.f, 0.f});
    engine::MaterialPropertyBlock block;
    // The material is shared by the bodies, so the colour goes into a block of its own for each.
    block.SetColor("_BaseColor", palette[i % 5]);
    body.SetPropertyBlock(block);
    auto& icon = f.AddSprite(skins[i]->Icon, {0.f, skins[i]->SpriteYPos, -0.52f}, &body.sceneObject());
    icon.sceneObject().setLocalScale(math::Vec3(skins[i]->SpriteSize * 1.2f));
  }
  const int width = kColumns * kCell, height = rows * kCell;
  renderer->render(f.scene(), width, height);
  render::Image image;
  ASSERT_TRUE(renderer->capture(image));
  render::writePng(std::filesystem::temp_directory_path() / "twinspot-block-skins.png", image);

  std::vector<std::vector<bool>> prints;
  for (std::size_t i = 0; i < skins.size(); ++i) {
    prints.push_back(Footprint(image, static_cast<int>(i), background));
    // A skin that failed to draw could still differ from the others, so coverage is checked
    // separately; 150 is about 15 percent of the 1024 samples.
    const auto covered = std::count(prints.back().begin(), prints.back().end(), true);
    EXPECT_GT(covered, 150) << skins[i]->Id << " is drawn";
  }
  for (std::size_t a = 0; a < prints.size(); ++a) {
    for (std::size_t b = a + 1; b < prints.size(); ++b) {
      int differing = 0;
      for (std::size_t k = 0; k < prints[a].size(); ++k) differing += prints[a][k] != prints[b][k];
      EXPECT_GE(differing, 12) << skins[a]->Id << " and " << skins[b]->Id << " look alike";
    }
  }
}

}  // namespace
