// Board building: the tray's slots and bounds, the spawn layers, the triples a level needs,
// the next level onto the remaining board, the clean-up; the camera fit; the level sequence.
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "game/levels/level_flow_systems.h"
#include "game/levels/level_service.h"
#include "game/puzzle/config/puzzle_config.h"
#include "game/puzzle/puzzle_extensions.h"
#include "game/puzzle/systems/camera_fit_systems.h"
#include "game/puzzle/systems/level_provider.h"
#include "game/puzzle/systems/tray.h"
#include "game/puzzle/views/box_view.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/render/camera.h"
#include "platform/tween/tween.h"
#include "platform/ui/graphic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace {

using Twinspot::CustomLevelProvider;

// The types repeat in turn, so Ids(9) is 0, 1, 2 three times over. The number per type need not be
// a multiple of three: Ids(12) holds four of each.
std::vector<std::int32_t> Ids(int count, int types = 3) {
  std::vector<std::int32_t> ids;
  for (int i = 0; i < count; ++i) ids.push_back(i % types);
  return ids;
}

// A board without the frame loop: the tests call the provider directly and look at the entities it
// makes. No cleanup system runs, so an entity marked as destroyed stays until a test destroys it.
class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config_ = std::make_shared<TwinspotConfigAsset>();
    config_->_tileCount = 8;
    config_->_blockHeight = 1.f;
    // Whole blocks count: 3.9 by 4.2 holds 3 columns and 4 rows, which makes 12 blocks a layer.
    config_->_spawnArea = {3.9f, 4.2f};
    config_->_tutorialLevels = 2;
    // The main id counts of levels 0 to 3. With two tutorial levels, 9 and 12 are tutorial boards,
    // 36 and 30 normal ones.
    for (int main : {9, 12, 36, 30}) {
      LevelDataContainer level;
      level.MainIds = Ids(main);
      level.ContinueIds = Ids(18);
      config_->_levels.push_back(level);
    }
    contexts_.config().ReplaceTwinspotConfig(config_);
    engine_.random().initState(20);
  }
  // The default tween manager is shared between tests; a popup still waiting in it could open
  // during a later one.
  void TearDown() override { tween::defaultManager().clear(); }

  GameContext& game() { return contexts_.game(); }
  // Sorted by creation, so that index i is the i-th block spawned, whatever order the group has.
  std::vector<GameEntity*> Blocks() {
    auto blocks = game().GetGroup(GameMatcher::BlockTypeId()).GetEntities();
    std::sort(blocks.begin(), blocks.end(), [](auto* a, auto* b) { return a->creationIndex() < b->creationIndex(); });
    return blocks;
  }
  // The distinct heights from large z to small, which is first layer first, as layers grow towards
  // negative z. The set sorts ascending, hence the reverse iterators.
  std::vector<float> LayerHeights() {
    std::set<float> z;
    for (GameEntity* b : Blocks()) z.insert(b->blockPosition().Value.z);
    return {z.rbegin(), z.rend()};
  }

  engine::Engine engine_;
  Contexts contexts_;
  std::shared_ptr<TwinspotConfigAsset> config_;
  CustomLevelProvider provider_{contexts_};
};

TEST_F(BoardTest, TheTrayHasTenSlotsAndTheBoundsOfItsVisibleOnes) {
  provider_.CreateLevel(2);
  const auto slots = Twinspot::Tray::Slots(game().GetGroup(GameMatcher::Tile()));
  ASSERT_EQ(slots.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    // Slots stand one unit apart from x = -4 to 5. All ten exist; the first eight, the configured
    // count, have a view, and the last of those is the bonus slot.
    EXPECT_EQ(slots[i]->position3().Value, math::Vec3(i - 4.f, -7.5f, 1.25f)) << i;
    EXPECT_EQ(slots[i]->hasAsset(), i < 8) << i;
    EXPECT_EQ(slots[i]->isBonusTile(), i == 7) << i;
    EXPECT_TRUE(slots[i]->isCleanUpWithLevel());
  }
  const Bounds bounds = game().levelBounds().Value;
  // Only the visible slots count: x runs from -4 to 3, so the centre is -0.5 and the width 7. In y
  // the box reaches from -7.5 up to -2.
  EXPECT_EQ(bounds.center, math::Vec3(-0.5f, -4.75f, 0.f));
  EXPECT_EQ(bounds.extents * 2.f, math::Vec3(7.f, 5.5f, 0.f));
  EXPECT_EQ(game().GetGroup(GameMatcher::Asset()).count(), 2 + 8 + 36);  // box, ground, slots, blocks
}

