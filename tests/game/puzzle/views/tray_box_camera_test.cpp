// Tray slots (countdown, bonus badge, completion flash, next-level slide), the box (walls,
// frames, doors and InputAllowed at 3 s) and the camera's part of the transition.
#include "entity/game/contexts_extensions.h"
#include "game/puzzle/views/block_visual.h"
#include "game/puzzle/views/box_view.h"
#include "game/puzzle/views/custom_camera_view.h"
#include "game/puzzle/views/tile_view.h"
#include "platform/physics/collider.h"
#include "platform/render/renderers.h"
#include "platform/ui/world_text.h"
#include "views_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using viewstest::ViewsFixture;

// Fractions of a second are cut off, not rounded, so 90.5 s reads 01:30 and 59.9 s reads 00:59.
// Time below zero reads as zero. Hours are dropped: 3661 s is 61 minutes and 1 second, and the
// minutes wrap round to 01.
TEST(TileViewCountdown, FormatsMinutesAndSeconds) {
  struct Case {
    float seconds;
    const char* text;
  };
  for (const Case& c : {Case{150.f, "02:30"}, Case{90.5f, "01:30"}, Case{59.9f, "00:59"}, Case{0.f, "00:00"},
                        Case{-3.f, "00:00"}, Case{3600.f + 61.f, "01:01"}}) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(Twinspot::TileView::FormatRemaining(c.seconds), c.text);
  }
}

// gtest builds a new object for each test, so the engine, contexts and tweens start afresh every
// time.
class TrayTest : public ::testing::Test, public ViewsFixture {};

// Each colour is applied on the first call in its range and then held back by its own mark,
// activeColorSet or deactiveColorSet.
TEST_F(TrayTest, TheCountdownColourIsSetOnceEachWayPerOpening) {
  GameEntity* entity = nullptr;
  auto& view = Make<Twinspot::TileView>("TileView", entity);
  ui::WorldText& label = *view.BonusRemainingTime;
  const math::Color start = label.color();
  view.OnAnyBonusTileRemainingTime(nullptr, 150.f);
  EXPECT_EQ(label.text(), "02:30");
  EXPECT_EQ(label.color(), config_->BonusActiveColor());
  label.setColor(start);  // anything else may recolour it; the view does not again this opening
  // 125 s is still above two minutes, as 150 s was, so only the mark left by the first call keeps
  // the label from being recoloured.
  view.OnAnyBonusTileRemainingTime(nullptr, 125.f);
  EXPECT_EQ(label.color(), start);
  view.OnAnyBonusTileRemainingTime(nullptr, 90.f);
  EXPECT_EQ(label.color(), start) << "no change between 2:00 and 1:00";
  view.OnAnyBonusTileRemainingTime(nullptr, 59.f);
  EXPECT_EQ(label.color(), config_->BonusDeactiveColor());
  EXPECT_EQ(label.text(), "00:59");
  // A new opening resets both marks.
  view.OnAnyBonusTileAvailable(nullptr);
  EXPECT_FALSE(view.activeColorSet());
  EXPECT_FALSE(view.deactiveColorSet());
}

TEST_F(TrayTest, TheBonusSlotIsTappableWhileClosedAndItsBadgeGoesWhenItOpens) {
  GameEntity* entity = nullptr;
  auto& view = Make<Twinspot::TileView>("TileView", entity);
  entity->isBonusTile(true);
  view.OnBonusTile(entity);
  EXPECT_TRUE(view.BoxCollider->enabled());
  EXPECT_EQ(view.sceneObject()->layer(), 12);
  EXPECT_TRUE(view.BonusContainer->activeSelf());
  EXPECT_EQ(view.BonusContainer->localPosition(), math::Vec3(0, 0, 0.36f));
  EXPECT_EQ(view.BonusContainer->localScale(), math::Vec3(1, 1, 3));
  EXPECT_FALSE(view.BonusRemainingTime->sceneObject().activeSelf()) << "no countdown while closed";

  // The flag is set first and the handler is then called by hand: Advance steps only tweens and
  // would not carry the change to the view.
  contexts_.game().isBonusTileAvailable(true);
  view.OnAnyBonusTileAvailable(nullptr);
  EXPECT_FALSE(view.BoxCollider->enabled());
  EXPECT_EQ(view.sceneObject()->layer(), 0);
  EXPECT_TRUE(view.BonusRemainingTime->sceneObject().activeSelf());
  ASSERT_NE(view.BonusCaption, nullptr);
  EXPECT_TRUE(view.BonusCaption->sceneObject().activeSelf()) << "the countdown says what it counts";
  // The hide takes time: after 6 steps the badge must still show, and after 30 steps, 0.5 s in
  // all, it must be gone.
  Advance(0.1f);
  EXPECT_TRUE(view.BonusContainer->activeSelf());
  Advance(0.4f);
  EXPECT_FALSE(view.BonusContainer->activeSelf());
  // The opening effect is an entity of its own, found by its asset name. Counting the matches
  // catches an effect spawned twice as well as one that is missing.
  int effects = 0;
  for (GameEntity* e : contexts_.game().GetEntities())
    if (e->hasAsset() && e->asset().Value == "MergeEffectMini") {
      ++effects;
      EXPECT_EQ(e->effectColor().Value, config_->colors[2]);
      EXPECT_FLOAT_EQ(e->effectPosition().Value.z, 0.f);
    }
  EXPECT_EQ(effects, 1);

  // Closing again shows the badge and makes the slot tappable again.
  contexts_.game().isBonusTileAvailable(false);
  view.OnAnyBonusTileAvailableRemoved(nullptr);
  EXPECT_TRUE(view.BoxCollider->enabled());
  EXPECT_TRUE(view.BonusContainer->activeSelf());
  // The badge has to come back at the scale it had before the first opening, whatever the hide did
  // to it.
  EXPECT_EQ(view.BonusContainer->localScale(), math::Vec3(1, 1, 3));
  EXPECT_FALSE(view.BonusRemainingTime->sceneObject().activeSelf());
  EXPECT_FALSE(view.BonusCaption->sceneObject().activeSelf());
}

