#include "app/screens/screen_templates.h"

#include "app/screens/app_popup_views.h"
#include "app/screens/main_menu_view.h"
#include "app/screens/screen_widgets.h"
#include "app/screens/settings_screen_view.h"
#include "frame/ui/ui_builders.h"
#include "frame/ui/ui_buttons.h"
#include "frame/ui/ui_labels.h"
#include "frame/ui/ui_palette.h"
#include "frame/ui/ui_transitions.h"
#include "frame/ui/ui_widgets.h"
#include "frame/view/assets.h"
#include "meta/skins/skin_screen_view.h"
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "services/misc/xpromo_view.h"

#include <nlohmann/json.hpp>

#include <string>
#include <tuple>

namespace {

using UiPalette::kBrandOrange;
using UiPalette::kBrandTeal;
using UiPalette::kWhite;

using ScreenWidgets::Builder;
using ScreenWidgets::Icon;

// A screen's root: full size, with its element and the slide animator.
UiScreen& ScreenRoot(engine::SceneObject& root) {
  ui::requireRect(root).stretchToParent();
  root.addComponent<UiElement>();
  return root.addComponent<UiScreen>();
}

// The two overlapping spots and the name: the game's logo.
void Logo(Builder& build, engine::SceneObject& parent, float y) {
  ui::RectTransform& logo = build.Rect(parent, "Logo", {0.5f, 0.5f}, {0.f, y}, {700.f, 520.f});
  for (const auto& [name, x, color] :
       {std::tuple{"SpotLeft", -95.f, kBrandOrange}, std::tuple{"SpotRight", 95.f, kBrandTeal}}) {
    ui::RectTransform& spot = build.Rect(logo.sceneObject(), name, {0.5f, 0.5f}, {x, 90.f}, {300.f, 300.f});
    spot.sceneObject().getComponent<UiElement>()->IsThemeable = false;
    build.Image(spot.sceneObject(), "UI/Knob", color).Image->setRaycastTarget(false);
  }
  ui::RectTransform& title = build.Rect(logo.sceneObject(), "Title", {0.5f, 0.5f}, {0.f, -170.f}, {760.f, 170.f});
  UiLabel& label = build.Label(title.sceneObject(), UiLabelStyle::Title, "", 140.f);
  label.Text("Twinspot");
}

// The hosted game's menu adds the skin button at the end of the icon row.
void AddSkinButton(engine::SceneObject& root, math::Vec2 position) {
  engine::SceneObject* button = Assets::Instantiate(true, SkinButton::TemplateName, &root);
  if (!button) {
    ecs::GetLogger("MainMenuView").Error("The skin button's template is missing; the menu has no skin button");
    return;
  }
  // The face takes the taps; its name is the one an input script taps ("skin").
  for (engine::SceneObject* child : button->children())
    if (child->name() == "Button") child->setName("SkinButton");
  ui::RectTransform& rect = ui::requireRect(*button);
  rect.setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  rect.setAnchoredPosition(position);
}

// The menu; the hosted game's menu also holds the game's skin button.
void BuildMainMenu(engine::SceneObject& root, bool skinButton) {
  Builder build(root.scene());
  ScreenRoot(root);
  build.Background(root);
  Logo(build, root, 420.f);

  UiButton& play = build.TextButton(root, "PlayButton", UiButtonStyle::Button, "MainMenu.PlayButton", {0.5f, 0.5f},
                                    {0.f, -220.f}, {640.f, 220.f}, 96.f);
  // The icon row: three buttons, or four with the skin button.
  const float step = skinButton ? 250.f : 260.f;
  const float first = skinButton ? -1.5f * step : -step;
  engine::SceneObject& settings =
      build.IconButton(root, "SettingsButton", {0.5f, 0.5f}, {first, -620.f}, 180.f, Icon::Settings);
  engine::SceneObject& rate =
      build.IconButton(root, "RateButton", {0.5f, 0.5f}, {first + step, -620.f}, 180.f, Icon::Rate);
  engine::SceneObject& instagram =
      build.IconButton(root, "InstagramButton", {0.5f, 0.5f}, {first + 2.f * step, -620.f}, 180.f, Icon::Instagram);
  if (skinButton) AddSkinButton(root, {first + 3.f * step, -620.f});
  // The reminder waits above the top edge (its pivot at its bottom) and slides down.
  UiButton& reminder = build.TextButton(root, "GdprReminderButton", UiButtonStyle::Subtle, "Gdpr.Reminder.Button",
                                        {0.5f, 1.f}, {0.f, -250.f}, {760.f, 130.f}, 44.f);
  ui::requireRect(reminder.sceneObject()).setPivot({0.5f, 0.f});
  // The maker's other apps, between the name and Play (last, so it flies in over the rest).
  BuildXpromoCard(root, {0.f, 30.f});

  auto& view = root.addComponent<MainMenuView>();
  view.PlayButton = &play;
  view.SettingsButton = settings.getComponent<UiImageButton>();
  view.RateButton = rate.getComponent<UiImageButton>();
  view.InstagramButton = instagram.getComponent<UiImageButton>();
  view.GdprReminderButton = &reminder;
}

void BuildSettingsScreen(engine::SceneObject& root) {
  Builder build(root.scene());
  UiScreen& screen = ScreenRoot(root);
  build.Background(root);
  engine::SceneObject& back = build.IconButton(root, "BackButton", {0.f, 1.f}, {120.f, -120.f}, 150.f, Icon::Close);
  screen.BackButton = back.getComponent<UiImageButton>();
  ui::RectTransform& title = build.Rect(root, "Title", {0.5f, 1.f}, {0.f, -320.f}, {800.f, 170.f});
  build.Label(title.sceneObject(), UiLabelStyle::Title, "Settings.Title", 110.f);

  auto& view = root.addComponent<SettingsScreenView>();
  view.SoundButton = &build.SwitchRow(root, "SoundButton", "Settings.SoundButton", 360.f, &view.SoundSwitch);
  view.VibrationButton =
      &build.SwitchRow(root, "VibrationButton", "Settings.VibrationButton", 160.f, &view.VibrationSwitch);
  view.RateButton = &build.PlainRow(root, "RateButton", "Settings.RateButton", -40.f, UiButtonStyle::Light);
  view.GdprButton = &build.PlainRow(root, "GdprButton", "Settings.GdprOptOutButton", -240.f, UiButtonStyle::Subtle);
}

// A popup's root over the whole canvas with its fading group; the panel carries the look.
UiPopup& PopupRoot(Builder& build, engine::SceneObject& root, math::Vec2 panelSize, engine::SceneObject** panel) {
  UiPopup& popup = UiBuild::PopupRoot(root);
  ui::RectTransform& rect = build.Rect(root, "Panel", {0.5f, 0.5f}, {0.f, 0.f}, panelSize);
  popup.Popup = &build.Image(rect.sceneObject(), "UI/Panel", kWhite, true);
  *panel = &rect.sceneObject();
  return popup;
}

UiLabel& PopupText(Builder& build, engine::SceneObject& panel, const char* name, UiLabelStyle style,
                   const std::string& key, float y, math::Vec2 size, float fontSize) {
  ui::RectTransform& rect = build.Rect(panel, name, {0.5f, 0.5f}, {0.f, y}, size);
  UiLabel& label = build.Label(rect.sceneObject(), style, key, fontSize);
  label.Label->setWordWrap(true);
  return label;
}

void BuildReachabilityPopup(engine::SceneObject& root) {
  Builder build(root.scene());
  engine::SceneObject* panel = nullptr;
  PopupRoot(build, root, {880.f, 720.f}, &panel);
  PopupText(build, *panel, "Title", UiLabelStyle::PopupTitle, "Reachability.Title", 220.f, {780.f, 140.f}, 80.f);
  PopupText(build, *panel, "Copy", UiLabelStyle::PopupCopy, "Reachability.Copy", 40.f, {760.f, 200.f}, 44.f);
  auto& view = root.addComponent<ReachabilityPopupView>();
  view.RetryButton = &build.TextButton(*panel, "RetryButton", UiButtonStyle::Accent2, "Reachability.RetryButton",
                                       {0.5f, 0.5f}, {0.f, -220.f}, {520.f, 160.f}, 60.f);
}

// The recorder's package id from the app configuration; empty (logged) when it is not a text.
std::string RecorderPackageId(engine::Resources& resources) {
  auto config = resources.load<nlohmann::json>("App Config");
  if (config && config->is_object()) {
    auto it = config->find(RecordingPopupView::kPackageIdKey);
    if (it != config->end() && it->is_string()) return it->get<std::string>();
  }
  ecs::GetLogger("RecordingPopupView").Warn("The app configuration names no screen-recorder package id");
  return {};
}

void BuildRecordingPopup(engine::SceneObject& root, engine::Resources& resources) {
  Builder build(root.scene());
  engine::SceneObject* panel = nullptr;
  PopupRoot(build, root, {880.f, 620.f}, &panel);
  // A debug popup: its texts are not translated.
  UiLabel& title = PopupText(build, *panel, "Title", UiLabelStyle::PopupTitle, "", 170.f, {780.f, 140.f}, 72.f);
  title.Text("Screen recording");
  UiLabel& copy = PopupText(build, *panel, "Copy", UiLabelStyle::PopupCopy, "", 10.f, {760.f, 160.f}, 44.f);
  copy.Text("Record the screen with the recorder app.");
  UiButton& button =
      build.TextButton(*panel, "Button", UiButtonStyle::Accent1, "", {0.5f, 0.5f}, {0.f, -190.f}, {520.f, 150.f}, 56.f);
  button.Label->Text("Open recorder");
  auto& view = root.addComponent<RecordingPopupView>();
  view.Button = &button;
  view.PackageId = RecorderPackageId(resources);
}

}  // namespace

void RegisterScreenTemplates(engine::Resources& resources) {
  resources.registerTemplate(MainMenuView::kDefaultTemplate,
                             [](engine::SceneObject& root) { BuildMainMenu(root, false); });
  resources.registerTemplate("Twinspot MainMenu", [](engine::SceneObject& root) { BuildMainMenu(root, true); });
  resources.registerTemplate(SettingsScreenView::kTemplate,
                             [](engine::SceneObject& root) { BuildSettingsScreen(root); });
  resources.registerTemplate(ReachabilityPopupView::kTemplate,
                             [](engine::SceneObject& root) { BuildReachabilityPopup(root); });
  // Templates outlive a run in the view caches: the popup reads the current engine's
  // resources when it is built, never the ones it was registered with.
  resources.registerTemplate(RecordingPopupView::kTemplate, [](engine::SceneObject& root) {
    if (engine::Engine* engine = engine::Engine::current()) BuildRecordingPopup(root, engine->resources());
  });
}