TEST_F(BoardTest, ATutorialLevelOfNineIsOneGridLayerAndNeedsEveryTriple) {
  provider_.CreateLevel(0);
  const auto blocks = Blocks();
  ASSERT_EQ(blocks.size(), 9u);
  // Three columns two units apart around the bounds' centre, -0.5, filled row by row: block 5 is
  // in column 2 of row 1, at x = 1.5 and y = -2.5.
  const float xs[] = {-2.5f, -0.5f, 1.5f};
  const float ys[] = {-0.5f, -2.5f, -4.5f};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(blocks[i]->blockPosition().Value, math::Vec3(xs[i % 3], ys[i / 3], 1.24f)) << i;
    EXPECT_EQ(blocks[i]->blockTypeId().Value, config_->Levels()[0].MainIds[i]);
    EXPECT_EQ(blocks[i]->asset().Value, "BlockView");
  }
  EXPECT_EQ(game().requiredMatch().Value, 3);
  EXPECT_EQ(game().matchCount().Value, 0);
  EXPECT_TRUE(game().isInputAllowed());
}

TEST_F(BoardTest, ATutorialLevelReplayedAfterTheTutorialDropsItsBlocksToFall) {
  // On the grid, nine blocks would hang in the air over the first nine once they are dynamic.
  game().isTutorialComplete(true);
  provider_.CreateLevel(1);
  const auto blocks = Blocks();
  ASSERT_EQ(blocks.size(), 12u);
  for (GameEntity* b : blocks) {
    const math::Vec3 p = b->blockPosition().Value;
    EXPECT_LE(p.z, -1.f);  // the random layers, over the box's floor
    // Half of the 3 columns that fit the spawn area. The grid's outer columns, at -2.5 and 1.5,
    // lie 2 from the centre and would fail here.
    EXPECT_LE(std::abs(p.x - game().levelBounds().Value.center.x), 1.5f);
    EXPECT_LE(std::abs(p.y), 2.f);
  }
  EXPECT_EQ(game().requiredMatch().Value, 4);  // still the tutorial's rule: every triple
}

TEST_F(BoardTest, ATutorialLevelOfTwelvePutsThreeOnASecondLayer) {
  for (float blockHeight : {1.f, 2.f}) {
    config_->_blockHeight = blockHeight;
    provider_.CreateLevel(1);
    const auto blocks = Blocks();
    ASSERT_EQ(blocks.size(), 12u);
    // The second layer lies one block height above the first: 1.24 - 1 = 0.24 stays on the grid,
    // while 1.24 - 2 = -0.76 is below zero and sends the blocks to random places.
    const float z = 1.24f - blockHeight;
    for (int i = 9; i < 12; ++i) {
      EXPECT_FLOAT_EQ(blocks[i]->blockPosition().Value.z, z);
      const bool grid = z > 0.f;
      // The grid's first row, or a random place in the spawn rectangle.
      if (grid) {
        EXPECT_FLOAT_EQ(blocks[i]->blockPosition().Value.y, -0.5f);
      }
      if (!grid) {
        EXPECT_LE(std::abs(blocks[i]->blockPosition().Value.y), 1.5f);
      }
    }
    EXPECT_EQ(game().requiredMatch().Value, 4);
    // CleanUp marks the entities and the loop below destroys them; if they stayed, the second
    // round would find 24 blocks instead of 12.
    provider_.CleanUp();
    for (GameEntity* e : game().GetGroup(GameMatcher::CleanUpWithLevel()).GetEntities()) {
      EXPECT_TRUE(e->isDestroyed());
      e->Destroy();
    }
  }
}

TEST_F(BoardTest, ANormalLevelSpawnsRandomLayersOfTheWholeSpawnArea) {
  provider_.CreateLevel(2);
  const auto blocks = Blocks();
  ASSERT_EQ(blocks.size(), 36u);
  EXPECT_EQ(LayerHeights(), (std::vector<float>{-1.f, -2.f, -3.f}));  // 3 x 4 = 12 per layer
  for (GameEntity* b : blocks) {
    const math::Vec3 p = b->blockPosition().Value;
    EXPECT_LE(std::abs(p.x - -0.5f), 1.5f);
    EXPECT_LE(std::abs(p.y), 2.f);
  }
  // A sixth of the 36 ids, which is half of the 12 triples; the tutorial boards ask for all of
  // theirs.
  EXPECT_EQ(game().requiredMatch().Value, 6);
}

