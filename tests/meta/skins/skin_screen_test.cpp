// The skin screen: pages, their button bits and row spacing, page changes, the swipe rule,
// the random-unlock roulette and its payment, money for an advert, closing; the skin button.
#include "entity/app/generated/App.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_view.h"
#include "skin_screen_world.h"

#include <gtest/gtest.h>

namespace skins_test {
namespace {

// Opens the skin screen in a ScreenWorld and drives it like a player: turning pages, swiping,
// spinning the roulette, closing. A test first starts the world with a catalogue and page lists,
// then sets the currency, then opens the screen; the coin buttons depend on the currency component
// being there at that point. After that the tests move the time on by hand, which lets them look
// at a slide or a spin halfway through. This catalogue serves several tests, and the page lists
// decide which of its skins appear.
const std::vector<SkinSpec> kShop = {
    {"classic", SkinUnlockType::Money, 0, true},
    {"m1", SkinUnlockType::Money, 1},
    {"m2", SkinUnlockType::Money, 2},
    {"m3", SkinUnlockType::Money, 3},
    {"b1", SkinUnlockType::Buy, 300},
    {"lv", SkinUnlockType::Level, 20},
    {"rr", SkinUnlockType::RewardedRandom, 4},
};

class SkinScreenTest : public ::testing::Test {
 protected:
  // One page of coin skins, one with a level skin and an id that kShop lacks, and one for the
  // rewarded unlock, so the three pages need different buttons.
  void StartShop() { w.Start(kShop, {Page({"classic", "m1", "m2", "m3"}), Page({"lv", "ghost"}), Page({"rr"})}); }
  // Counts tiles with a lit border on the current page only; an id without a tile there is
  // skipped.
  int LitTiles(SkinScreenView& screen, const std::vector<std::string>& ids) {
    int lit = 0;
    for (const auto& id : ids)
      if (SkinSelectionBase* tile = screen.Tile(screen.GetPage(), id))
        if (tile->_view.UnlockBorder->activeSelf()) ++lit;
    return lit;
  }
  ScreenWorld w;
};

TEST_F(SkinScreenTest, EachPageGetsTilesButtonBitsAndAMoneyFlag) {
  StartShop();
  w.game().ReplaceCurrency(0);  // the currency feature runs, with an empty balance
  SkinScreenView& screen = w.OpenScreen();
  ASSERT_EQ(screen.PageCount(), 3);
  EXPECT_EQ(screen.PageButtons(0), SkinPageButtons::RewardedMoney | SkinPageButtons::UnlockRandomMoney);
  EXPECT_TRUE(screen.ShowsCurrency(0));
  EXPECT_EQ(screen.PageButtons(1), SkinPageButtons::None);
  EXPECT_FALSE(screen.ShowsCurrency(1));
  EXPECT_EQ(screen.PageButtons(2), SkinPageButtons::UnlockRandomRewarded);
  EXPECT_NE(screen.Tile(0, "m2"), nullptr);
  EXPECT_NE(dynamic_cast<SkinSelectionLevelUnlockView*>(screen.Tile(1, "lv")), nullptr) << "the Level template";
  EXPECT_EQ(screen.Tile(1, "ghost"), nullptr) << "an id without a skin gets no tile";
  EXPECT_TRUE(screen.PageRect(0)->sceneObject().activeSelf());
  EXPECT_FALSE(screen.PageRect(1)->sceneObject().activeSelf());
  EXPECT_EQ(screen.Tab(0)->color(), screen.ActiveTabColor);
  EXPECT_EQ(screen.AdRewardText->text(), "+100");
  EXPECT_EQ(screen.SkinCostText->text(), "250");
}

TEST_F(SkinScreenTest, ABuySkinShowsMoneyWithoutPageButtons) {
  SkinPageButtons bits = SkinPageButtons::None;
  bool money = false;
  SkinScreenView::AddPageBits(SkinUnlockType::Buy, bits, money);
  EXPECT_EQ(bits, SkinPageButtons::None);
  EXPECT_TRUE(money);
  // The calls add to bits and do not reset them: Level contributes nothing and RewardedRandom adds
  // its own bit.
  SkinScreenView::AddPageBits(SkinUnlockType::Level, bits, money);
  SkinScreenView::AddPageBits(SkinUnlockType::RewardedRandom, bits, money);
  EXPECT_EQ(bits, SkinPageButtons::UnlockRandomRewarded);

  // Without coins, coin skins bring neither buttons nor the balance.
  bits = SkinPageButtons::None;
  money = false;
  for (SkinUnlockType type : {SkinUnlockType::Money, SkinUnlockType::Buy})
    SkinScreenView::AddPageBits(type, bits, money, /*coins=*/false);
  EXPECT_EQ(bits, SkinPageButtons::None);
  EXPECT_FALSE(money);
}

struct SpacingCase {
  SkinPageButtons bits;
  int ids;
  float spacing;
};

class RowSpacingTest : public ::testing::TestWithParam<SpacingCase> {};

TEST_P(RowSpacingTest, TenOnlyForFiveRowsWithPageButtons) {
  EXPECT_FLOAT_EQ(SkinScreenView::RowSpacing(GetParam().bits, GetParam().ids, 3, 36.f), GetParam().spacing);
}

// Full rows of three count: 15 and 17 ids give 5, 14 gives 4 and 18 gives 6. Only 5 rows together
// with page buttons tighten the spacing from 36 to 10.
INSTANTIATE_TEST_SUITE_P(Pages, RowSpacingTest,
                         ::testing::Values(SpacingCase{SkinPageButtons::UnlockRandomMoney, 15, 10.f},
                                           SpacingCase{SkinPageButtons::UnlockRandomMoney, 17, 10.f},
                                           SpacingCase{SkinPageButtons::UnlockRandomMoney, 14, 36.f},
                                           SpacingCase{SkinPageButtons::UnlockRandomMoney, 18, 36.f},
                                           SpacingCase{SkinPageButtons::None, 15, 36.f}));

TEST_F(SkinScreenTest, TheBuiltRowsTakeThePageSpacing) {
  std::vector<std::string> ids;
  std::vector<SkinSpec> specs = {{"classic", SkinUnlockType::Money, 0, true}};
  for (int i = 1; i < 15; ++i) {
    specs.push_back({"s" + std::to_string(i), SkinUnlockType::Level, i});
  }
  for (const auto& s : specs) ids.push_back(s.id);
  // Both pages contain classic and so have the coin buttons; they differ only in 15 against 14
  // ids, which is what separates the two spacings.
  w.Start(specs, {Page(ids), Page(std::vector<std::string>(ids.begin(), ids.begin() + 14))});
  w.game().ReplaceCurrency(0);  // coin pages carry their buttons only where coins are kept
  SkinScreenView& screen = w.OpenScreen();
  const auto spacingOf = [&](int page) {
    // The second page is hidden at this moment, so the search has to include inactive objects. -1
    // matches no expected spacing, so a missing row fails the test instead of crashing it.
    auto* row = screen.PageRect(page)->sceneObject().getComponentInChildren<ui::HorizontalLayoutGroup>(true);
    return row ? row->spacing : -1.f;
  };
  EXPECT_FLOAT_EQ(spacingOf(0), 10.f);
  EXPECT_FLOAT_EQ(spacingOf(1), 36.f);
}

TEST_F(SkinScreenTest, APageTallerThanItsAreaScrollsVerticallyInsideAClippingWindow) {
  std::vector<SkinSpec> specs = {{"classic", SkinUnlockType::Money, 0, true}};
  for (int i = 1; i < 13; ++i) specs.push_back({"s" + std::to_string(i), SkinUnlockType::Level, i});
  std::vector<std::string> ids;
  for (const auto& spec : specs) ids.push_back(spec.id);
  w.Start(specs, {Page(ids)});  // five rows: more than the page area holds
  w.canvas->setScreenSize(math::Vec2(1080, 1920));
  SkinScreenView& screen = w.OpenScreen();
  // Positions are read only after a layout pass; the same goes for the second call after the drag.
  w.canvas->updateLayout();

  engine::SceneObject& pageObject = screen.PageRect(0)->sceneObject();
  auto* page = pageObject.getComponent<SkinScreenPageView>();
  auto* swipe = pageObject.getComponent<PageScrollView>();
  ASSERT_TRUE(page && swipe && page->Scroll && page->Viewport);
  EXPECT_EQ(swipe->Scroll, page->Scroll);
  ui::ScrollRect& scroll = *page->Scroll;
  ASSERT_NE(scroll.viewport()->sceneObject().getComponent<ui::RectMask>(), nullptr) << "rows are clipped";
  EXPECT_EQ(scroll.content(), page->Viewport->getComponent<ui::RectTransform>()) << "the rows' parent scrolls";
  const math::Rect window = scroll.viewport()->screenRect();
  const math::Rect pageArea = screen.PageContainer->screenRect();
  EXPECT_GE(window.yMin(), pageArea.yMin() - 0.5f) << "the window stays above the bottom bar";
  const math::Rect content = scroll.content()->screenRect();
  ASSERT_GT(content.height, window.height) << "five rows are taller than the page";
  EXPECT_NEAR(content.yMax(), window.yMax(), 0.5f) << "the first row starts at the top";

  // A vertical drag moves the rows and turns no page; it stops where the last row shows.
  bool turned = false;
  page->AddOnScroll([&](bool) { turned = true; });
  ui::PointerEventData e;
  e.position = {540.f, 900.f};
  // The page swipe and the vertical scroll share the same drag, so both get each event.
  swipe->onBeginDrag(e);
  scroll.onBeginDrag(e);
  // The first step, 2 across and 30 up, makes the drag vertical. The last position is far beyond
  // what the rows can travel, so the end stop is tested too.
  for (float y : {930.f, 1400.f, 2600.f}) {
    e.position = {538.f, y};
    swipe->onDrag(e);
    scroll.onDrag(e);
  }
  swipe->onEndDrag(e);
  scroll.onEndDrag(e);
  w.canvas->updateLayout();
  EXPECT_FALSE(turned);
  const math::Rect scrolled = scroll.content()->screenRect();
  EXPECT_NEAR(scrolled.yMin(), window.yMin(), 0.5f) << "the bottom of the last row reaches the window's bottom";
  EXPECT_NEAR(scroll.verticalNormalizedPosition(), 0.f, 1e-3f);
}

TEST_F(SkinScreenTest, SetPageClampsAndShowsTheButtonsOfTheNewPage) {
  StartShop();
  w.game().ReplaceCurrency(0);
  SkinScreenView& screen = w.OpenScreen();
  EXPECT_FALSE(screen.LastPageButton->sceneObject().activeSelf());
  EXPECT_TRUE(screen.NextPageButton->sceneObject().activeSelf());
  EXPECT_TRUE(screen.UnlockRandomMoneyButton->sceneObject().activeSelf());
  EXPECT_TRUE(screen.GetMoneyThroughAdsButton->sceneObject().activeSelf());
  EXPECT_FALSE(screen.UnlockRandomRewardedButton->sceneObject().activeSelf());
  // 9 is clamped to the last index, 2, and -4 further down to 0.
  screen.SetPage(9);
  EXPECT_EQ(screen.GetPage(), 2);
  EXPECT_FALSE(screen.NextPageButton->sceneObject().activeSelf());
  EXPECT_TRUE(screen.UnlockRandomRewardedButton->sceneObject().activeSelf());
  EXPECT_FALSE(screen.UnlockRandomMoneyButton->sceneObject().activeSelf());
  // Called while the slide to page 2 is still running; that slide is finished first, so page 2
  // stands at anchor 0 before it starts to leave.
  screen.SetPage(-4);
  EXPECT_EQ(screen.GetPage(), 0);
  EXPECT_FLOAT_EQ(screen.PageRect(2)->anchorMin().x, 0.f) << "a new change completes the running one first";
  // Long enough for the slide to end. After it the page that was left is switched off, and the new
  // one fills the container from anchor 0 to 1.
  w.Advance(1.f);
  EXPECT_FALSE(screen.PageChanging());
  EXPECT_FALSE(screen.PageRect(2)->sceneObject().activeSelf());
  EXPECT_TRUE(screen.PageRect(0)->sceneObject().activeSelf());
  EXPECT_FLOAT_EQ(screen.PageRect(0)->anchorMin().x, 0.f);
  EXPECT_FLOAT_EQ(screen.PageRect(0)->anchorMax().x, 1.f);
}

TEST_F(SkinScreenTest, LeavingForAPageWithoutButtonsSlidesTheBarOut) {
  StartShop();
  w.game().ReplaceCurrency(0);
  SkinScreenView& screen = w.OpenScreen();
  // Page 1 holds only a level skin and has no buttons, so the bar has no place there, yet it must
  // stay active until its slide is over.
  screen.NextPage();
  EXPECT_TRUE(screen.BottomContainer->sceneObject().activeSelf()) << "the bar leaves with the old page";
  w.Advance(1.f);
  EXPECT_EQ(screen.GetPage(), 1);
  EXPECT_FALSE(screen.BottomContainer->sceneObject().activeSelf());
  EXPECT_FALSE(screen.PageRect(0)->sceneObject().activeSelf());
  EXPECT_FLOAT_EQ(screen.PageContainer->offsetMin().y, 100.f);
  EXPECT_EQ(screen.Tab(0)->color(), screen.InactiveTabColor);
  EXPECT_EQ(screen.Tab(1)->color(), screen.ActiveTabColor);
}

TEST_F(SkinScreenTest, AOnePageShopHidesNextAndPreviousAndIgnoresSwipes) {
  w.Start(kShop, {Page({"classic", "m1"})});
  SkinScreenView& screen = w.OpenScreen();
  EXPECT_FALSE(screen.NextPageButton->sceneObject().activeSelf());
  EXPECT_FALSE(screen.LastPageButton->sceneObject().activeSelf());
  screen.OnScroll(true);
  screen.OnScroll(false);
  EXPECT_EQ(screen.GetPage(), 0);
  EXPECT_FALSE(screen.PageChanging());
}

TEST_F(SkinScreenTest, ACatalogueWithoutPagesShowsAnEmptyScreen) {
  w.Start(kShop, {});
  SkinScreenView& screen = w.OpenScreen();
  EXPECT_EQ(screen.PageCount(), 0);
  EXPECT_FALSE(screen.NextPageButton->sceneObject().activeSelf());
  screen.OnScroll(true);
  screen.UnlockRandomSkin(SkinUnlockType::Money);
  EXPECT_FALSE(screen.RouletteRunning());
}

// The positions are absolute, not steps: what counts is the distance from one event to the next.
struct SwipeCase {
  const char* name;
  std::vector<math::Vec2> moves;  // drag events after a begin at (500, 500)
  std::vector<bool> scrolls;      // the OnScroll flags raised
};

class SwipeTest : public ::testing::TestWithParam<SwipeCase> {};

TEST_P(SwipeTest, OnePagePerDragAndTheAxisChosenOnce) {
  engine::Engine engine;
  auto& object = engine.scene().create("Page");
  auto& page = object.addComponent<SkinScreenPageView>();
  auto& swipe = object.addComponent<PageScrollView>();
  swipe.Page = &page;
  std::vector<bool> raised;
  page.AddOnScroll([&](bool forward) { raised.push_back(forward); });
  ui::PointerEventData e;
  e.position = {500.f, 500.f};
  swipe.onBeginDrag(e);
  for (math::Vec2 p : GetParam().moves) {
    e.position = p;
    swipe.onDrag(e);
  }
  swipe.onEndDrag(e);
  EXPECT_EQ(raised, GetParam().scrolls);
}

// Each event is measured against the one before. Four steps of 15 add up to 60 and still turn
// nothing, while a single jump of 25 does. After a turn the rest of the drag is ignored. In the
// last case the first step, 2 across and 30 up, fixes the axis as vertical, so the later jump of
// 38 to the left has no effect.
INSTANTIATE_TEST_SUITE_P(
    Drags, SwipeTest,
    ::testing::Values(SwipeCase{"DriftOfFifteenNeverTurns", {{485, 500}, {470, 500}, {455, 500}, {440, 500}}, {}},
                      SwipeCase{"JumpLeftTurnsForward", {{475, 500}}, {true}},
                      SwipeCase{"JumpRightTurnsBack", {{530, 502}}, {false}},
                      SwipeCase{"OnlyOneTurnPerDrag", {{475, 500}, {440, 500}, {400, 500}}, {true}},
                      SwipeCase{"VerticalStartNeverTurns", {{498, 530}, {460, 530}, {420, 530}}, {}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(SkinScreenTest, TheRouletteLandsOnTheLowestOrderAndChargesTheShownCost) {
  StartShop();
  w.game().ReplaceCurrency(1000);
  w.Frame();
  SkinScreenView& screen = w.OpenScreen();
  EXPECT_TRUE(screen.UnlockRandomMoneyButton->interactable());
  screen.UnlockRandomSkin(SkinUnlockType::Money);
  EXPECT_FALSE(w.canvas->receivesPointerEvents()) << "touch is off while it spins";
  // In the middle of the spin nothing is granted yet, and no border need be lit at a given moment,
  // hence at most one.
  w.Advance(1.5f);
  EXPECT_FALSE(w.world.Skin("m1")->isSkinUnlocked());
  EXPECT_LE(LitTiles(screen, {"m1", "m2", "m3"}), 1);
  // 3.1 seconds in all, past the end of the spin. m1 has the lowest order of the locked coin
  // skins, so it is the one to land on.
  w.Advance(1.6f);
  EXPECT_FALSE(screen.RouletteRunning());
  EXPECT_TRUE(w.canvas->receivesPointerEvents());
  EXPECT_TRUE(w.world.Skin("m1")->isSkinUnlocked());
  EXPECT_TRUE(w.world.Skin("m1")->isSkinSeen());
  EXPECT_EQ(w.world.Selected(), "m1");
  EXPECT_EQ(w.game().currency().Value, 750);
  EXPECT_TRUE(screen.Tile(0, "m1")->_view.UnlockBorder->activeSelf()) << "its border stays on";
  EXPECT_EQ(LitTiles(screen, {"m1", "m2", "m3"}), 1);
}

TEST_F(SkinScreenTest, AtALowFrameRateTheRouletteStillLightsOneTile) {
  StartShop();
  w.game().ReplaceCurrency(1000);
  w.Frame();
  SkinScreenView& screen = w.OpenScreen();
  screen.UnlockRandomSkin(SkinUnlockType::Money);
  // 12 steps of 0.27 make 3.24 seconds, enough for the whole spin. When a step jumps over a tile,
  // the one lit before must still go dark, or two would shine at once.
  for (int frame = 0; frame < 12; ++frame) {
    tween::defaultManager().update(0.27f, 0.27f);  // the value skips integers
    EXPECT_LE(LitTiles(screen, {"m1", "m2", "m3"}), 1) << "frame " << frame;
  }
  EXPECT_TRUE(w.world.Skin("m1")->isSkinUnlocked());
  EXPECT_EQ(LitTiles(screen, {"m1", "m2", "m3"}), 1);
}

TEST_F(SkinScreenTest, OneLockedSkinIsUnlockedAtOnce) {
  w.Start(kShop, {Page({"classic", "m1"})});
  w.game().ReplaceCurrency(300);
  w.Frame();
  SkinScreenView& screen = w.OpenScreen();
  screen.UnlockRandomSkin(SkinUnlockType::Money);
  // A fiftieth of a second is enough: with a single candidate there is no spin to wait for.
  tween::defaultManager().update(0.02f, 0.02f);
  EXPECT_TRUE(w.world.Skin("m1")->isSkinUnlocked());
  EXPECT_EQ(w.game().currency().Value, 50);
  EXPECT_FALSE(screen.UnlockRandomMoneyButton->interactable()) << "nothing left to unlock";
}

TEST_F(SkinScreenTest, TheMoneyButtonFollowsTheBalance) {
  StartShop();
  // One short of the cost of 250; the exact amount is enough.
  w.game().ReplaceCurrency(249);
  w.Frame();
  SkinScreenView& screen = w.OpenScreen();
  EXPECT_FALSE(screen.UnlockRandomMoneyButton->interactable());
  w.game().ReplaceCurrency(250);
  w.Frame();
  EXPECT_TRUE(screen.UnlockRandomMoneyButton->interactable());
  EXPECT_EQ(screen.BalanceText->text(), "250");
}

TEST_F(SkinScreenTest, WithoutTheCurrencyFeatureTheMoneyPathsStayOff) {
  StartShop();
  // No currency is set here, which is not the same as a balance of 0: with 0 the page still gets
  // its coin buttons.
  SkinScreenView& screen = w.OpenScreen();
  EXPECT_EQ(screen.PageButtons(0), SkinPageButtons::None) << "no coin buttons";
  EXPECT_FALSE(screen.ShowsCurrency(0)) << "no balance";
  EXPECT_FALSE(screen.UnlockRandomMoneyButton->sceneObject().activeSelf());
  EXPECT_FALSE(screen.GetMoneyThroughAdsButton->sceneObject().activeSelf());
  EXPECT_FALSE(screen.GetMoneyThroughAdsButton->interactable());
  EXPECT_FLOAT_EQ(screen.MoneyPool->alpha(), 0.f);
  EXPECT_FALSE(screen.UnlockRandomMoneyButton->interactable());
  screen.UnlockRandomSkin(SkinUnlockType::Money);
  // Longer than a full spin, so a grant on its way would have arrived.
  w.Advance(3.5f);
  EXPECT_FALSE(w.world.Skin("m1")->isSkinUnlocked()) << "no free unlock without a balance";
  // The attempt must not create the component either, since its presence is what switches the coin
  // features on.
  EXPECT_FALSE(w.game().hasCurrency());
}

TEST_F(SkinScreenTest, ClosingDuringTheRouletteGrantsNothingAndAsksForTheSkinReport) {
  StartShop();
  w.game().ReplaceCurrency(1000);
  w.Frame();
  SkinScreenView& screen = w.OpenScreen();
  screen.UnlockRandomSkin(SkinUnlockType::Money);
  w.Advance(1.f);
  // Closing has to stop the spin and give touch back, as the spin had switched it off. The 3
  // seconds that follow run past the point where the skin would have been granted and paid.
  screen.OnDestroyed(w.screenEntity);
  w.Advance(3.f);
  EXPECT_FALSE(w.world.Skin("m1")->isSkinUnlocked());
  EXPECT_EQ(w.game().currency().Value, 1000);
  EXPECT_TRUE(w.canvas->receivesPointerEvents());
  EXPECT_EQ(w.game().GetGroup(GameMatcher::SkinChangedTrackRequest()).count(), 1);
}

TEST_F(SkinScreenTest, TheSkinButtonShowsFromTheLevelBeforeTheUnlockLevel) {
  StartShop();
  engine::SceneObject* object = Assets::Instantiate(true, SkinButton::TemplateName, w.canvasRoot);
  auto* button = object->getComponent<SkinButton>();
  w.game().ReplaceCurrentLevel(3);
  w.Frame();
  EXPECT_FALSE(button->Shown());
  // 4 is the first level with the button, 3 is one too early.
  w.game().ReplaceCurrentLevel(4);
  w.Frame();
  EXPECT_TRUE(button->Shown());
  button->OnClick();
  int requests = 0;
  // A click asks for the screen through an entity that carries its asset name, and one click must
  // leave exactly one.
  for (GameEntity* e : w.game().GetGroup(GameMatcher::Asset()))
    if (e->asset().Value == "SkinScreen") ++requests;
  EXPECT_EQ(requests, 1);
}

}  // namespace
}  // namespace skins_test