// A rebuilt board (restart, retry, the next level) links its bonus slot while the slot is
// still open and flags it BonusTile afterwards: it stays open, without the advert badge and
// untappable, its countdown showing.
TEST_F(TrayTest, ASlotLinkedWhileTheBonusSlotIsOpenShowsItOpen) {
  // The flag goes up before the view exists and no availability handler is called afterwards, so
  // the view has to pick up the open state from the contexts by itself.
  contexts_.game().isBonusTileAvailable(true);
  GameEntity* entity = nullptr;
  auto& view = Make<Twinspot::TileView>("TileView", entity);
  entity->isBonusTile(true);
  view.OnBonusTile(entity);
  // This is as long as the hide is given in the test above, so a badge still showing here was not
  // just caught on its way out.
  Advance(0.5f);
  EXPECT_FALSE(view.BoxCollider->enabled());
  EXPECT_EQ(view.sceneObject()->layer(), 0);
  EXPECT_FALSE(view.BonusContainer->activeSelf()) << "no \"+AD\" on an open slot";
  EXPECT_TRUE(view.BonusRemainingTime->sceneObject().activeSelf());
}

TEST_F(TrayTest, CompletionFlashGoesHalfWayToWhiteAndBack) {
  GameEntity* entity = nullptr;
  auto& view = Make<Twinspot::TileView>("TileView", entity);
  view.OnTileComplete(entity, 0.1f);
  Advance(0.25f);
  const math::Color peak = view.shownColor();
  // Half-way to white is the mean of the channel and 1: a red of 0.4 would peak at 0.7. The
  // tolerance leaves room for the peak falling between two steps.
  EXPECT_NEAR(peak.r, (view.Color.r + 1.f) / 2.f, 0.03f);
  Advance(0.2f);
  EXPECT_NEAR(view.shownColor().b, view.Color.b, 1e-4f);
}

// The shift is the configuration's zAmount of 10 and the slide its transitionDuration of 2 s,
// after a wait of 0.5 s. The slot's z goes from 1.25 to -8.75 at once, passes about -3.75 at 1.5 s
// and is back at 1.25 by 2.5 s.
TEST_F(TrayTest, SlotsAndTheCameraSlideBackTogetherAfterTheShift) {
  GameEntity* slot = nullptr;
  auto& tile = Make<Twinspot::TileView>("TileView", slot);
  tile.OnPosition3(slot, {2, -7.5f, 1.25f});
  GameEntity* cameraEntity = nullptr;
  auto& camera = Make<CustomCameraView>("Twinspot Camera", cameraEntity);
  const float cameraZ = camera.sceneObject()->position().z;
  tile.OnAnyStartNextLevel(nullptr, 1);
  camera.OnAnyStartNextLevel(nullptr, 1);
  EXPECT_NEAR(tile.sceneObject()->position().z, 1.25f - 10.f, 1e-4f);
  EXPECT_NEAR(camera.sceneObject()->position().z, cameraZ - 10.f, 1e-4f);
  Advance(0.5f + 1.f);
  EXPECT_NEAR(tile.sceneObject()->position().z, 1.25f - 5.f, 0.1f) << "half-way at 1.5 s of a 2 s slide";
  // The gap between camera and slot must stay as it was before the shift, with a tighter tolerance
  // than the position itself. If their easing or timing differed, the slots would drift on the
  // screen during the slide.
  EXPECT_NEAR(camera.sceneObject()->position().z - tile.sceneObject()->position().z, cameraZ - 1.25f, 1e-3f);
  // This brings the total to 2.6 s, just past the end of the slide.
  Advance(1.1f);
  EXPECT_NEAR(tile.sceneObject()->position().z, 1.25f, 1e-4f);
  EXPECT_NEAR(camera.sceneObject()->position().z, cameraZ, 1e-4f);
}