TEST_F(BoardTest, TheSeededEngineRandomGivesTheSameLayoutAgain) {
  provider_.CreateLevel(2);
  std::vector<math::Vec3> first;
  for (GameEntity* b : Blocks()) first.push_back(b->blockPosition().Value);
  for (GameEntity* b : Blocks()) b->Destroy();
  engine_.random().initState(20);
  // The same width, height and first layer that CreateLevel(2) uses. The layouts agree only if
  // building the level draws nothing from the random generator ahead of its blocks, so a new draw
  // placed there would break this test.
  provider_.SpawnObjects(config_->Levels()[2].MainIds, 0, 3.f, 4.f, -1.f);
  std::vector<math::Vec3> second;
  for (GameEntity* b : Blocks()) second.push_back(b->blockPosition().Value);
  EXPECT_EQ(first, second);
}

TEST_F(BoardTest, TheNextLevelAddsItsContinueIdsAndNeedsASixthOfItsMainIds) {
  provider_.CreateLevel(2);
  const Bounds bounds = game().levelBounds().Value;
  game().ReplaceMatchCount(4);
  provider_.CreateNextLevel(3);
  EXPECT_EQ(Blocks().size(), 36u + 18u);
  // Level 3 has 30 main ids, and 30 / 6 = 5. They set the goal although the 18 continue ids are
  // what lands on the board.
  EXPECT_EQ(game().requiredMatch().Value, 5);
  EXPECT_EQ(game().matchCount().Value, 0);
  EXPECT_FALSE(game().isInputAllowed());
  EXPECT_EQ(game().levelBounds().Value, bounds);
  EXPECT_EQ(game().GetGroup(GameMatcher::Tile()).count(), 10);
}

// A retry builds the same level again: its bar once kept the last try's share of triples.
TEST_F(BoardTest, EveryLevelStartsWithAnEmptyProgressBar) {
  game().ReplaceLevelProgress(0.75f);
  provider_.CreateLevel(2);
  EXPECT_FLOAT_EQ(game().levelProgress().Value, 0.f) << "a level built afresh";
  game().ReplaceLevelProgress(0.5f);
  provider_.CreateNextLevel(3);
  EXPECT_FLOAT_EQ(game().levelProgress().Value, 0.f) << "a level added onto the board";
}

TEST_F(BoardTest, SpawningEndsWhenTheIdsRunOutOrNoBlockFitsALayer) {
  EXPECT_EQ(provider_.SpawnObjects({}, 0, 3.f, 3.f, -1.f), 0);
  // A layer 0 wide, or 0.5 high in the next call, has no room for a whole block. Spawning must
  // give up there, as further layers would use up no ids.
  EXPECT_EQ(provider_.SpawnObjects(Ids(6), 0, 0.f, 3.f, -1.f), 0);
  EXPECT_EQ(provider_.SpawnObjects(Ids(6), 0, 3.f, 0.5f, -1.f), 0);
  EXPECT_EQ(provider_.SpawnObjects(Ids(7), 0, 1.f, 1.f, -1.f), 7);  // seven layers of one
}

TEST_F(BoardTest, TheSameBoostStateIsResetWithEveryLevel) {
  game().ReplaceCurrentBlocks(std::make_shared<std::vector<std::int32_t>>());
  game().ReplaceBlockSameBoostTimeRemaining(3.f);
  game().isStartSameBoost(true);
  game().isBlockSameBoost(true);
  provider_.CreateLevel(0);
  EXPECT_FALSE(game().hasCurrentBlocks());
  EXPECT_FALSE(game().hasBlockSameBoostTimeRemaining());
  EXPECT_FALSE(game().isStartSameBoost());
  EXPECT_FALSE(game().isBlockSameBoost());
}

TEST_F(BoardTest, ARestartCancelsAPendingPopup) {
  game().ReplaceLevelCompletePopupDelay(1.f);
  provider_.OnLevelComplete(0);
  provider_.OnLevelStart(0);
  // Five seconds go well past the popup's delay of one. The second half repeats this without a
  // restart and gets the popup, which shows that the restart is what stopped it.
  tween::defaultManager().update(5.f, 5.f);
  EXPECT_EQ(game().GetGroup(GameMatcher::ModalCategory()).count(), 0);
  provider_.OnLevelComplete(0);
  tween::defaultManager().update(5.f, 5.f);
  EXPECT_EQ(game().GetGroup(GameMatcher::ModalCategory()).count(), 1);
}

