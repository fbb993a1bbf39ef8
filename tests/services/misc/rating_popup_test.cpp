// The rating popup as the app shows it, from its template: its buttons, and the picture the
// renderer draws (copied to TWINSPOT_KEEP_PICTURES when that names a folder).
#include "app/screens/main_menu_view.h"
#include "app/wiring.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/modal/modal_service.h"
#include "frame/ui/ui_buttons.h"
#include "frame/view/view_game_context_extension.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/render/renderer.h"
#include "platform/tween/tween.h"
#include "platform/ui/events.h"
#include "services/misc/app_rating_popup_view.h"
#include "services/misc/app_store.h"
#include "support/app_run_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

class RatingPopupTest : public test_support::AppRunFixture {
 protected:
  ~RatingPopupTest() override { KeepPictures({"rating-popup.png"}); }
  // The popup as the level-complete popups ask for it: a game popup.
  AppRatingPopupView* Popup(AppRun& run) {
    ViewGameContextExtension::CreateGamePopup(run.contexts().game(), AppRating::PopupAsset, false);
    for (int i = 0; i < 90; ++i) {
      Frames(run, 1);
      if (GameEntity* e =
              ModalService::Instance ? ModalService::Instance->GetModalEntity<AppRatingPopupView>() : nullptr)
        if (auto* view = dynamic_cast<AppRatingPopupView*>(e->view().Value.get()); view && view->listening())
          return view;
    }
    return nullptr;
  }
  static void Click(UiButtonBase* button) {
    ui::PointerEventData e;
    button->onPointerDown(e);
    button->onPointerUp(e);
    button->onPointerClick(e);
  }
};

TEST_F(RatingPopupTest, DeclineStoresTheAnswerAndLaterOnlyCloses) {
  for (bool decline : {false, true}) {
    SCOPED_TRACE(decline ? "decline" : "later");
    AppRun run(options);
    AppRatingPopupView* view = Popup(run);
    ASSERT_NE(view, nullptr);
    Click(decline ? view->DeclineButton : view->LaterButton);
    Frames(run, 30);
    EXPECT_FALSE(ModalService::Instance->HasModal<AppRatingPopupView>());
    EXPECT_EQ(run.contexts().app().isAppRated(), decline);
    run.Finish();
    std::filesystem::remove_all(options.dataDir);
  }
}

TEST_F(RatingPopupTest, ThePictureShowsTheWhitePanelOverTheDimmedGame) {
  ASSERT_FALSE(dir.empty());
  options.screen.screenshot = dir / "rating-popup.png";
  options.screen.width = 540;  // half the reference: a quicker picture, the same layout
  options.screen.height = 960;
  {
    AppRun run(options);
    // As after a won level: Play has closed the main menu and the level is on.
    MainMenuView* menu = nullptr;
    for (int i = 0; i < 60 && (menu == nullptr || !menu->PlayButton->RespondsToInteraction()); ++i) {
      Frames(run, 1);
      menu = run.engine().scene().findComponent<MainMenuView>();
    }
    ASSERT_NE(menu, nullptr);
    Click(menu->PlayButton);
    for (int i = 0; i < 60 && run.engine().scene().findComponent<MainMenuView>() != nullptr; ++i) Frames(run, 1);
    ASSERT_NE(Popup(run), nullptr);
    Frames(run, 12);
  }
  render::Image image;
  ASSERT_TRUE(render::readPng(options.screen.screenshot.value(), image));
  // A point of the 1080 x 1920 reference, scaled to the picture.
  auto pixel = [&image](int x, int yFromTop) {
    const auto px = static_cast<std::size_t>(x * image.width / 1080);
    const auto py = static_cast<std::size_t>(yFromTop * image.height / 1920);
    const std::uint8_t* p = &image.pixels[(py * static_cast<std::size_t>(image.width) + px) * 4];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // The panel (900 x 1120 in the middle of the screen) near its left edge beside the stars,
  // the gold stars, and a corner of the dimmed game around it.
  const auto panel = pixel(130, 700);
  for (int c : panel) EXPECT_GT(c, 235) << "the white panel";
  const auto star = pixel(540, 710);
  EXPECT_GT(star[0], star[2] + 100) << "a gold star";
  const auto outside = pixel(30, 1500);
  EXPECT_LT(outside[0] + outside[1] + outside[2], 3 * 160) << "the dimming around it";
}

}  // namespace
