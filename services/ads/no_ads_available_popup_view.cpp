/*
 * Builds the popup's object tree as a template and wires its behaviour. The template lambda
 * creates the panel, texts and button under the given root, then stores pointers to them in the
 * view. Link later fills the labels from the text table, so those pointers have to be in place by
 * then. A click ends in OnOkButton, which marks the linked entity Destroyed and leaves the closing
 * to whatever reacts to that mark.
 */
#include "services/ads/no_ads_available_popup_view.h"

#include "entity/app/generated/App.h"
#include "entity/game/contexts.h"
#include "frame/localization/localization.h"
#include "frame/ui/ui_builders.h"
#include "frame/ui/ui_element.h"
#include "frame/ui/ui_transitions.h"
#include "frame/ui/ui_widgets.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/assets.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"

namespace {

constexpr const char* kTitleKey = "NoAdsAvailable.Title";
constexpr const char* kSubtitleKey = "NoAdsAvailable.Subtitle";
constexpr const char* kOkKey = "NoAdsAvailable.ContinueButton";

// A missing label is skipped. Without a text table the key itself is shown, for example
// "NoAdsAvailable.Title", so the popup still opens with something in each label.
void SetText(ui::Label* label, const Localization* texts, const char* key) {
  if (label != nullptr) label->setText(texts != nullptr ? texts->Item(key) : std::string(key));
}

ui::RectTransform& Child(engine::SceneObject& parent, const char* name) {
  return ui::createUiObject(parent.scene(), name, &parent);
}

}  // namespace

void NoAdsAvailablePopupView::Link(Contexts& contexts, GameEntity* entity) {
  ModalUiPopup::Link(contexts, entity);
  AppContext& app = contexts.app();
  // The raw pointer is used only inside this call; the App component keeps ownership of the table.
  const Localization* texts = app.hasLocalization() ? app.localization().value.get() : nullptr;
  SetText(Title, texts, kTitleKey);
  SetText(Subtitle, texts, kSubtitleKey);
  SetText(OkLabel, texts, kOkKey);
}

void NoAdsAvailablePopupView::AddListeners() {
  // A non-zero okClick_ means the click is already subscribed, so a repeated call cannot add a
  // second handler.
  if (OkButton == nullptr || okClick_ != 0) return;
  okClick_ = OkButton->onClick().add([this] { OnOkButton(); });
}

void NoAdsAvailablePopupView::RemoveListeners() {
  if (OkButton != nullptr && okClick_ != 0) OkButton->onClick().remove(okClick_);
  // Cleared even when the button is absent, so the next AddListeners starts from the unsubscribed
  // state.
  okClick_ = 0;
}

void NoAdsAvailablePopupView::OnOkButton() {
  // The entity may be unlinked or already disabled when the click arrives; the mark is set only on
  // a live one.
  if (linkedEntity_ != nullptr && linkedEntity_->isEnabled()) linkedEntity_->isDestroyed(true);
}

void RegisterNoAdsPopupTemplate(engine::Resources& resources) {
  engine::Resources* res = &resources;
  resources.registerTemplate(NoAdsAvailablePopupView::kTemplate, [res](engine::SceneObject& root) {
    UiPopup& popup = UiBuild::PopupRoot(root);
    // The dimmed game behind the popup; it takes the presses that miss the panel.
    root.addComponent<ui::Image>().setColor({0.05f, 0.06f, 0.12f, 0.6f});

    auto& panel = Child(root, "Panel");
    panel.setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    // Both anchors sit at the parent's centre, so the size delta is the full size: 860 by 620.
    panel.setSizeDelta({860, 620});
    panel.sceneObject().addComponent<UiElement>();
    auto& panelImage = panel.sceneObject().addComponent<ui::Image>();
    panelImage.setSprite(ui::loadSprite(*res, "UI/RoundedRect"));
    panelImage.setType(ui::Image::Type::Sliced);
    panelImage.setColor({1.f, 1.f, 1.f, 1.f});
    // The panel takes the theme's popup sprite and colour.
    auto& panelLook = panel.sceneObject().addComponent<UiImage>();
    panelLook.Image = &panelImage;
    popup.Popup = &panelLook;

    auto& title = Child(panel.sceneObject(), "Title");
    title.setAnchors({0, 1}, {1, 1});
    // Stretched along the panel's top edge: 40 free on each side leaves 860 - 80 = 780 of width,
    // and the height is 200 - 60 = 140.
    title.setOffsetMin({40, -200});
    title.setOffsetMax({-40, -60});
    auto& subtitle = Child(panel.sceneObject(), "Subtitle");
    subtitle.setAnchors({0, 0.5f}, {1, 0.5f});
    // Stretched across the panel's middle line, from 70 below it to 90 above: 160 high and 860 -
    // 120 = 740 wide.
    subtitle.setOffsetMin({60, -70});
    subtitle.setOffsetMax({-60, 90});

    auto& button = Child(panel.sceneObject(), "OkButton");
    button.setAnchors({0.5f, 0}, {0.5f, 0});
    button.setAnchoredPosition({0, 130});
    button.setSizeDelta({480, 150});
    auto& buttonImage = button.sceneObject().addComponent<ui::Image>();
    buttonImage.setSprite(ui::loadSprite(*res, "UI/RoundedRect"));
    buttonImage.setType(ui::Image::Type::Sliced);
    buttonImage.setColor({0.2f, 0.72f, 0.38f, 1.f});
    auto& okButton = button.sceneObject().addComponent<ui::Button>();
    auto& okText = Child(button.sceneObject(), "Label");
    okText.setAnchors({0, 0}, {1, 1});

    auto& view = root.addComponent<NoAdsAvailablePopupView>();
    view.OkButton = &okButton;
    view.Title = &UiBuild::Text(title, 64, {0.16f, 0.18f, 0.3f, 1.f});
    view.Subtitle = &UiBuild::Text(subtitle, 44, {0.35f, 0.38f, 0.5f, 1.f});
    view.OkLabel = &UiBuild::Text(okText, 60, {1.f, 1.f, 1.f, 1.f});
  });
}
