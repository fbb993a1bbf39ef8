#pragma once
// NoAdsAvailablePopupView: the small popup that tells the player no rewarded video is
// available ("NoAdsPopup", opened by AdService). While it is shown and on top of its stack, a
// click on OkButton sets Destroyed on its entity, which closes it.
//
// The view holds the behaviour; RegisterNoAdsPopupTemplate builds its look (backdrop, panel,
// title, subtitle, OK button) from the frame's UI parts. The texts come from the run's text
// table when the view is linked. Main thread only.
#include "frame/modal/modal_entity_view.h"

#include "platform/engine/callbacks.h"

namespace engine {
class Resources;
}
namespace ui {
class Button;
class Label;
}  // namespace ui

class NoAdsAvailablePopupView : public ModalEntityView {
 public:
  static constexpr const char* kTemplate = "NoAdsPopup";

  // Set by the template; each may be absent.
  ui::Button* OkButton = nullptr;
  ui::Label* Title = nullptr;
  ui::Label* Subtitle = nullptr;
  ui::Label* OkLabel = nullptr;

  void Link(Contexts& contexts, GameEntity* entity) override;
  void Show(Completion onComplete) override;
  void Resume(Completion onComplete) override;
  void Hide(Completion onComplete) override;
  void Suspend(Completion onComplete) override;

  // The modal delegate: buttons answer only between a finished show or resume and the start
  // of a hide or suspend.
  void AddListeners();
  void RemoveListeners();
  using ModalEntityView::RemoveListeners;

  // The OK button's action: close the popup.
  void OnOkButton();
  bool listening() const { return okClick_ != 0; }

 private:
  engine::CallbackId okClick_ = 0;
};

// Registers the "NoAdsPopup" template.
void RegisterNoAdsPopupTemplate(engine::Resources& resources);