TEST_F(BoardTest, LockedProgressSkinsChooseTheSkinPopup) {
  GameEntity* skin = game().CreateEntity();
  skin->AddSkinUnlockType(SkinUnlockType::Progress);
  provider_.OnLevelComplete(0);
  tween::defaultManager().update(5.f, 5.f);
  auto popups = game().GetGroup(GameMatcher::ModalCategory()).GetEntities();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0]->asset().Value, "Twinspot LevelCompleteSkinPopup");
  skin->isSkinUnlocked(true);
  // The loss opens no popup of its own: the two counted below are the earlier one and the one from
  // the second win.
  provider_.OnLevelFailed(0);
  provider_.OnLevelComplete(0);
  tween::defaultManager().update(5.f, 5.f);
  popups = game().GetGroup(GameMatcher::ModalCategory()).GetEntities();
  ASSERT_EQ(popups.size(), 2u);
  EXPECT_EQ(popups[1]->asset().Value, "Twinspot LevelCompletePopup");
}

// --- Camera fit -------------------------------------------------------------------------------

// The view height (-1 bottom edge .. 1 top edge) and width of a world point, by the camera's
// own matrices.
math::Vec2 ViewPoint(const engine::Camera& camera, math::Vec3 world) {
  // The division by w brings clip coordinates into the view's range of -1 to 1.
  const glm::vec4 clip = camera.projectionMatrix() * camera.viewMatrix() * glm::vec4(world, 1.f);
  return {clip.x / clip.w, clip.y / clip.w};
}

TEST(CameraFit, PerspectiveKeepsTheBoxBetweenTheHudBandsOnEveryScreenShape) {
  const Bounds bounds{{-0.5f, -4.75f, 0.f}, {3.5f, 2.75f, 0.f}};  // the tray of 8 slots
  struct Case {
    const char* screen;
    float aspect;
    Twinspot::ScreenBand band;
  };
  for (const Case& c : {Case{"tall phone", 1080.f / 1920.f, {0.13f, 0.88f}},
                        Case{"long phone, unsafe strips", 1080.f / 2400.f, {0.15f, 0.85f}},
                        Case{"tablet", 1536.f / 2048.f, {0.18f, 0.83f}}}) {
    SCOPED_TRACE(c.screen);
    engine::Engine engine;
    engine::SceneObject& rig = engine.scene().create("Rig");
    engine::SceneObject& object = engine.scene().create("Camera", &rig);
    object.setLocalPosition({0.f, 0.f, -16.f});
    auto& camera = object.addComponent<engine::Camera>();
    camera.setFieldOfView(50.f);
    camera.setAspect(c.aspect);
    Twinspot::UpdatePerspectiveCameraToBoundsSystem::Fit(camera, bounds, c.band);
    // The band is given in fractions of the screen height from the bottom: 0.88 becomes 0.76 and
    // 0.13 becomes -0.74 in view coordinates.
    const float upper = c.band.top * 2.f - 1.f, lower = c.band.bottom * 2.f - 1.f;
    const float rim = BoxView::kWallTopZ;
    // The top wall's upper face at the rim stays under the top band, the boost buttons over
    // the bottom band, the walls' outer faces inside the width; one of them touches its limit.
    const float top = ViewPoint(camera, {-0.5f, BoxView::kRimTopY, rim}).y;
    const float bottom = ViewPoint(camera, {-0.5f, BoxView::kBoardBottomY, BoxView::kBoardBottomZ}).y;
    // The bounds end at x = -4 and 3; the gap and one unit more lead to the outer face of the
    // wall.
    const float left = ViewPoint(camera, {-4.f - BoxView::kWallGap - 1.f, 0.f, rim}).x;
    const float right = ViewPoint(camera, {3.f + BoxView::kWallGap + 1.f, 0.f, rim}).x;
    EXPECT_LE(top, upper + 1e-4f);
    EXPECT_GE(bottom, lower - 1e-4f);
    EXPECT_GE(left, -1.f - 1e-4f);
    EXPECT_LE(right, 1.f + 1e-4f);
    // The board is centred on the screen although its bounds are centred on x = -0.5.
    EXPECT_NEAR(left, -right, 1e-4f);
    // The limits above would also hold for a camera far away, so the board must fill either the
    // width or the height of the band to within 0.05.
    const bool tight = std::abs(right - 1.f) < 0.05f || std::abs((top - bottom) - (upper - lower)) < 0.05f;
    EXPECT_TRUE(tight) << "the board could be drawn larger";
    // The tray's slots show whole below the wall between the board and the tray.
    EXPECT_LT(ViewPoint(camera, {-4.f, -7.5f + 0.47f, 1.81f}).y,
              ViewPoint(camera, {-4.f, BoxView::kBoxBottomY - 0.3f, BoxView::kBottomRimZ}).y);
  }
}

