// The block view: flight timing and the neighbour push, dressing from the selected skin,
// and the write-back contract (Moving, Picked, BlockUndo, Destroyed) on a manual clock.
#include "game/puzzle/views/block_view.h"

#include "entity/app/generated/Audio.h"
#include "entity/game/contexts_extensions.h"
#include "game/puzzle/views/block_visual.h"
#include "meta/skins/block_skin_meshes.h"
#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_clip.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/renderers.h"
#include "views_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

namespace {

using viewstest::ViewsFixture;

// A height of 12 and one of -12 both take 0.9 s, so the direction of the flight does not matter.
// The times fit 0.075 s per unit of height held between 0.75 and 1.2 s: without the limits 5 would
// give 0.375 s and 20 would give 1.5 s.
TEST(BlockViewTiming, FlightDurationFollowsTheHeightWithinItsClamp) {
  struct Case {
    float dy, seconds;
  };
  for (const Case& c : {Case{12.f, 0.9f}, Case{5.f, 0.75f}, Case{20.f, 1.2f}, Case{-12.f, 0.9f}, Case{0.f, 0.75f}}) {
    SCOPED_TRACE(c.dy);
    EXPECT_NEAR(BlockView::FlightDuration({1, c.dy, 0}, {3, 0, 1.25f}), c.seconds, 1e-5f);
  }
}

TEST(BlockViewTiming, PushStrengthFallsWithDistanceAndIsCappedAtTen) {
  struct Case {
    float squaredDistance, strength;
  };
  // The argument is already squared, and the strengths fit 7 + 3 / squaredDistance with a ceiling
  // of 10. For 4 that is 7 + 0.75 = 7.75 and for 100 it is 7.03, while 0.25 would reach 19 and is
  // cut to 10. Zero is a legal input and must also end at the ceiling.
  for (const Case& c : {Case{0.25f, 10.f}, Case{4.f, 7.75f}, Case{0.f, 10.f}, Case{1.f, 10.f}, Case{100.f, 7.03f}}) {
    SCOPED_TRACE(c.squaredDistance);
    EXPECT_NEAR(BlockView::PushStrength(c.squaredDistance), c.strength, 1e-4f);
  }
}

class BlockViewTest : public ::testing::Test, public ViewsFixture {
 protected:
  // Six faces with the icon, one looking out of each side of the body: placed just outside
  // the skin mesh's bounds along their normal, at the skin's height along their own up, at
  // the skin's size.
  static void ExpectIconOnEverySide(const BlockVisual& visual, const ui::Sprite* icon,
                                    const Twinspot::BlockSkinData& skin) {
    // This has to be an ASSERT: a wrong count ends the helper before the loop and the final count
    // of sides. It leaves the helper only, so the calling test carries on.
    ASSERT_EQ(visual.SpriteRenderers.size(), 6u);
    const math::Vec3 lo = skin.Mesh->boundsMin(), hi = skin.Mesh->boundsMax();
    std::set<std::tuple<int, int, int>> sides;
    for (engine::SpriteRenderer* face : visual.SpriteRenderers) {
      const engine::SceneObject& object = face->sceneObject();
      EXPECT_EQ(object.parent(), &visual.sceneObject());
      EXPECT_EQ(face->sprite().get(), icon);
      EXPECT_TRUE(face->frontOnly()) << "its back is behind the body";
      EXPECT_EQ(object.localScale(), math::Vec3(skin.SpriteSize));
      // A sprite's visible front looks along its local -Z, so rotating that axis gives the
      // direction the face looks in. The same rotation applied to +Y gives the face's own up,
      // against which the height offset is measured.
      const math::Vec3 out = object.localRotation() * math::Vec3(0, 0, -1);
      const math::Vec3 up = object.localRotation() * math::Vec3(0, 1, 0);
      // Rounding to whole numbers removes float noise, so two faces on the same side become equal
      // keys and the set holds them once. Six entries at the end therefore mean six different
      // sides.
      const auto side = std::make_tuple(static_cast<int>(std::lround(out.x)), static_cast<int>(std::lround(out.y)),
                                        static_cast<int>(std::lround(out.z)));
      sides.insert(side);
      // Rounding alone would let a tilted face through: (0.9, 0.3, 0.3) also becomes (1, 0, 0).
      // Comparing the unrounded direction with its rounded one rejects it.
      EXPECT_NEAR(glm::length(out - math::Vec3(std::get<0>(side), std::get<1>(side), std::get<2>(side))), 0.f, 1e-5f)
          << "a face looks straight out of a side";
      // Gives the distance from the body's origin to the side of the bounds the face looks at.
      // With out = (1, 0, 0) the larger x product is hi.x; with out = (-1, 0, 0) it is -lo.x. The
      // other two axes add nothing, so bounds that are not symmetrical work too.
      const float surface = glm::dot(glm::max(lo * out, hi * out), math::Vec3(1.f));
      const math::Vec3 p = object.localPosition();
      EXPECT_NEAR(glm::dot(p, out), surface + BlockVisual::kIconLift, 1e-5f) << "on the body, not in it";
      EXPECT_NEAR(glm::dot(p, up), skin.SpriteYPos, 1e-5f);
      // Taking away the parts of the position along out and along up leaves the sideways offset,
      // which must be zero.
      EXPECT_NEAR(glm::length(p - out * glm::dot(p, out) - up * glm::dot(p, up)), 0.f, 1e-5f) << "centred";
    }
    EXPECT_EQ(sides.size(), 6u) << "one face per side";
  }

