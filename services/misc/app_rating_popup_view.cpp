/*
 * Builds the rating popup in code and connects its three buttons to AppRatingPopup::Choose. The
 * template creates the panel, texts, stars and buttons and stores the buttons in the view's
 * fields; AddListeners then gives each button a handler that passes its own choice on. The fields
 * must therefore be filled before listeners are added, because a null button is skipped without a
 * message.
 */
#include "services/misc/app_rating_popup_view.h"

#include "entity/game/contexts.h"
#include "frame/ui/ui_animations.h"
#include "frame/ui/ui_builders.h"
#include "frame/ui/ui_buttons.h"
#include "frame/ui/ui_element.h"
#include "platform/engine/engine.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/assets.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "services/misc/app_store.h"
#include "services/misc/popup_parts.h"

#include <utility>

void AppRatingPopupView::AddListeners() {
  // Dropping the old handlers first means a repeated call still leaves one "Choose" handler per
  // button.
  RemoveListeners();
  const std::pair<UiButtonBase*, AppRatingPopup::Choice> buttons[] = {{RateButton, AppRatingPopup::Choice::Rate},
                                                                      {LaterButton, AppRatingPopup::Choice::Later},
                                                                      {DeclineButton, AppRatingPopup::Choice::Decline}};
  for (auto [button, choice] : buttons) {
    if (button == nullptr) continue;
    // RemoveListeners finds this handler by the same owner and the name "Choose", so the two must
    // stay equal in both places. The choice is copied into the lambda because the loop variable is
    // gone by the time of a click.
    button->AddClickListener(this, "Choose", [this, choice = choice](UiButtonBase*) {
      // Checked at click time, not when listening starts: a click while no entity is linked does
      // nothing.
      if (contexts_ != nullptr && linkedEntity_ != nullptr) AppRatingPopup::Choose(*contexts_, *linkedEntity_, choice);
    });
  }
  listening_ = true;
}

void AppRatingPopupView::RemoveListeners() {
  for (UiButtonBase* button : {RateButton, LaterButton, DeclineButton})
    if (button != nullptr) button->RemoveClickListener(this, "Choose");
  listening_ = false;
}

void RegisterAppRatingPopupTemplate(engine::Resources& resources) {
  using namespace popup_parts;
  resources.registerTemplate(AppRating::PopupAsset, [](engine::SceneObject& root) {
    engine::SceneObject& panel = PopupRoot(root, {900.f, 1120.f});
    auto& view = root.addComponent<AppRatingPopupView>();
    TextAt(panel, "Title", UiLabelStyle::PopupTitle, "AppRating.Title", {0.f, 420.f}, {800.f, 150.f}, 80.f);
    // Five gold stars between the question and the copy: never themed, never hit.
    ui::RectTransform& stars = Child(panel, "Stars", {0.5f, 0.5f}, {0.f, 250.f}, {760.f, 150.f});
    stars.sceneObject().getComponent<UiElement>()->IsThemeable = false;
    engine::Engine* engine = root.scene().engine();
    for (int i = 0; i < 5; ++i) {
      // (i - 2) centres the row: x runs -280, -140, 0, 140, 280. Stars 124 wide leave gaps of 16,
      // and the row spans 684 of the 760 available.
      ui::RectTransform& star =
          Child(stars.sceneObject(), "Star", {0.5f, 0.5f}, {(i - 2) * 140.f, 0.f}, {124.f, 124.f});
      star.sceneObject().getComponent<UiElement>()->IsThemeable = false;
      UiBuild::Picture(star, engine != nullptr ? ui::loadSprite(engine->resources(), "UI/Star") : nullptr,
                       {1.f, 0.76f, 0.2f, 1.f}, /*sliced=*/false, /*raycast=*/false);
    }
    TextAt(panel, "Subtitle", UiLabelStyle::PopupCopy, "AppRating.Subtitle", {0.f, 70.f}, {780.f, 160.f}, 48.f);
    view.RateButton = &Button(panel, "RateButton", UiButtonStyle::Accent1, "AppRating.RateButton", {0.f, -130.f});
    // The rate button bounces gently while it can be pressed.
    view.RateButton->Animations = {&view.RateButton->sceneObject().addComponent<UiScaleBounce>()};
    view.LaterButton =
        &Button(panel, "LaterButton", UiButtonStyle::Subtle, "AppRating.LaterButton", {0.f, -310.f}, {640.f, 140.f});
    view.DeclineButton =
        &Button(panel, "DeclineButton", UiButtonStyle::Light, "AppRating.DeclineButton", {0.f, -460.f}, {640.f, 120.f});
  });
}
