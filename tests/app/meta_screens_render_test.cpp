// The skin screen opened from its skin button, and the chests popup, in the running app drawn
// by its renderer: the pictures a player sees. The PNGs stay in the test's folder when
// TWINSPOT_KEEP_PICTURES names a folder to copy them to.
#include "app/screens/main_menu_view.h"
#include "app/wiring.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/view/view_game_context_extension.h"
#include "meta/chests/chests_popup_view.h"
#include "meta/skins/skin_screen_view.h"
#include "meta/skins/skin_tiles.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/scene.h"
#include "platform/render/renderer.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "support/app_run_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class MetaScreensRenderTest : public test_support::AppRunFixture {
 protected:
  ~MetaScreensRenderTest() override { KeepPictures({"skin-screen.png", "skin-screen-coins.png", "chests-popup.png"}); }
  // Presses the menu's skin button and lets the skin screen come in; null when it did not open.
  SkinScreenView* PressSkinButton(AppRun& run) {
    auto* button = run.engine().scene().findComponent<SkinButton>();
    if (button == nullptr || button->_button == nullptr) {
      ADD_FAILURE() << "no skin button";
      return nullptr;
    }
    button->_button->onClick().invoke("click");
    Frames(run, 60);
    return run.engine().scene().findComponent<SkinScreenView>();
  }
  static std::array<int, 3> Pixel(const render::Image& image, int x, int yFromTop) {
    const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(yFromTop) * static_cast<std::size_t>(image.width) +
                                           static_cast<std::size_t>(x)) *
                                          4];
    return {p[0], p[1], p[2]};
  }
};

TEST_F(MetaScreensRenderTest, TheSkinButtonOpensTheSkinScreen) {
  ASSERT_FALSE(dir.empty());
  options.screen.screenshot = dir / "skin-screen.png";
  {
    AppRun run(options);
    Frames(run, 30);
    auto* button = run.engine().scene().findComponent<SkinButton>();
    ASSERT_NE(button, nullptr);
    EXPECT_NE(button->sceneObject().getComponentInParent<MainMenuView>(), nullptr) << "the skin button is in the menu";
    ASSERT_NE(button->_button, nullptr);
    EXPECT_TRUE(button->Shown());
    auto* screen = PressSkinButton(run);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->PageCount(), 1);
    EXPECT_NE(screen->Tile(0, "classic"), nullptr);
  }
  render::Image image;
  ASSERT_TRUE(render::readPng(options.screen.screenshot.value(), image));
  // The header band is blue, the page area the pale backdrop.
  const auto header = Pixel(image, 540, 60);
  EXPECT_GT(header[2], header[0] + 60) << "blue header";
  const auto backdrop = Pixel(image, 40, 1000);
  EXPECT_GT(backdrop[0], 190) << "pale page area";
}

// The skin screen closes as every other screen does: its close button, the back key (Escape
// on the desktop) and the menu is back on top. The back key once did nothing there.
TEST_F(MetaScreensRenderTest, TheCloseButtonAndTheBackKeyCloseTheSkinScreen) {
  for (const bool backKey : {false, true}) {
    SCOPED_TRACE(backKey ? "back key" : "close button");
    AppRun run(options);
    Frames(run, 30);
    auto* screen = PressSkinButton(run);
    ASSERT_NE(screen, nullptr);
    if (backKey) {
      run.engine().input().feedKeyPress(engine::kBackKey);
    } else {
      engine::SceneObject* close = screen->sceneObject()->findChild("Header/CloseButton");
      ASSERT_NE(close, nullptr);
      // Without a renderer nothing has laid the rectangles out yet.
      for (ui::Canvas* canvas : ui::rootCanvases(run.engine().scene())) canvas->updateLayout();
      run.engine().input().feedClick(ui::rectOf(*close)->screenRect().center());
    }
    Frames(run, 60);
    EXPECT_EQ(run.engine().scene().findComponent<SkinScreenView>(), nullptr) << "the screen closed";
    auto* menu = run.engine().scene().findComponent<MainMenuView>();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->sceneObject()->activeInHierarchy()) << "the menu is back";
  }
}

// On a phone with a notch the header's blue reaches up under it, as the menu's backdrop does;
// the strip above the band once showed the dimmed menu.
TEST_F(MetaScreensRenderTest, TheSkinScreensHeaderReachesUnderTheNotch) {
  ASSERT_FALSE(dir.empty());
  options.screen.screenshot = dir / "skin-screen-notch.png";
  options.screen.width = 1080;
  options.screen.height = 2400;
  options.screen.safeTop = 120;
  options.screen.safeBottom = 60;
  {
    AppRun run(options);
    Frames(run, 30);
    ASSERT_NE(PressSkinButton(run), nullptr);
  }
  render::Image image;
  ASSERT_TRUE(render::readPng(options.screen.screenshot.value(), image));
  ASSERT_EQ(image.height, 2400);
  for (const int y : {2, 60, 118, 200}) {
    const auto header = Pixel(image, 540, y);
    EXPECT_GT(header[2], header[0] + 60) << "blue at y " << y << " from the top";
  }
}