  // Builds a block the way the tests need it: each component goes onto the entity first and then
  // its handler is called by hand with the same value, type before position. The entity comes back
  // through the reference parameter, because the tests go on to set and read its flags.
  BlockView& Block(int type, math::Vec3 at, GameEntity*& entity) {
    BlockView& view = Make<BlockView>("BlockView", entity);
    entity->AddBlockTypeId(type);
    view.OnBlockTypeId(entity, type);
    entity->AddBlockPosition(at);
    view.OnBlockPosition(entity, at);
    return view;
  }
  int EffectRequests() {
    int n = 0;
    for (GameEntity* e : contexts_.game().GetEntities())
      if (e->hasAsset() && e->asset().Value == "MergeEffectMini") ++n;
    return n;
  }
  // Counts the requests present in the app context, not those since the last call. They add up
  // over a test, so callers compare running totals, such as 1 at take-off and 2 after the landing,
  // or take a count beforehand.
  int Haptics(ImpactFeedback strength) {
    int n = 0;
    for (AppEntity* e : contexts_.app().GetEntities())
      if (e->hasTapticImpactFeedback() && e->tapticImpactFeedback().Value == strength) ++n;
    return n;
  }
};

TEST_F(BlockViewTest, DressesWithTheWrappedColourAndIconThroughAPropertyBlock) {
  GameEntity* entity = nullptr;
  BlockView& view = Block(9, {0, 0, 0}, entity);
  BlockVisual& visual = *view.BlockVisual;
  EXPECT_EQ(view.color(), config_->colors[1]) << "type 9 of eight colours takes colour 1";
  EXPECT_EQ(visual.shownColor(), config_->colors[1]);
  EXPECT_EQ(visual.BaseMeshRenderer->material()->color(), math::Color::white()) << "the shared material is untouched";
  EXPECT_EQ(visual.MeshFilter->mesh(), skin_->Mesh);
  ExpectIconOnEverySide(visual, PuzzleTemplates::Icon(1).get(), *skin_);
  // A skin of another type changes nothing; a new block skin re-dresses.
  auto other = std::make_shared<Twinspot::BlockSkinData>();
  other->Id = "cubes";
  other->Mesh = engine::Mesh::Box();
  GameEntity* otherEntity = contexts_.game().CreateEntity();
  otherEntity->AddSkinId("cubes");
  otherEntity->AddSkinData(other);
  GameEntity* selected = ContextsExtensions::GetEntityWithSkinSelected(contexts_.game(), "Block");
  // The selection is switched before either handler runs, so the context already names the new
  // skin. In the "Theme" call below, the type argument is then the one thing that tells the view
  // to keep its old mesh.
  selected->ReplaceSkinSelected("Block", "cubes");
  view.OnAnySkinSelected(selected, "Theme", "cubes");
  EXPECT_EQ(visual.MeshFilter->mesh(), skin_->Mesh);
  view.OnAnySkinSelected(selected, "Block", "cubes");
  EXPECT_EQ(visual.MeshFilter->mesh(), other->Mesh);
}

// Whichever side a tumbled block shows, it shows its type: every skin's body, cube or not,
// carries the icon on all six sides, just outside the body.
TEST_F(BlockViewTest, EverySideOfEverySkinShowsTheIcon) {
  struct Case {
    const char* shape;
    float size, yPos;
  };
  for (const Case& c : {Case{"RoundedCube", 0.8f, 0.f}, Case{"Box", 0.8f, 0.f}, Case{"Star", 0.42f, -0.02f},
                        Case{"Hexagon", 0.7f, 0.f}, Case{"Sphere", 0.6f, 0.f}}) {
    SCOPED_TRACE(c.shape);
    // The fixture's skin is changed in place and a new block is made for each case, so the block
    // dresses from the values just set. Star is the one case with a height offset, -0.02, which
    // checks the offset along each face's own up.
    skin_->Mesh = BlockSkinMeshes::Mesh(c.shape);
    ASSERT_TRUE(skin_->Mesh);
    skin_->SpriteSize = c.size;
    skin_->SpriteYPos = c.yPos;
    GameEntity* entity = nullptr;
    BlockView& view = Block(5, {0, 0, 0}, entity);
    ExpectIconOnEverySide(*view.BlockVisual, PuzzleTemplates::Icon(5).get(), *skin_);
  }
}

TEST_F(BlockViewTest, WithoutASelectedSkinTheBlockStaysUndressed) {
  // The selected skin has to go before the block is made, since the block dresses while its type
  // is being set. A renderer without a property block shows that no dressing took place.
  ContextsExtensions::GetEntityWithSkinSelected(contexts_.game(), "Block")->Destroy();
  GameEntity* entity = nullptr;
  BlockView& view = Block(2, {0, 0, 0}, entity);
  EXPECT_FALSE(view.BlockVisual->BaseMeshRenderer->HasPropertyBlock());
}

TEST_F(BlockViewTest, SpawnOnlyTiltsAndFreesTheBodyOnceTheTutorialIsComplete) {
  GameEntity* tutorial = nullptr;
  BlockView& still = Block(0, {1, 2, 1.24f}, tutorial);
  EXPECT_TRUE(still.Rigidbody->isKinematic());
  EXPECT_EQ(still.sceneObject()->rotation(), math::Quat(1, 0, 0, 0));
  // The flag is read when a block spawns: the block made above stays kinematic and upright, and
  // the one made after this line gets the tilt and a free body.
  contexts_.game().isTutorialComplete(true);
  GameEntity* entity = nullptr;
  BlockView& view = Block(0, {1, 2, -1}, entity);
  EXPECT_EQ(view.sceneObject()->position(), math::Vec3(1, 2, -1));
  EXPECT_EQ(view.undoPos(), math::Vec3(1, 2, -1));
  EXPECT_FALSE(view.Rigidbody->isKinematic());
  const math::Vec3 tilt = view.sceneObject()->localEulerAngles();
  for (float a : {tilt.x, tilt.y, tilt.z}) {
    // Euler angles can come back in the range 0 to 360, so a small negative tilt reads as a large
    // one: 345 becomes -15. The limit is 20 degrees either way, with 0.01 for rounding.
    const float signedAngle = a > 180.f ? a - 360.f : a;
    EXPECT_LE(std::abs(signedAngle), 20.01f);
  }
}

TEST_F(BlockViewTest, FlightLandsInTheSlotAndOnlyItsCompletionClearsMoving) {
  GameEntity* entity = nullptr;
  BlockView& view = Block(3, {2, 4.5f, -1}, entity);  // 12 above the slot: 0.9 s
  const math::Vec3 slot{2, -7.5f, 1.25f};
  entity->isPicked(true);
  view.OnMoveBlock(entity, slot);
  EXPECT_TRUE(entity->isMoving());
  EXPECT_TRUE(view.Rigidbody->isKinematic());
  EXPECT_FALSE(view.BoxCollider->enabled());
  EXPECT_FALSE(view.RaycastCollider->enabled());
  EXPECT_EQ(view.sceneObject()->layer(), BlockView::kFlyingLayer);
  EXPECT_EQ(Haptics(ImpactFeedback::Light), 1);
  // The two steps bracket the 0.9 s flight: at 0.85 s the block must still be moving and at 0.95 s
  // it must have landed.
  Advance(0.85f);
  EXPECT_TRUE(entity->isMoving()) << "still in flight";
  Advance(0.1f);
  EXPECT_FALSE(entity->isMoving());
  EXPECT_TRUE(entity->isPicked()) << "the view never clears Picked after a flight";
  const math::Vec3 p = view.sceneObject()->position();
  EXPECT_NEAR(p.x, slot.x, 1e-4f);
  EXPECT_NEAR(p.y, slot.y, 1e-4f);
  EXPECT_NEAR(p.z, slot.z, 1e-4f);
  EXPECT_NEAR(view.sceneObject()->localScale().x, 0.8f, 1e-4f);
  EXPECT_EQ(Haptics(ImpactFeedback::Light), 2);
}

TEST_F(BlockViewTest, AShiftDuringTheFlightEndsInTheNewSlotAndClearsMovingAfterTheLastShift) {
  GameEntity* entity = nullptr;
  BlockView& view = Block(3, {0, 0, -1}, entity);
  view.OnMoveBlock(entity, {0, -7.5f, 1.25f});
  Advance(0.3f);
  view.OnShiftBlock(entity, {1, -7.5f, 1.25f});
  Advance(0.1f);
  view.OnShiftBlock(entity, {2, -7.5f, 1.25f});
  // The second shift starts at 0.4 s. By 0.55 s the first one, started at 0.3 s, has been replaced
  // and must not have cleared Moving; by 0.62 s the second has finished. That is still before the
  // 0.75 s minimum of the original flight, so the flag is cleared by the shift.
  Advance(0.15f);
  EXPECT_TRUE(entity->isMoving());
  Advance(0.07f);
  EXPECT_FALSE(entity->isMoving());
  EXPECT_NEAR(view.sceneObject()->position().x, 2.f, 1e-4f);
  Advance(1.f);
  EXPECT_NEAR(view.sceneObject()->position().x, 2.f, 1e-4f) << "the killed flight does not pull it back";
}

TEST_F(BlockViewTest, AMergeDestroysAllThreeAndOnlyTheMiddleOneCelebrates) {
  GameEntity* e[3] = {};
  BlockView* views[3] = {};
  for (int i = 0; i < 3; ++i) {
    views[i] = &Block(5, {static_cast<float>(i), 0, -1}, e[i]);
    views[i]->OnMoveBlock(e[i], {static_cast<float>(i), -7.5f, 1.25f});
  }
  // Longer than the 1.2 s maximum of a flight, so all three blocks are in the tray before they
  // merge.
  Advance(1.3f);
  const int mediumBefore = Haptics(ImpactFeedback::Medium);
  // The argument is the block's offset from the middle of the triple: -1, 0 and 1. Zero marks the
  // middle block, the one that makes the effect and the medium haptic.
  for (int i = 0; i < 3; ++i) views[i]->OnMatchBlock(e[i], static_cast<float>(i - 1));
  Advance(0.25f);
  for (GameEntity* entity : e) EXPECT_FALSE(entity->isDestroyed());
  Advance(0.1f);
  for (GameEntity* entity : e) EXPECT_TRUE(entity->isDestroyed());
  EXPECT_EQ(EffectRequests(), 1);
  EXPECT_EQ(Haptics(ImpactFeedback::Medium), mediumBefore + 1);
  for (GameEntity* entity : contexts_.game().GetEntities())
    if (entity->hasAsset() && entity->asset().Value == "MergeEffectMini") {
      EXPECT_EQ(entity->effectColor().Value, config_->colors[5]);
      EXPECT_TRUE(entity->isPooled());
    }
  // The slide moves the visual child against the offset, so the block at -1 ends with a local x of
  // 1 and the one at 1 ends with -1.
  EXPECT_NEAR(views[0]->BlockVisual->sceneObject().localPosition().x, 1.f, 1e-4f)
      << "the outer blocks slide onto the middle";
  EXPECT_NEAR(views[2]->BlockVisual->sceneObject().localPosition().x, -1.f, 1e-4f);
}

// The shipped clip names, read from the sound backend's clip folder as the app does: the take-off
// of a flight sounds "Select", the end of a merge "Match" (once, from the middle block).
TEST_F(BlockViewTest, AFlightAndAMergeSoundTheirClipsOnTheAppSource) {
  audio::NullAudio backend;
  backend.setClipFolders({TWINSPOT_SOUNDS_DIR});
  backend.attach(engine_);
  config_->selectSound = "Select";
  config_->matchSound = "Match";
  // Collects the clip names of the audio entities in the order the context returns them, passing
  // over entities without a clip. The comparisons below depend on that order as well as on the
  // count.
  auto played = [this] {
    std::vector<std::string> names;
    for (AudioEntity* a : contexts_.audio().GetEntities())
      if (a->hasAudio() && a->audio().AudioClip) names.push_back(a->audio().AudioClip->name());
    return names;
  };
  GameEntity* e[3] = {};
  BlockView* views[3] = {};
  for (int i = 0; i < 3; ++i) {
    views[i] = &Block(5, {static_cast<float>(i), 0, -1}, e[i]);
    views[i]->OnMoveBlock(e[i], {static_cast<float>(i), -7.5f, 1.25f});
  }
  EXPECT_EQ(played(), (std::vector<std::string>{"Select", "Select", "Select"}));
  Advance(1.3f);
  for (int i = 0; i < 3; ++i) views[i]->OnMatchBlock(e[i], static_cast<float>(i - 1));
  Advance(0.4f);
  EXPECT_EQ(played(), (std::vector<std::string>{"Select", "Select", "Select", "Match"}));
  // The backend is a local and is destroyed before the fixture's engine, so it has to be detached
  // while both still exist.
  backend.detach();
}

TEST_F(BlockViewTest, UndoFliesBackToTheSpawnPointAndHandsTheBlockBack) {
  contexts_.game().isTutorialComplete(true);
  GameEntity* entity = nullptr;
  BlockView& view = Block(1, {-1, 2, -3}, entity);
  entity->isPicked(true);
  view.OnMoveBlock(entity, {0, -7.5f, 1.25f});
  Advance(1.3f);
  entity->isBlockUndo(true);
  view.OnBlockUndo(entity);
  EXPECT_TRUE(entity->isMoving());
  // The way back is bracketed too: BlockUndo is still set at 0.45 s and gone at 0.55 s. Unlike a
  // flight into the tray, this one clears Picked and gives the body and both colliders back.
  Advance(0.45f);
  EXPECT_TRUE(entity->isBlockUndo());
  Advance(0.1f);
  EXPECT_FALSE(entity->isMoving());
  EXPECT_FALSE(entity->isPicked());
  EXPECT_FALSE(entity->isBlockUndo());
  EXPECT_FALSE(view.Rigidbody->isKinematic());
  EXPECT_TRUE(view.BoxCollider->enabled());
  EXPECT_TRUE(view.RaycastCollider->enabled());
  const math::Vec3 p = view.sceneObject()->position();
  EXPECT_NEAR(p.x, -1.f, 1e-4f);
  EXPECT_NEAR(p.y, 2.f, 1e-4f);
  EXPECT_NEAR(p.z, -3.f, 1e-4f);
}

TEST_F(BlockViewTest, FailFlashRunsOnlyForAFullTrayAfterItsDelay) {
  GameEntity* entity = nullptr;
  BlockView& view = Block(4, {0, 0, 0}, entity);
  const math::Color base = config_->colors[4];
  view.OnFailBlock(entity, 0.2f, false);
  Advance(0.3f);
  EXPECT_EQ(view.BlockVisual->shownColor(), base);
  // The delay counts from this call. At 0.15 s the base colour still shows, at 0.35 s the flash
  // has raised red, and at 0.65 s the colour is back at the base.
  view.OnFailBlock(entity, 0.2f, true);
  Advance(0.15f);
  EXPECT_EQ(view.BlockVisual->shownColor(), base) << "still waiting";
  Advance(0.2f);
  const math::Color mid = view.BlockVisual->shownColor();
  EXPECT_GT(mid.r, base.r);
  Advance(0.3f);
  const math::Color end = view.BlockVisual->shownColor();
  EXPECT_NEAR(end.r, base.r, 1e-4f);
  EXPECT_NEAR(end.b, base.b, 1e-4f);
}

TEST_F(BlockViewTest, LevelWonFreezesTheBoardAndTheNextLevelDropsItFromFurtherForward) {
  contexts_.game().isTutorialComplete(true);
  GameEntity* board = nullptr;
  BlockView& onBoard = Block(0, {0, 0, -1}, board);
  GameEntity* tray = nullptr;
  BlockView& inTray = Block(1, {1, 0, -1}, tray);
  tray->isPicked(true);
  inTray.OnMoveBlock(tray, {1, -7.5f, 1.25f});
  Advance(1.3f);
  onBoard.OnAnyLevelComplete(nullptr);
  inTray.OnAnyLevelComplete(nullptr);
  EXPECT_TRUE(onBoard.Rigidbody->isKinematic());
  EXPECT_FALSE(onBoard.Rigidbody->useGravity());
  EXPECT_TRUE(board->isMoveWithLevel());
  EXPECT_TRUE(tray->isMoveWithLevel());
  const float boardZ = onBoard.sceneObject()->position().z;
  onBoard.OnAnyStartNextLevel(nullptr, 1);
  inTray.OnAnyStartNextLevel(nullptr, 1);
  EXPECT_NEAR(onBoard.sceneObject()->position().z, boardZ - 10.f, 1e-4f);
  EXPECT_FALSE(board->isMoveWithLevel());
  EXPECT_FALSE(onBoard.Rigidbody->isKinematic());
  EXPECT_TRUE(onBoard.Rigidbody->useGravity());
  EXPECT_NEAR(inTray.sceneObject()->position().z, 1.25f - 10.f, 1e-4f);
  // The tray block was set 10 units forward, from 1.25 to -8.75, and needs 0.5 + 2 s to return;
  // the extra 0.05 s is a margin for the last step.
  Advance(0.5f + 2.f + 0.05f);
  EXPECT_NEAR(inTray.sceneObject()->position().z, 1.25f, 1e-3f) << "slides back with the tray";
}

TEST_F(BlockViewTest, AFreeBodyIsSlowedToTheSpeedLimitUnlessItIsMoving) {
  GameEntity* entity = nullptr;
  BlockView& view = Block(0, {0, 0, 0}, entity);
  // The tutorial is not complete in this test, so the block spawned kinematic and has to be freed
  // by hand before its speed can be limited.
  view.Rigidbody->setIsKinematic(false);
  view.Rigidbody->setVelocity({30, 0, 40});
  view.ClampSpeed();
  const math::Vec3 v = view.Rigidbody->velocity();
  // The speed of (30, 0, 40) is 50 and is cut to 7.5, a factor of 0.15 on each axis. That gives
  // 4.5 and 6, so the direction is kept.
  EXPECT_NEAR(v.x, 4.5f, 1e-4f);
  EXPECT_NEAR(v.z, 6.f, 1e-4f);
  entity->isMoving(true);
  view.Rigidbody->setVelocity({30, 0, 40});
  view.ClampSpeed();
  EXPECT_NEAR(view.Rigidbody->velocity().x, 30.f, 1e-4f);
}

TEST_F(BlockViewTest, TheSameBoostShowsOneColourAndIconOnEveryBlock) {
  GameEntity* a = nullptr;
  GameEntity* b = nullptr;
  // Two different types are used, since blocks of one type would share a colour and an icon even
  // without the boost.
  BlockView& first = Block(0, {0, 0, 0}, a);
  BlockView& second = Block(3, {1, 0, 0}, b);
  first.OnAnyBlockSameBoost(nullptr);
  second.OnAnyBlockSameBoost(nullptr);
  for (BlockView* view : {&first, &second}) {
    EXPECT_EQ(view->BlockVisual->shownColor(), config_->sameColor);
    for (engine::SpriteRenderer* face : view->BlockVisual->SpriteRenderers)
      EXPECT_EQ(face->sprite(), PuzzleTemplates::SameIcon());
  }
  Advance(0.35f);
  EXPECT_NEAR(first.BlockVisual->sceneObject().localScale().x, 1.f, 1e-3f) << "the punch ends where it started";
}

}  // namespace
