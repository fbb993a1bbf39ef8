// The puzzle's templates drawn offscreen: a board of blocks in the box and a triple on its
// way in the tray, compared with a reference picture made by this code and checked by eye.
#include "entity/game/contexts_extensions.h"
#include "game/puzzle/views/block_view.h"
#include "game/puzzle/views/box_view.h"
#include "game/puzzle/views/custom_camera_view.h"
#include "game/puzzle/views/tile_view.h"
#include "platform/render/gl_context.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderers.h"
#include "platform/render/textures.h"
#include "support/reference_image.h"
#include "views_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

std::filesystem::path SourceDir() {
  const char* dir = std::getenv("TWINSPOT_SOURCE_DIR");
  return dir ? dir : ".";
}

class BoardRenderTest : public ::testing::Test, public viewstest::ViewsFixture {
 protected:
  void SetUp() override {
    std::string error;
    context_ = render::GlContext::create(render::WindowOptions{"Twinspot test", 16, 16, true}, error);
    ASSERT_NE(context_, nullptr) << error;
    renderer_ = render::GlRenderer::create(error);
    ASSERT_NE(renderer_, nullptr) << error;
    render::registerBuiltinSprites(engine_.resources());
    engine::RenderSettings::Reset();
  }
  void TearDown() override {
    renderer_.reset();
    context_.reset();
    engine::RenderSettings::Reset();
  }

  BlockView& Block(int type, math::Vec3 at, math::Vec3 tilt) {
    GameEntity* entity = nullptr;
    BlockView& view = Make<BlockView>("BlockView", entity);
    entity->AddBlockTypeId(type);
    view.OnBlockTypeId(entity, type);
    view.sceneObject()->setPosition(at);
    view.sceneObject()->setLocalEulerAngles(tilt);
    return view;
  }

  void BuildBoard() {
    engine::RenderSettings& s = engine::RenderSettings::current();
    s.ambientLight = {0.55f, 0.58f, 0.66f, 1};
    auto& light = engine_.scene().create("Light");
    light.setLocalEulerAngles({35, -25, 0});
    light.addComponent<engine::Light>().setColor({1, 0.97f, 0.9f, 1});

    engine::Scene& scene = engine_.scene();
    (void)scene;
    Assets::Instantiate(false, "GroundView");
    GameEntity* boxEntity = nullptr;
    auto& box = Make<BoxView>("BoxView", boxEntity);
    contexts_.game().SetCurrentLevel(0);
    box.OnAnyLevelBounds(nullptr, Bounds{{-0.5f, -4.75f, 0}, {3.5f, 2.75f, 0}});
    for (int i = 0; i < 8; ++i) {
      GameEntity* slot = nullptr;
      auto& tile = Make<Twinspot::TileView>("TileView", slot);
      tile.OnPosition3(slot, {static_cast<float>(i - 4), -7.5f, 1.25f});
      if (i == 7) {
        slot->isBonusTile(true);
        tile.OnBonusTile(slot);
        tile.OnAnyBonusTileRemainingTime(slot, 150.f);
      }
    }
    GameEntity* cameraEntity = nullptr;
    auto& camera = Make<CustomCameraView>("Twinspot Camera", cameraEntity);
    camera.sceneObject()->setPosition({-0.5f, -2.6f, 0.f});
    camera.Camera->sceneObject().setLocalPosition({0, 0, -22.f});

    // Two layers of blocks resting on the floor, the upper one offset by half a block.
    unsigned seed = 7;
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return static_cast<float>((seed >> 16) & 0x7fff) / 32767.f;
    };
    // Each block draws its tilt, then its position's jitter: in that order, named, since the
    // order a call's arguments are evaluated in is the compiler's choice.
    int type = 0;
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 9; ++col) {
        const math::Vec3 tilt{next() * 10 - 5, next() * 10 - 5, next() * 40 - 20};
        const math::Vec3 at{-4.6f + col * 1.02f + next() * 0.1f, 3.6f - row * 1.15f, 1.5f};
        Block((type++ * 5) % 8, at, tilt);
      }
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 6; ++col) {
        const math::Vec3 tilt{next() * 30 - 15, next() * 30 - 15, next() * 60 - 30};
        const math::Vec3 at{-3.9f + col * 1.35f + next() * 0.3f, 2.9f - row * 1.5f, 0.5f};
        Block((type++ * 7) % 8, at, tilt);
      }
    // The tray: a pair and a single, landed at 0.8 scale.
    for (int i : {0, 1, 2}) {
      BlockView& view = Block(i < 2 ? 3 : 6, {static_cast<float>(i - 4), -7.5f, 1.25f}, {0, 0, 0});
      view.sceneObject()->setLocalScale(math::Vec3(0.8f));
    }
  }

  std::unique_ptr<render::GlContext> context_;
  std::unique_ptr<render::GlRenderer> renderer_;
};

TEST_F(BoardRenderTest, ABoardInTheBoxMatchesTheReferencePicture) {
  BuildBoard();
  renderer_->render(engine_.scene(), 360, 640);
  render::Image image;
  ASSERT_TRUE(renderer_->capture(image));
  test_support::ExpectMatchesReference(image, SourceDir() / "tests/game/puzzle/views/reference/board.png",
                                       "twinspot-board-actual.png");
}

}  // namespace