// The shipped puzzle keeps no coins: on its skin screen no control that can be pressed offers
// coins or plays an advert for them, no balance shows, and the coin skins say they are not
// sold here. A stray press on "Get coins" shows no advert.
TEST_F(MetaScreensRenderTest, WithoutCoinsTheSkinScreenOffersNoCoins) {
  ASSERT_FALSE(dir.empty());
  AppRun run(options);
  Frames(run, 30);
  GameContext& game = run.contexts().game();
  ASSERT_FALSE(game.hasCurrency()) << "the puzzle runs without the currency feature";
  auto* screen = PressSkinButton(run);
  ASSERT_NE(screen, nullptr);

  std::vector<ui::Button*> coinControls = {screen->GetMoneyThroughAdsButton, screen->UnlockRandomMoneyButton};
  int notForSale = 0;
  for (const char* id : {"cushion", "triangle", "cross"}) {
    auto* tile = screen->Tile(0, id);
    ASSERT_NE(tile, nullptr) << id;
    ASSERT_NE(tile->_view.NotForSale, nullptr);
    if (tile->_view.NotForSale->activeInHierarchy()) ++notForSale;
    if (auto* buy = dynamic_cast<SkinSelectionBuyUnlockView*>(tile)) coinControls.push_back(buy->BuyButton);
  }
  EXPECT_EQ(notForSale, 3) << "each locked coin skin says it is not sold here";
  for (ui::Button* coin : coinControls) {
    ASSERT_NE(coin, nullptr);
    EXPECT_FALSE(coin->sceneObject().activeInHierarchy() && coin->interactable()) << coin->sceneObject().name();
  }
  // Nothing that shows reads as coins: the balance is clear and no price or reward is drawn.
  ASSERT_NE(screen->MoneyPool, nullptr);
  EXPECT_FLOAT_EQ(screen->MoneyPool->alpha(), 0.f);
  for (ui::Label* label : screen->sceneObject()->getComponentsInChildren<ui::Label>()) {
    if (!label->sceneObject().activeInHierarchy()) continue;
    EXPECT_EQ(label->text().find("coins"), std::string::npos) << label->sceneObject().name();
    EXPECT_NE(label, screen->SkinCostText);
    EXPECT_NE(label, screen->AdRewardText);
  }
  EXPECT_TRUE(screen->sceneObject()->activeInHierarchy());
  EXPECT_TRUE(screen->UnlockRandomRewardedButton->sceneObject().activeInHierarchy())
      << "the rewarded random unlock stays";

  const int adverts =
      run.contexts().app().hasTotalRewardedVideos() ? run.contexts().app().totalRewardedVideos().Value : 0;
  screen->OnGetMoneyThroughAds();
  for (int i = 0; i < 120; ++i) {
    Frames(run, 1);
    EXPECT_FALSE(run.AdvertShowing());
  }
  EXPECT_EQ(run.contexts().app().hasTotalRewardedVideos() ? run.contexts().app().totalRewardedVideos().Value : 0,
            adverts);
  EXPECT_FALSE(game.hasCurrency());
}

// The timed skin's countdown and the banner's caption are in the app's language, and follow
// a change of language (the developer panel steps through them): the countdown once read
// "23h 59m" and the banner "Advertisement" in every language.
TEST_F(MetaScreensRenderTest, TheCountdownAndTheBannerReadInTheAppsLanguage) {
  ASSERT_FALSE(dir.empty());
  options.screen.screenshot = dir / "skin-countdown.png";  // draws, so the banner is there
  struct Case {
    const char* language;
    const char* countdown;
    const char* banner;
  };
  const Case cases[] = {{"English", "23h 59m", "Advertisement"},
                        {"German", "23h 59min", "Werbung"},
                        {"Greek", "23ώ 59λ", "Διαφήμιση"},
                        {"Japanese", "23時間 59分", "広告"}};
  options.language = cases[0].language;
  AppRun run(options);
  Frames(run, 30);
  auto* screen = PressSkinButton(run);
  ASSERT_NE(screen, nullptr);
  auto* tile = run.engine().scene().findComponent<SkinSelectionTimeUnlockView>();
  ASSERT_NE(tile, nullptr) << "the catalogue has a timed skin";
  ASSERT_NE(tile->_remainingTime, nullptr);
  engine::SceneObject* banner = run.engine().scene().find("SDK Overlays/Banner/Label");
  ASSERT_NE(banner, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    run.contexts().app().ReplaceLanguage(c.language);
    Frames(run, 70);  // the countdown steps once a second
    ASSERT_TRUE(tile->CountingDown());
    EXPECT_EQ(tile->_remainingTime->text(), c.countdown) << "a fresh run's timed skin opens in a day";
    auto* caption = banner->getComponentInChildren<ui::Label>(true);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), c.banner);
  }
}

