// The skin tiles: lock, outline, selected marker and attention follow the skin entity; a tap
// selects an unlocked skin; Buy pays its price; Level shows its progress text; Time counts
// down to its unlock moment.
#include "entity/app/generated/App.h"
#include "frame/localization/localization.h"
#include "frame/ui/ui_animations.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "skin_screen_world.h"

#include <gtest/gtest.h>

namespace skins_test {
namespace {

// An attention animation that only records whether it plays.
class RecordingAnimation final : public UiAnimation {
 public:
  // Both hooks can stay empty because the test reads only Active(), which comes from the base
  // class.
  void StartAnimation() override {}
  void StopAnimation() override {}
};

class SkinTilesTest : public ::testing::Test {
 protected:
  // The tile type must be a component of the named template, since the lookup result is used
  // unchecked. Linking already shows the entity's present state, so tests can check a new tile
  // without running a frame.
  template <class Tile = SkinSelectionBase>
  Tile& TileFor(const std::string& id, const char* templateName) {
    engine::SceneObject* object = Assets::Instantiate(true, templateName, w.canvasRoot);
    auto* tile = object->getComponent<Tile>();
    tile->Link(*w.world.contexts, w.world.Skin(id));
    return *tile;
  }
  ScreenWorld w;
};

// Only "classic" starts unlocked, which makes it the selection that the tests expect before a tap.
// The number is read by unlock type: for "b1" it is the price of 300, for "lv" the 20 completed
// levels needed.
const std::vector<SkinSpec> kSkins = {
    {"classic", SkinUnlockType::Money, 0, true},
    {"m1", SkinUnlockType::Money, 1},
    {"c1", SkinUnlockType::Chest, 1},
    {"b1", SkinUnlockType::Buy, 300},
    {"lv", SkinUnlockType::Level, 20},
    {"t1", SkinUnlockType::Time, 60},
};

TEST_F(SkinTilesTest, LockAndOutlineFollowTheUnlockedFlag) {
  w.Start(kSkins, {});
  auto& tile = TileFor("m1", "SkinSelectionMoney");
  EXPECT_TRUE(tile._view.Lock->activeSelf());
  EXPECT_FALSE(tile._view.Outline->activeSelf());
  // Setting the flag does not touch the tile by itself; the listeners run in the frame that
  // follows.
  w.world.Skin("m1")->isSkinUnlocked(true);
  w.Frame();
  EXPECT_FALSE(tile._view.Lock->activeSelf());
  EXPECT_TRUE(tile._view.Outline->activeSelf());
}

// A coin skin in a game without coins cannot be bought: the tile says so and shows no price;
// with coins (or once unlocked, or for a skin of another unlock) it says nothing of the kind.
TEST_F(SkinTilesTest, ACoinSkinWithoutCoinsSaysItIsNotSoldHere) {
  struct Case {
    const char* id;
    const char* templateName;
    bool coins, unlocked, notForSale;
  };
  w.Start(kSkins, {});
  // The cases cover each way out of the message: coins exist, the skin is already unlocked, or its
  // unlock type does not use coins, as with the chest skin.
  for (const Case& c :
       {Case{"m1", "SkinSelectionMoney", false, false, true}, Case{"b1", "SkinSelectionBuy", false, false, true},
        Case{"b1", "SkinSelectionBuy", true, false, false}, Case{"m1", "SkinSelectionMoney", false, true, false},
        Case{"c1", "SkinSelectionChest", false, false, false}}) {
    SCOPED_TRACE(std::string(c.id) + (c.coins ? " with coins" : " without coins"));
    // All cases share one world, so the currency is set or removed each time. A balance of 50 is
    // below the 300 of "b1": the price shows, but the button stays disabled.
    if (c.coins)
      w.game().ReplaceCurrency(50);
    else if (w.game().hasCurrency())
      w.game().RemoveCurrency();
    w.world.Skin(c.id)->isSkinUnlocked(c.unlocked);
    w.Frame();
    auto& tile = TileFor(c.id, c.templateName);
    ASSERT_NE(tile._view.NotForSale, nullptr);
    EXPECT_EQ(tile._view.NotForSale->activeSelf(), c.notForSale);
    if (c.notForSale) {
      EXPECT_EQ(tile._view.NotForSaleText->text(), SkinSelectionBase::NotForSaleKey) << "no texts loaded";
    }
    // Only the "b1" cases produce a buy tile; for the others the cast gives null and the button
    // checks are skipped.
    if (auto* buy = dynamic_cast<SkinSelectionBuyUnlockView*>(&tile)) {
      EXPECT_EQ(buy->BuyButton->sceneObject().activeSelf(), c.coins) << "the price shows only with coins";
      EXPECT_FALSE(buy->BuyButton->interactable()) << "too poor, or nothing to pay with";
    }
    // Locks the skin again so that the unlocked "m1" case does not carry over.
    w.world.Skin(c.id)->isSkinUnlocked(false);
  }
}

TEST_F(SkinTilesTest, TappingALockedMoneyOrChestTileDoesNothing) {
  w.Start(kSkins, {});
  // Both skins use the money template, so the chest skin is tapped through the same kind of tile
  // and only the entity differs.
  for (const char* id : {"m1", "c1"}) {
    auto& tile = TileFor(id, "SkinSelectionMoney");
    tile.OnClicked();
    EXPECT_EQ(w.world.Selected(), "classic") << id;
    EXPECT_FALSE(w.world.Skin(id)->isSkinSeen()) << id;
  }
}

TEST_F(SkinTilesTest, TappingAnUnlockedTileSelectsItAndMovesTheMarker) {
  w.Start(kSkins, {});
  auto& classic = TileFor("classic", "SkinSelectionMoney");
  w.world.Skin("m1")->isSkinUnlocked(true);
  w.Frame();
  auto& m1 = TileFor("m1", "SkinSelectionMoney");
  EXPECT_TRUE(classic._view.Selected->activeSelf());
  EXPECT_FALSE(m1._view.Selected->activeSelf());
  m1.OnClicked();
  w.Frame();
  EXPECT_EQ(w.world.Selected(), "m1");
  EXPECT_TRUE(w.world.Skin("m1")->isSkinSeen());
  // Both tiles are linked, so one selection has to switch one marker on and the other off, through
  // the listeners of a single frame.
  EXPECT_TRUE(m1._view.Selected->activeSelf());
  EXPECT_FALSE(classic._view.Selected->activeSelf());
}

TEST_F(SkinTilesTest, AnUnlockedUnseenSkinPlaysItsAttentionUntilSeen) {
  w.Start(kSkins, {});
  // TileFor cannot be used here: the animation must be in the tile's list before Link, because
  // linking decides from the entity's state whether it plays.
  const auto tileWithAnimation = [&](const char* id) -> RecordingAnimation& {
    engine::SceneObject* object = Assets::Instantiate(true, "SkinSelectionMoney", w.canvasRoot);
    auto* tile = object->getComponent<SkinSelectionBase>();
    auto& animation = object->addComponent<RecordingAnimation>();
    tile->_view.Animations.push_back(&animation);
    tile->Link(*w.world.contexts, w.world.Skin(id));
    return animation;
  };
  EXPECT_FALSE(tileWithAnimation("c1").Active()) << "locked";
  w.world.Skin("m1")->isSkinUnlocked(true);
  w.Frame();
  RecordingAnimation& animation = tileWithAnimation("m1");
  EXPECT_TRUE(animation.Active()) << "unlocked and not seen";
  w.world.Skin("m1")->isSkinSeen(true);
  w.Frame();
  EXPECT_FALSE(animation.Active());
}

TEST_F(SkinTilesTest, UnlinkedTilesHearNothingMore) {
  w.Start(kSkins, {});
  auto& tile = TileFor("m1", "SkinSelectionMoney");
  tile.Unlink();
  // This was the only tile linked to "m1", so after Unlink the entity should have no listener
  // component left.
  EXPECT_FALSE(w.world.Skin("m1")->hasSkinUnlockedListener());
  EXPECT_FALSE(w.world.Skin("m1")->hasAnySkinSelectedListener());
  w.world.Skin("m1")->isSkinUnlocked(true);
  w.Frame();
  EXPECT_TRUE(tile._view.Lock->activeSelf()) << "still shows the state it had";
}

// The button state is the one expected before the tap; the balance and the unlocked flag are those
// expected after the tap and one frame.
struct BuyCase {
  int balance;
  bool enabled;
  int balanceAfterTap;
  bool unlocked;
};

class BuyTileTest : public SkinTilesTest, public ::testing::WithParamInterface<BuyCase> {};

TEST_P(BuyTileTest, ThePriceIsTheUnlockOrder) {
  w.Start(kSkins, {});
  w.game().ReplaceCurrency(GetParam().balance);
  auto& tile = TileFor<SkinSelectionBuyUnlockView>("b1", "SkinSelectionBuy");
  EXPECT_EQ(tile.CostLabel->text(), "300");
  EXPECT_EQ(tile.BuyButton->interactable(), GetParam().enabled);
  // The tap is called directly, even where the button is disabled, so the 299 case proves that the
  // tap itself refuses a purchase the balance cannot cover.
  tile.OnClicked();
  w.Frame();
  EXPECT_EQ(w.game().currency().Value, GetParam().balanceAfterTap);
  EXPECT_EQ(w.world.Skin("b1")->isSkinUnlocked(), GetParam().unlocked);
  // A purchase also selects the skin, while a refused one leaves the selection alone.
  EXPECT_EQ(w.world.Selected(), GetParam().unlocked ? "b1" : "classic");
  EXPECT_FALSE(tile.BuyButton->interactable()) << "bought, or still too poor";
}

// One coin short, the exact price and more than the price: 300 - 300 leaves 0 and 450 - 300 leaves
// 150.
INSTANTIATE_TEST_SUITE_P(Balances, BuyTileTest,
                         ::testing::Values(BuyCase{299, false, 299, false}, BuyCase{300, true, 0, true},
                                           BuyCase{450, true, 150, true}));

TEST_F(SkinTilesTest, TheBuyButtonWakesWhenTheBalanceReachesThePrice) {
  w.Start(kSkins, {});
  w.game().ReplaceCurrency(100);
  auto& tile = TileFor<SkinSelectionBuyUnlockView>("b1", "SkinSelectionBuy");
  EXPECT_FALSE(tile.BuyButton->interactable());
  // The tile was linked at a balance of 100, so it has to hear of the change. Exactly the price is
  // enough.
  w.game().ReplaceCurrency(300);
  w.Frame();
  EXPECT_TRUE(tile.BuyButton->interactable());
}

TEST_F(SkinTilesTest, TheLevelTileShowsCompletedOverItsUnlockOrder) {
  w.Start(kSkins, {});
  // The text pattern must be in place before the tile is linked, as its label is read straight
  // afterwards.
  w.world.contexts->app().ReplaceLocalization(
      std::make_shared<Localization>("SkinSelector.SkinButton.LevelLock=Level ${current}/${total}\n"));
  w.game().ReplaceCompletedLevels(7);
  auto& tile = TileFor<SkinSelectionLevelUnlockView>("lv", "SkinSelectionLevel");
  EXPECT_EQ(tile._levelText->text(), "Level 7/20");
  w.game().ReplaceCompletedLevels(8);
  w.game().ReplaceCurrentLevel(8);
  w.Frame();
  EXPECT_EQ(tile._levelText->text(), "Level 8/20");
  w.world.Skin("lv")->isSkinUnlocked(true);
  w.Frame();
  // Once the skin is unlocked, the progress text is hidden rather than updated.
  EXPECT_FALSE(tile._levelText->sceneObject().activeSelf());
}

TEST_F(SkinTilesTest, TheTimeTileCountsWholeSecondsAndStopsAfterTheMoment) {
  w.Start(kSkins, {});
  // Moves the clock off the whole second, so that the first step of the countdown is shorter than
  // the rest.
  w.world.time->utc += std::chrono::milliseconds(250);
  // Replaces the moment set at the start with one 2.5 seconds ahead. The tile drops the fraction
  // and shows "2s".
  w.world.Skin("t1")->ReplaceSkinUnlockTime(w.world.time->utc + std::chrono::milliseconds(2500));
  auto& tile = TileFor<SkinSelectionTimeUnlockView>("t1", "SkinSelectionTime");
  EXPECT_EQ(tile._remainingTime->text(), "2s");
  EXPECT_TRUE(tile.CountingDown());
  // Steps fall on whole seconds of the clock, not of the time left: at 0.25 past the second, 0.75
  // remains.
  EXPECT_FLOAT_EQ(SkinSelectionTimeUnlockView::SecondsToNextStep(w.world.time->utc), 0.75f);
  // The clock moves before the tweens, so a countdown step that fires in the update reads the new
  // time.
  const auto step = [&](int ms) {
    w.world.time->utc += std::chrono::milliseconds(ms);
    tween::defaultManager().update(static_cast<float>(ms) / 1000.f, static_cast<float>(ms) / 1000.f);
  };
  // The time left goes from 2.5 to 1.75, then 0.75, then -0.25 seconds. At 0.75 the text is
  // already "0s" but the countdown still runs; it ends on the step that finds the moment passed.
  step(750);
  EXPECT_EQ(tile._remainingTime->text(), "1s");
  step(1000);
  EXPECT_EQ(tile._remainingTime->text(), "0s");
  EXPECT_TRUE(tile.CountingDown());
  step(1000);
  EXPECT_FALSE(tile.CountingDown()) << "the step after the moment shows its text and ends";
  const std::string last = tile._remainingTime->text();
  step(1000);
  EXPECT_EQ(tile._remainingTime->text(), last);
}

TEST_F(SkinTilesTest, ARewardedTileWithoutAnAdvertStaysLocked) {
  // The shared list has no rewarded skin, so this test brings its own. It sets up no advert, and
  // the tap must then neither unlock nor select.
  w.Start({{"classic", SkinUnlockType::Money, 0, true}, {"r1", SkinUnlockType::Rewarded, 0}}, {});
  auto& tile = TileFor<SkinSelectionRewardedUnlockView>("r1", "SkinSelectionRewarded");
  tile.OnClicked();
  w.Frame();
  EXPECT_FALSE(w.world.Skin("r1")->isSkinUnlocked());
  EXPECT_EQ(w.world.Selected(), "classic");
}

}  // namespace
}  // namespace skins_test