TEST(CameraFit, OrthographicSizeCoversBothAxes) {
  engine::Engine engine;
  auto& camera = engine.scene().create("Camera").addComponent<engine::Camera>();
  camera.setOrthographic(true);
  camera.setAspect(0.5f);
  Twinspot::UpdateOrthographicCameraToBoundsSystem::Fit(camera, Bounds{{0.f, 0.f, 0.f}, {3.5f, 2.75f, 0.f}});
  // The size is half the view height. At aspect 0.5 the half width needs 3.5 / 0.5 = 7, more than
  // the 2.75 of the height; at aspect 2 it needs just 1.75, so the height decides.
  EXPECT_FLOAT_EQ(camera.orthographicSize(), 7.f);
  camera.setAspect(2.f);
  Twinspot::UpdateOrthographicCameraToBoundsSystem::Fit(camera, Bounds{{0.f, 0.f, 0.f}, {3.5f, 2.75f, 0.f}});
  EXPECT_FLOAT_EQ(camera.orthographicSize(), 2.75f);
}

// --- Level sequence ---------------------------------------------------------------------------

TEST(LevelSequence, CyclesReplayAShuffledUpperRangeByChunk) {
  // The arguments are the cycle, the first level, the number of levels and the number of groups:
  // here 7 levels from 3 on, in one group.
  const auto order = LevelIndexConverter::GenerateShuffledLevelOrder(1, 3, 7, 1);
  EXPECT_EQ(std::set<int>(order.begin(), order.end()), (std::set<int>{3, 4, 5, 6, 7, 8, 9}));
  // The order has to be repeatable: the same cycle gives it again, and the next cycle gives
  // another.
  EXPECT_EQ(order, LevelIndexConverter::GenerateShuffledLevelOrder(1, 3, 7, 1));
  EXPECT_NE(order, LevelIndexConverter::GenerateShuffledLevelOrder(2, 3, 7, 1));
  EXPECT_EQ(LevelIndexConverter::GenerateShuffledLevelOrder(4, 3, 7, 0), (std::vector<int>{3, 4, 5, 6, 7, 8, 9}));
  const auto chunks = LevelIndexConverter::GenerateShuffledLevelOrder(5, 0, 10, 3);  // chunks 3, 3, 3, 1
  // Ten levels in three groups give chunks of 10 / 3 = 3 with one level left over. Levels change
  // places within their chunk, so position and level divided by 3 agree, and the level left over,
  // 9, keeps its place.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(chunks[i] / 3, i / 3) << i;
  EXPECT_EQ(chunks[9], 9);
}

// --- Small helpers ----------------------------------------------------------------------------

TEST(PuzzleExtensions, RoundToIntTakesHalvesToEven) {
  using Cubelore::Vector3Extensions::RoundToInt;
  EXPECT_EQ(RoundToInt({1.75f, 0.5f, 2.5f}), glm::ivec3(2, 0, 2));     // 2.5 -> 2
  EXPECT_EQ(RoundToInt({2.25f, -0.25f, 3.5f}), glm::ivec3(4, -2, 4));  // 3.5 -> 4, -1.5 -> -2
  EXPECT_EQ(RoundToInt({0.5f, 0.75f, -0.5f}), glm::ivec3(0, 0, 0));    // 0.5 -> 0, -0.5 -> 0
  EXPECT_EQ(RoundToInt({1.1f, 0.9f, 0.6f}), glm::ivec3(1, 1, 1));
  EXPECT_EQ(LevelImportTags::GetLevelName(12), "Twinspot GeneratedLevel_12");
}

TEST(PuzzleExtensions, ImageListsTakeOneFillAmountAndOneSprite) {
  engine::Scene scene;
  std::vector<ui::Image*> images;
  for (const char* name : {"Left", "Middle", "Right"}) images.push_back(&scene.create(name).addComponent<ui::Image>());
  // Put in second place, so that the helpers have to get past it to reach the last two; front and
  // back are still real images.
  images.insert(images.begin() + 1, nullptr);  // an empty entry is skipped
  auto star = std::make_shared<ui::Sprite>();

  Twinspot::ImageArrayExtensions::SetFillAmount(images, 0.25f);
  Twinspot::ImageArrayExtensions::SetSprite(images, star);
  for (ui::Image* image : images) {
    if (!image) continue;
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.25f);
    EXPECT_EQ(image->sprite(), star);
  }
  Twinspot::ImageArrayExtensions::SetFillAmount(images, 3.f);
  EXPECT_FLOAT_EQ(images.back()->fillAmount(), 1.f) << "the image's own clamp applies";
  Twinspot::ImageArrayExtensions::SetSprite(images, nullptr);
  EXPECT_EQ(images.front()->sprite(), nullptr);
}

}  // namespace