class BoxTest : public ::testing::Test, public ViewsFixture {};

TEST_F(BoxTest, WallsStandOutsideTheBoundsAndTheFirstLevelHasItsOwnFrame) {
  GameEntity* entity = nullptr;
  auto& view = Make<BoxView>("BoxView", entity);
  // The level is set before the bounds arrive because the frame depends on it: level 0 shows
  // Frame2 and level 1 shows Frame1.
  contexts_.game().SetCurrentLevel(0);
  view.OnAnyLevelBounds(nullptr, Bounds{{-0.5f, -4.75f, 0}, {3.5f, 2.75f, 0}});
  // The two walls end up 5.25 to either side of x = -0.5, the x of the first vector given.
  EXPECT_NEAR(view.LeftWall->sceneObject().position().x, -5.75f, 1e-4f);
  EXPECT_NEAR(view.RightWall->sceneObject().position().x, 4.75f, 1e-4f);
  EXPECT_TRUE(view.Frame2->activeSelf());
  EXPECT_FALSE(view.Frame1->activeSelf());
  EXPECT_FALSE(view.DoorVisualParent->activeInHierarchy()) << "the open leaves show only while they turn";
  // The level has to be replaced before the handler runs, or the view would still find level 0 and
  // keep Frame2.
  contexts_.game().ReplaceCurrentLevel(1);
  view.OnAnyStartNextLevel(nullptr, 1);
  EXPECT_TRUE(view.Frame1->activeSelf());
  EXPECT_FALSE(view.Frame2->activeSelf());
}

TEST_F(BoxTest, DoorsOpenFromHalfASecondAndInputReturnsAtThreeSeconds) {
  GameEntity* entity = nullptr;
  auto& view = Make<BoxView>("BoxView", entity);
  contexts_.game().SetCurrentLevel(1);
  view.OnAnyLevelComplete(nullptr);
  EXPECT_TRUE(view.LeftDoorCollider->enabled());
  EXPECT_TRUE(view.RightDoorCollider->enabled());
  // Read before the transition, since the same value serves twice: less 10 for the shift, and
  // unchanged once the slide is over.
  const float boostersZ = view.Boosters->position().z;
  view.OnAnyStartNextLevel(nullptr, 1);
  EXPECT_FLOAT_EQ(view.LeftDoor->localPosition().x, -15.f);
  EXPECT_FLOAT_EQ(view.RightDoor->localPosition().x, 15.f);
  EXPECT_NEAR(view.LeftDoor->position().z, 2.f - 10.f, 1e-4f);
  EXPECT_NEAR(view.Boosters->position().z, boostersZ - 10.f, 1e-4f);
  EXPECT_TRUE(view.DoorVisualParent->activeInHierarchy());
  // 0.45 s is 27 steps, just short of the half second. The later calls bring the total to 1.45 s,
  // 2.55 s and 3.05 s.
  Advance(0.45f);
  EXPECT_FLOAT_EQ(view.LeftDoor->localPosition().x, -15.f) << "waits half a second";
  Advance(1.f);
  EXPECT_TRUE(view.DoorVisualParent->activeInHierarchy()) << "the leaves show while they turn";
  Advance(1.1f);
  EXPECT_FALSE(view.DoorVisualParent->activeInHierarchy()) << "turned open, the leaves go";
  EXPECT_NEAR(view.LeftDoor->localPosition().x, -22.5f, 1e-4f);
  EXPECT_NEAR(view.RightDoor->localPosition().x, 22.5f, 1e-4f);
  EXPECT_NEAR(view.Boosters->localPosition().z, boostersZ, 1e-4f);
  // At 2.55 s the doors are open and the slide has ended, yet input stays blocked until the 3 s
  // mark. A tap must not be accepted merely because the movement is over.
  EXPECT_FALSE(contexts_.game().isInputAllowed());
  Advance(0.5f);
  EXPECT_TRUE(contexts_.game().isInputAllowed());
  // The sign is dropped because 180 and -180 degrees are the same turn.
  EXPECT_NEAR(std::abs(view.LeftDoorVisual->localEulerAngles().y), 180.f, 0.01f);
  // The next level's transition shows them again, closed.
  view.OnAnyStartNextLevel(nullptr, 2);
  EXPECT_TRUE(view.DoorVisualParent->activeInHierarchy());
  EXPECT_FLOAT_EQ(view.LeftDoorVisual->localEulerAngles().y, 0.f);
}

}  // namespace
