// The rating popup as the app shows it, from its template: its buttons.
#include "services/misc/app_rating_popup_view.h"

#include "app/wiring.h"
#include "frame/modal/modal_service.h"
#include "frame/ui/ui_buttons.h"
#include "frame/view/view_game_context_extension.h"
#include "services/misc/app_store.h"
#include "support/app_run_fixture.h"

#include "entity/game/contexts.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/tween/tween.h"
#include "platform/ui/events.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

class RatingPopupTest : public test_support::AppRunFixture {
 protected:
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

}  // namespace
