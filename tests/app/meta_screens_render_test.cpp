// The skin screen opened from its skin button, and the chests popup, in the running app drawn
// by its renderer: the pictures a player sees. The PNGs stay in the test's folder when
// TWINSPOT_KEEP_PICTURES names a folder to copy them to.
#include "app/wiring.h"
#include "support/app_run_fixture.h"

#include "app/screens/main_menu_view.h"
#include "entity/game/contexts.h"
#include "frame/view/view_game_context_extension.h"
#include "meta/chests/chests_popup_view.h"
#include "meta/skins/skin_screen_view.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/render/renderer.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

class MetaScreensRenderTest : public test_support::AppRunFixture {
 protected:
  ~MetaScreensRenderTest() override { KeepPictures({"skin-screen.png", "chests-popup.png"}); }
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
    button->_button->onClick().invoke("click");
    Frames(run, 60);
    auto* screen = run.engine().scene().findComponent<SkinScreenView>();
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
