#pragma once
// AppRatingPopupView: the look and buttons of the rating popup "AppRatingPopup" (a game
// popup the level-complete popups ask for). While it is shown and on top, Rate rates the app
// and closes, Later closes, Decline stores that the user does not want to be asked and
// closes (AppRatingPopup::Choose). Main thread only.
#include "frame/modal/modal_ui_views.h"

class UiButtonBase;
namespace engine {
class Resources;
}

class AppRatingPopupView : public ListeningModalView<ModalUiPopup> {
 public:
  UiButtonBase* RateButton = nullptr;
  UiButtonBase* LaterButton = nullptr;
  UiButtonBase* DeclineButton = nullptr;

  void AddListeners() override;
  void RemoveListeners() override;
  using ModalEntityView::RemoveListeners;
  bool listening() const { return listening_; }

 private:
  bool listening_ = false;
};

// Registers the "AppRatingPopup" template: title, copy and the three buttons on a panel.
void RegisterAppRatingPopupTemplate(engine::Resources& resources);
