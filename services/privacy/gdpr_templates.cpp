/*
 * Builds the widget trees of the consent views and registers each under its view's Name. A
 * registered function takes a root object, adds a panel (for the confirmation screen, a full
 * background) and the view component, then stores pointers to the new widgets in the view's public
 * members, through which the view's handlers reach them. Local helpers make rows, switches, info
 * buttons and input fields; two function templates share the layout of the message popups and of
 * the two data forms. Labels given a null key get their text later, from the view or the user.
 */
#include "services/privacy/gdpr_templates.h"

#include "frame/ui/ui_buttons.h"
#include "frame/ui/ui_element.h"
#include "frame/ui/ui_labels.h"
#include "frame/ui/ui_transitions.h"
#include "frame/ui/ui_widgets.h"
#include "platform/engine/engine.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/assets.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "services/misc/popup_parts.h"
#include "services/privacy/gdpr_delete_data.h"
#include "services/privacy/gdpr_popups.h"

namespace {

using math::Vec2;
using namespace popup_parts;

// An answer's text as a button that flips the switch beside it.
UiButton& RowText(engine::SceneObject& parent, const char* name, const char* key, Vec2 position) {
  // The row is 520 wide and 130 high. Callers place rows 160 apart, which leaves 30 units between
  // neighbours, so a taller row needs a larger step in the consent and settings popups.
  ui::RectTransform& rect = Child(parent, name, {0.5f, 0.5f}, position, {520.f, 130.f});
  auto& button = rect.sceneObject().addComponent<UiButton>();
  button.Label = &Label(rect.sceneObject(), UiLabelStyle::GdprCopy, key, 50.f, ui::HorizontalAlignment::Left);
  // A clear area over the whole row takes the taps; the text is no target.
  ui::RectTransform& hit = ui::createUiObject(parent.scene(), "HitArea", &rect.sceneObject());
  hit.stretchToParent();
  // Alpha 0 keeps the image invisible while it still covers the row, gaps between letters
  // included.
  hit.sceneObject().addComponent<ui::Image>().setColor({1.f, 1.f, 1.f, 0.f});
  button.Style = UiButtonStyle::Light;
  return button;
}

// The switch comes without a state: the view's Link sets it from the stored status. It works by
// itself or through the row button beside it, which the view ties to it with ListenFlip.
UiSwitch& Switch(engine::SceneObject& parent, const char* name, Vec2 position) {
  ui::RectTransform& rect = Child(parent, name, {0.5f, 0.5f}, position, {170.f, 90.f});
  auto& toggle = rect.sceneObject().addComponent<UiSwitch>();
  toggle.Outer = &Image(rect.sceneObject(), true);
  // At 156 by 76 inside 170 by 90, the inner image leaves a rim of 7 units of the outer one on
  // each side.
  toggle.Inner =
      &Image(Child(rect.sceneObject(), "Inner", {0.5f, 0.5f}, {0.f, 0.f}, {156.f, 76.f}).sceneObject(), true);
  toggle.Knob = &Image(Child(rect.sceneObject(), "Knob", {0.5f, 0.5f}, {0.f, 0.f}, {70.f, 70.f}).sceneObject(), false);
  // The knob is 70 wide, so at 40 from the middle its edge is at 75, 3 units inside the inner
  // image's half width of 78. That equals the 3 units left above and below it, (76 - 70) / 2.
  // Change these offsets together with the sizes.
  toggle.ToggleOnPosition = {40.f, 0.f};
  toggle.ToggleOffPosition = {-40.f, 0.f};
  return toggle;
}

UiImageButton& DetailsButton(engine::SceneObject& parent, const char* name, Vec2 position) {
  ui::RectTransform& rect = Child(parent, name, {0.5f, 0.5f}, position, {84.f, 84.f});
  auto& button = rect.sceneObject().addComponent<UiImageButton>();
  // Assigned first because the next line sets the sprite through this pointer.
  button.Image = &Image(rect.sceneObject(), false);
  button.Image->Sprite(parent.scene().engine()->resources().load<ui::Sprite>("UI/Knob"));
  // An info mark: an "i" in a ring of its colour (the disc is the panel's white).
  constexpr math::Color kMark{0.25f, 0.3f, 0.45f, 1.f};
  // 64 across on an 84 disc, so 10 units of the disc show outside the ring.
  ui::RectTransform& ring = Child(rect.sceneObject(), "Ring", {0.5f, 0.5f}, {0.f, 0.f}, {64.f, 64.f});
  auto& ringImage = ring.sceneObject().addComponent<ui::Image>();
  ringImage.setSprite(parent.scene().engine()->resources().load<ui::Sprite>("UI/Ring"));
  ringImage.setColor(kMark);
  // Neither the ring nor the letter takes taps, so a tap in the middle is left to the disc, which
  // belongs to the button.
  ringImage.setRaycastTarget(false);
  ui::RectTransform& mark = Child(rect.sceneObject(), "Mark", {0.5f, 0.5f}, {0.f, 0.f}, {84.f, 84.f});
  auto& text = mark.sceneObject().addComponent<ui::Label>();
  text.setText("i");
  text.setFontSize(44.f);
  text.setColor(kMark);
  text.setAlignment({ui::HorizontalAlignment::Center, ui::VerticalAlignment::Middle});
  text.setRaycastTarget(false);
  return button;
}

// Makes a caption and, below it, the input box. The position is that of the box; the caption goes
// 100 higher on the same parent, so a caller must leave room above. Both captions of a form are
// named "Caption", so that name does not tell them apart.
UiInputField& Field(engine::SceneObject& parent, const char* name, const char* captionKey, const char* placeholderKey,
                    Vec2 position) {
  TextAt(parent, "Caption", UiLabelStyle::GdprCopy, captionKey, position + Vec2{0.f, 100.f}, {760.f, 70.f}, 44.f);
  ui::RectTransform& rect = Child(parent, name, {0.5f, 0.5f}, position, {760.f, 120.f});
  Image(rect.sceneObject(), true).Color({0.93f, 0.94f, 0.97f, 1.f});
  auto& field = rect.sceneObject().addComponent<UiInputField>();
  // No key here: this label shows what the user types or what the view sets. It has the same size
  // and place as the placeholder, so the two texts line up, with 30 units free at each side of the
  // 760 wide box.
  field.Label = &Label(Child(rect.sceneObject(), "Text", {0.5f, 0.5f}, {0.f, 0.f}, {700.f, 100.f}).sceneObject(),
                       UiLabelStyle::InputFieldPopup, nullptr, 46.f, ui::HorizontalAlignment::Left);
  field.Placeholder =
      &Label(Child(rect.sceneObject(), "Placeholder", {0.5f, 0.5f}, {0.f, 0.f}, {700.f, 100.f}).sceneObject(),
             UiLabelStyle::InputFieldPlaceholderPopup, placeholderKey, 46.f, ui::HorizontalAlignment::Left);
  return field;
}

// A small popup: title, copy and one button.
template <class View>
View& MessagePopup(engine::SceneObject& root, const char* titleKey, const char* copyKey, Vec2 panelSize) {
  engine::SceneObject& panel = PopupRoot(root, panelSize);
  // Positions count from the panel's middle, so half the height is its top edge. For a 700 high
  // panel, top is 350 and the title sits at 230.
  const float top = panelSize.y / 2.f;
  TextAt(panel, "Title", UiLabelStyle::PopupTitle, titleKey, {0.f, top - 120.f}, {panelSize.x - 100.f, 130.f}, 76.f);
  // The copy's height is what remains after 460 units for the rest: 240 in a 700 high panel, 300
  // in a 760 high one. The panel must therefore be higher than 460. A null key leaves the copy
  // out, as the privacy-policy popup does to place its own two lines.
  if (copyKey != nullptr)
    TextAt(panel, "Copy", UiLabelStyle::PopupCopy, copyKey, {0.f, 20.f}, {panelSize.x - 120.f, panelSize.y - 460.f},
           48.f);
  // The view goes on the root, not on the panel. No button is made here; the caller adds one and
  // stores it in the returned view, as GdprFailPopup's builder does.
  return root.addComponent<View>();
}

void RegisterConsentPopup(engine::Resources& res) {
  res.registerTemplate(GdprPopup::Name, [](engine::SceneObject& root) {
    engine::SceneObject& panel = PopupRoot(root, {960.f, 1560.f});
    auto& view = root.addComponent<GdprPopup>();
    // No key, because GdprPopup::Link writes the title with the product name in it.
    view.Title = &TextAt(panel, "Title", UiLabelStyle::GdprTitle, nullptr, {0.f, 650.f}, {860.f, 150.f}, 76.f);
    TextAt(panel, "Subtitle", UiLabelStyle::GdprCopy, "Gdpr.Text", {0.f, 480.f}, {840.f, 190.f}, 46.f);
    // Each answer is a row of three widgets at one height: text at x -140, switch at 230, details
    // button at 390. Keep the y values of a row equal when moving it; the rows step down by 160,
    // from 260 to 100 to -60.
    view.AdvertisingButton = &RowText(panel, "AdvertisingButton", "Gdpr.Advertising", {-140.f, 260.f});
    view.AdvertisingSwitch = &Switch(panel, "AdvertisingSwitch", {230.f, 260.f});
    view.AdvertisingDetailsButton = &DetailsButton(panel, "AdvertisingDetailsButton", {390.f, 260.f});
    view.AnalyticsButton = &RowText(panel, "AnalyticsButton", "Gdpr.Analytics", {-140.f, 100.f});
    view.AnalyticsSwitch = &Switch(panel, "AnalyticsSwitch", {230.f, 100.f});
    view.AnalyticsDetailsButton = &DetailsButton(panel, "AnalyticsDetailsButton", {390.f, 100.f});
    view.AgeButton = &RowText(panel, "AgeButton", "Gdpr.Age", {-140.f, -60.f});
    view.AgeSwitch = &Switch(panel, "AgeSwitch", {230.f, -60.f});
    view.AgeDetailsButton = &DetailsButton(panel, "AgeDetailsButton", {390.f, -60.f});
    view.DetailsButton = &Button(panel, "DetailsButton", UiButtonStyle::Subtle, "Gdpr.DetailsButton", {0.f, -360.f});
    view.StartButton = &Button(panel, "StartButton", UiButtonStyle::Accent1, "Gdpr.StartButton", {0.f, -580.f});
  });
}

void RegisterSettingsPopup(engine::Resources& res) {
  res.registerTemplate(GdprOptOutPopup::Name, [](engine::SceneObject& root) {
    // As tall as the consent popup: a taller panel runs under the banner advert.
    engine::SceneObject& panel = PopupRoot(root, {960.f, 1560.f});
    auto& view = root.addComponent<GdprOptOutPopup>();
    TextAt(panel, "Title", UiLabelStyle::GdprTitle, "Gdpr.OptOut.Title", {0.f, 650.f}, {860.f, 140.f}, 76.f);
    TextAt(panel, "Subtitle", UiLabelStyle::GdprCopy, "Gdpr.OptOut.Subtitle", {0.f, 525.f}, {840.f, 100.f}, 46.f);
    // The same rows as in the consent popup but 130 higher, as there is no age row and the data
    // buttons and policy lines need the space below.
    view.AdvertisingButton = &RowText(panel, "AdvertisingButton", "Gdpr.Advertising", {-140.f, 390.f});
    view.AdvertisingSwitch = &Switch(panel, "AdvertisingSwitch", {230.f, 390.f});
    view.AdvertisingDetailsButton = &DetailsButton(panel, "AdvertisingDetailsButton", {390.f, 390.f});
    view.AnalyticsButton = &RowText(panel, "AnalyticsButton", "Gdpr.Analytics", {-140.f, 230.f});
    view.AnalyticsSwitch = &Switch(panel, "AnalyticsSwitch", {230.f, 230.f});
    view.AnalyticsDetailsButton = &DetailsButton(panel, "AnalyticsDetailsButton", {390.f, 230.f});
    view.AccessDataButton =
        &Button(panel, "AccessDataButton", UiButtonStyle::Subtle, "Gdpr.OptOut.AccessDataButton", {0.f, 20.f});
    view.DeleteDataButton =
        &Button(panel, "DeleteDataButton", UiButtonStyle::Subtle, "Gdpr.OptOut.DeleteDataButton", {0.f, -170.f});
    // Both policy lines start without text, and GdprOptOutPopup::OnShown fills them. They are 70
    // high and 70 apart, so they touch and read as one paragraph.
    view.AppPrivacyPolicyPart1 =
        &TextAt(panel, "AppPrivacyPolicyPart1", UiLabelStyle::GdprCopy, nullptr, {0.f, -350.f}, {840.f, 70.f}, 42.f);
    view.AppPrivacyPolicyPart2 =
        &TextAt(panel, "AppPrivacyPolicyPart2", UiLabelStyle::GdprCopy, nullptr, {0.f, -420.f}, {840.f, 70.f}, 42.f);
    view.SaveButton = &Button(panel, "SaveButton", UiButtonStyle::Accent1, "Gdpr.OptOut.SaveButton", {0.f, -605.f});
  });
}

void RegisterConfirmationScreen(engine::Resources& res) {
  res.registerTemplate(GdprOptOutConfirmationScreenView::Name, [](engine::SceneObject& root) {
    // A full screen has no panel: the root itself is stretched, and the texts and buttons are
    // placed straight on it.
    ui::requireRect(root).stretchToParent();
    root.addComponent<UiElement>();
    root.addComponent<UiScreen>();
    ui::RectTransform& backdrop = ui::createUiObject(root.scene(), "Background", &root);
    backdrop.stretchToParent();
    backdrop.sceneObject().addComponent<UiElement>();
    auto& background = backdrop.sceneObject().addComponent<UiBackground>();
    background.Image = &Image(backdrop.sceneObject(), false);
    background.Style = UiBackgroundStyle::GdprBackground;
    auto& view = root.addComponent<GdprOptOutConfirmationScreenView>();
    TextAt(root, "Title", UiLabelStyle::GdprTitle, "Gdpr.OptOut.Confirmation.Title", {0.f, 420.f}, {900.f, 160.f},
           88.f);
    TextAt(root, "Text", UiLabelStyle::GdprCopy, "Gdpr.OptOut.Confirmation.Text", {0.f, 180.f}, {880.f, 260.f}, 52.f);
    // Here the accent style marks the way back and the subtle one confirms; on the other views the
    // accent button carries the view's main action forward or closes it.
    view.GoBackButton =
        &Button(root, "GoBackButton", UiButtonStyle::Accent1, "Gdpr.OptOut.Confirmation.GoBackButton", {0.f, -180.f});
    view.ConfirmButton =
        &Button(root, "ConfirmButton", UiButtonStyle::Subtle, "Gdpr.OptOut.Confirmation.ConfirmButton", {0.f, -400.f});
  });
}

void RegisterSmallPopups(engine::Resources& res) {
  res.registerTemplate(GdprDetailsPoppup::Name, [](engine::SceneObject& root) {
    engine::SceneObject& panel = PopupRoot(root, {960.f, 1300.f});
    auto& view = root.addComponent<GdprDetailsPoppup>();
    // Without a key, since GdprDetailsPoppup::Link sets the title with the product name.
    view.Title = &TextAt(panel, "Title", UiLabelStyle::GdprTitle, nullptr, {0.f, 530.f}, {860.f, 150.f}, 70.f);
    TextAt(panel, "Text", UiLabelStyle::GdprCopy, "Gdpr.Details.Text", {0.f, 370.f}, {840.f, 120.f}, 44.f);
    // The purposes a clear step apart, also where each takes two lines (Greek, Russian).
    TextAt(panel, "Statistics", UiLabelStyle::GdprCopy, "Gdpr.Details.Text.Statistics", {0.f, 235.f}, {840.f, 110.f},
           44.f);
    // The three purposes are 130 apart (235, 105, -25) and 110 high, which keeps 20 units between
    // them even when a text fills its box.
    TextAt(panel, "Advertising", UiLabelStyle::GdprCopy, "Gdpr.Details.Text.Advertising", {0.f, 105.f}, {840.f, 110.f},
           44.f);
    TextAt(panel, "Bugs", UiLabelStyle::GdprCopy, "Gdpr.Details.Text.Bugs", {0.f, -25.f}, {840.f, 110.f}, 44.f);
    TextAt(panel, "Text2", UiLabelStyle::GdprCopy, "Gdpr.Details.Text2", {0.f, -190.f}, {840.f, 140.f}, 44.f);
    view.BackButton =
        &Button(panel, "BackButton", UiButtonStyle::Accent1, "Gdpr.Details.Text.BackButton", {0.f, -480.f});
  });
  res.registerTemplate(GdprPrivacyPolicyPopup::Name, [](engine::SceneObject& root) {
    auto& view = MessagePopup<GdprPrivacyPolicyPopup>(root, "Gdpr.AppPrivacyPolicy.Title", nullptr, {900.f, 640.f});
    // MessagePopup returns the view, not the panel, so the panel is looked up by name. The name
    // must stay the one PopupRoot gives it, here and in the other lookups.
    engine::SceneObject& panel = *root.findChild("Panel");
    // Filled by GdprPrivacyPolicyPopup::OnShown. At 80 high and 100 apart, the two lines keep a
    // gap of 20.
    view.AppPrivacyPolicyPart1 =
        &TextAt(panel, "AppPrivacyPolicyPart1", UiLabelStyle::GdprCopy, nullptr, {0.f, 20.f}, {800.f, 80.f}, 46.f);
    view.AppPrivacyPolicyPart2 =
        &TextAt(panel, "AppPrivacyPolicyPart2", UiLabelStyle::GdprCopy, nullptr, {0.f, -80.f}, {800.f, 80.f}, 46.f);
  });
  // The partner views have no widget members to fill, so the returned view is not used.
  res.registerTemplate(GdprAdvertisingPartnersPopup::Name, [](engine::SceneObject& root) {
    MessagePopup<GdprAdvertisingPartnersPopup>(root, "Gdpr.Advertising.Title", "Gdpr.Advertising.Partners",
                                               {900.f, 700.f});
  });
  res.registerTemplate(GdprAnalyticsPartnersPopup::Name, [](engine::SceneObject& root) {
    MessagePopup<GdprAnalyticsPartnersPopup>(root, "Gdpr.Analytics.Title", "Gdpr.Analytics.Partners", {900.f, 700.f});
  });
  res.registerTemplate(GdprFailPopup::Name, [](engine::SceneObject& root) {
    auto& view = MessagePopup<GdprFailPopup>(root, "Gdpr.Fail.Title", "Gdpr.Fail.Subtitle", {900.f, 760.f});
    // This button is given its own size, 480 by 150. Its lower edge is at -325, 55 units above the
    // panel's edge at -380.
    view.OkButton = &Button(*root.findChild("Panel"), "OkButton", UiButtonStyle::Accent1, "Gdpr.Fail.ContinueButton",
                            {0.f, -250.f}, {480.f, 150.f});
  });
}

// Works for any view with the members EmailInputLabel, AdvertisingIdLabel and SendRequestButton;
// both data forms have them without sharing a base that declares them, so renaming one member
// means changing both classes.
template <class View>
View& FormPopup(engine::SceneObject& root, const char* titleKey, const char* subtitleKey) {
  engine::SceneObject& panel = PopupRoot(root, {960.f, 1260.f});
  auto& view = root.addComponent<View>();
  TextAt(panel, "Title", UiLabelStyle::PopupTitle, titleKey, {0.f, 500.f}, {860.f, 140.f}, 76.f);
  TextAt(panel, "Subtitle", UiLabelStyle::PopupCopy, subtitleKey, {0.f, 340.f}, {840.f, 160.f}, 44.f);
  view.EmailInputLabel =
      &Field(panel, "EmailInputLabel", "Gdpr.Data.EmailLabel", "Gdpr.Data.EmailLabel.Placeholder", {0.f, 110.f});
  // Built like the e-mail field for both forms. Whether the user may type in it is decided by the
  // view's Link: read-only in the access form, editable in the deletion form.
  view.AdvertisingIdLabel = &Field(panel, "AdvertisingIdLabel", "Gdpr.Data.AdvertisingIdLabel",
                                   "Gdpr.Data.AdvertisingIdLabel.Placeholder", {0.f, -160.f});
  view.SendRequestButton =
      &Button(panel, "SendRequestButton", UiButtonStyle::Accent1, "Gdpr.Data.SendButton", {0.f, -460.f});
  return view;
}

}  // namespace