// With coins (a balance, as the developer panel sets one) the page's three buttons stand side
// by side: the random unlock for coins, the random unlock for an advert with its AD badge, and
// coins for an advert. The tiles are painted in the configured tile colour and their icons are
// drawn at the pixels they cover.
// The shipped game's skin screen offers one button in its bar: it takes a wide place, so its
// caption keeps its size in German ("Zufällig freischalten" once shrank on a narrow button).
TEST_F(MetaScreensRenderTest, ALoneUnlockButtonIsWideEnoughForItsCaption) {
  options.language = "German";
  AppRun run(options);
  Frames(run, 30);
  auto* screen = PressSkinButton(run);
  ASSERT_NE(screen, nullptr);
  ui::Button* rewarded = screen->UnlockRandomRewardedButton;
  ASSERT_NE(rewarded, nullptr);
  ASSERT_TRUE(rewarded->sceneObject().activeInHierarchy());
  EXPECT_FALSE(screen->UnlockRandomMoneyButton->sceneObject().activeInHierarchy()) << "no coins in this game";
  ui::Label* caption = nullptr;
  for (engine::SceneObject* child : rewarded->sceneObject().children())
    if (child->name() == "Label") caption = child->getComponent<ui::Label>();
  ASSERT_NE(caption, nullptr);
  for (ui::Canvas* canvas : ui::rootCanvases(run.engine().scene())) canvas->updateLayout();
  ASSERT_FALSE(caption->text().empty());
  EXPECT_GE(caption->layout().fontSize, 38.f) << caption->text();
}

TEST_F(MetaScreensRenderTest, WithCoinsTheUnlockButtonsStandApartAndTheTilesAreSharp) {
  ASSERT_FALSE(dir.empty());
  options.screen.screenshot = dir / "skin-screen-coins.png";
  {
    AppRun run(options);
    Frames(run, 30);
    run.contexts().game().ReplaceCurrency(600);
    auto* screen = PressSkinButton(run);
    ASSERT_NE(screen, nullptr);
    std::vector<math::Rect> places;
    for (ui::Button* b :
         {screen->UnlockRandomMoneyButton, screen->UnlockRandomRewardedButton, screen->GetMoneyThroughAdsButton}) {
      ASSERT_NE(b, nullptr);
      EXPECT_TRUE(b->sceneObject().activeInHierarchy()) << b->sceneObject().name();
      places.push_back(ui::rectOf(b->sceneObject())->screenRect());
    }
    for (std::size_t i = 0; i < places.size(); ++i)
      for (std::size_t j = i + 1; j < places.size(); ++j)
        EXPECT_TRUE(places[i].xMax() <= places[j].xMin() || places[j].xMax() <= places[i].xMin())
            << i << " and " << j << " share their place";
    const auto badge = [](ui::Button* b) {
      for (engine::SceneObject* child : b->sceneObject().children())
        if (child->name() == "AdBadge" && child->activeInHierarchy()) return true;
      return false;
    };
    EXPECT_TRUE(badge(screen->UnlockRandomRewardedButton));
    EXPECT_TRUE(badge(screen->GetMoneyThroughAdsButton));
    EXPECT_FALSE(badge(screen->UnlockRandomMoneyButton));

    const math::Color tileColour = run.contexts().config().skinConfig().value->TileBackgroundColor();
    auto* tile = screen->Tile(0, "star");
    ASSERT_NE(tile, nullptr);
    auto* panel = tile->sceneObject()->getComponent<ui::Image>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->color(), tileColour);
    ASSERT_TRUE(tile->_view.Icon && tile->_view.Icon->sprite());
    EXPECT_EQ(static_cast<int>(tile->_view.Icon->sprite()->size.x), IconPixels(*tile->_view.Icon));
    EXPECT_GT(IconPixels(*tile->_view.Icon), 64) << "larger than the catalogue's small icon";
  }
  render::Image image;
  ASSERT_TRUE(render::readPng(options.screen.screenshot.value(), image));
}

TEST_F(MetaScreensRenderTest, TheChestsPopupShowsThreeClosedChests) {
  ASSERT_FALSE(dir.empty());
  options.screen.screenshot = dir / "chests-popup.png";
  {
    AppRun run(options);
    Frames(run, 20);
    ViewGameContextExtension::CreateGamePopup(run.contexts().game(), ChestsPopupView::TemplateName, false);
    Frames(run, 60);
    auto* popup = run.engine().scene().findComponent<ChestsPopupView>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Chests.size(), 3u);
    EXPECT_FALSE(popup->ContinueButton->interactable()) << "continue waits for the first chest";
  }
  render::Image image;
  ASSERT_TRUE(render::readPng(options.screen.screenshot.value(), image));
  const auto panel = Pixel(image, 540, 420);
  EXPECT_GT(panel[0], 230) << "the white panel";
}

}  // namespace
