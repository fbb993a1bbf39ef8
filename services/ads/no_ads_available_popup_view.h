#pragma once
// NoAdsAvailablePopupView: the small popup that tells the player no rewarded video is
// available ("NoAdsPopup", opened by AdService). It is a modal popup like the app's others:
// it fades and scales in and out with the theme's popup animation, and only while it is fully
// shown (its modal delegate) does a click on OkButton set Destroyed on its entity, which
// closes it.
//
// The view holds the behaviour; RegisterNoAdsPopupTemplate builds its look (backdrop, themed
// panel, title, subtitle, OK button). The texts come from the run's text table when the view
// is linked. Main thread only.
#include "frame/modal/modal_ui_views.h"
#include "platform/engine/callbacks.h"

namespace engine {
class Resources;
}
namespace ui {
class Button;
class Label;
}  // namespace ui

class NoAdsAvailablePopupView : public ModalUiPopup, public IModalDelegate {
 public:
  static constexpr const char* kTemplate = "NoAdsPopup";

  // Set by the template; each may be absent.
  ui::Button* OkButton = nullptr;
  ui::Label* Title = nullptr;
  ui::Label* Subtitle = nullptr;
  ui::Label* OkLabel = nullptr;

  void Link(Contexts& contexts, GameEntity* entity) override;

  // The modal delegate: buttons answer only between a finished show or resume and the start
  // of a hide or suspend.
  void AddListeners() override;
  void RemoveListeners() override;
  using ModalUiPopup::RemoveListeners;

  // The OK button's action: close the popup.
  void OnOkButton();
  bool listening() const { return okClick_ != 0; }

 private:
  engine::CallbackId okClick_ = 0;
};

// Registers the "NoAdsPopup" template.
void RegisterNoAdsPopupTemplate(engine::Resources& resources);