// Registers a template for each consent view opened by name, the two data forms included. A new
// view needs its registration here, under the same Name its opener uses.
void RegisterGdprTemplates(engine::Resources& resources) {
  RegisterConsentPopup(resources);
  RegisterSettingsPopup(resources);
  RegisterConfirmationScreen(resources);
  RegisterSmallPopups(resources);
  resources.registerTemplate(GdprAccessDataPopup::Name, [](engine::SceneObject& root) {
    auto& view = FormPopup<GdprAccessDataPopup>(root, "Gdpr.Data.Access.Title", "Gdpr.Data.Access.Subtitle");
    // Placed between the id field at -160 and the send button at -460. It has no text yet, and
    // GdprAccessDataPopup::Link hides it until the send button is pressed.
    view.Notice = &TextAt(*root.findChild("Panel"), "Notice", UiLabelStyle::PopupCopy, nullptr, {0.f, -320.f},
                          {840.f, 110.f}, 40.f);
  });
  resources.registerTemplate(GdprDeleteDataPopup::Name, [](engine::SceneObject& root) {
    // The shared form is complete for this view: it has no notice, and its outcome shows as
    // closing or as GdprFailPopup.
    FormPopup<GdprDeleteDataPopup>(root, "Gdpr.Data.Delete.Title", "Gdpr.Data.Delete.Subtitle");
  });
}
