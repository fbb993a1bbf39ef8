/*
 * Builds the object trees of the app and game canvases in code and registers each under its
 * template name. Both come from one builder, with the sorting order as the only difference between
 * the calls. The builder stacks a top spacer, the content area and a bottom spacer in a vertical
 * column, and lays two full-size areas outside that column for what may cover the insets. It hands
 * these pieces to the SafeCanvasView and SafeAreaCanvas components on the root.
 */
#include "frame/modal/canvas_templates.h"

#include "entity/game/contexts.h"
#include "frame/modal/async_loading.h"
#include "frame/ui/safe_area.h"
#include "frame/ui/ui_element.h"
#include "frame/ui/ui_transitions.h"
#include "frame/ui/ui_widgets.h"
#include "frame/view/safe_canvas_view.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"

namespace {

// Falls back to 1080 by 1920 when the configuration entry is absent or holds null. The value is
// read while a canvas is being built, and nothing here applies a later change.
math::Vec2 ReferenceResolution() {
  ConfigContext& config = Contexts::sharedInstance().config();
  if (config.hasAppConfig() && config.appConfig().value) return config.appConfig().value->ReferenceResolution();
  return {1080.f, 1920.f};
}

// An area that fills the whole canvas, outside the safe-area layout.
EntityView* FullArea(engine::Scene& scene, engine::SceneObject& root, const char* name) {
  ui::RectTransform& rect = ui::createUiObject(scene, name, &root);
  rect.stretchToParent();
  // Without this the root's column would give the area a row of its own and override the stretch.
  rect.sceneObject().addComponent<ui::LayoutElement>().ignoreLayout = true;
  return &rect.sceneObject().addComponent<EntityView>();
}

// Starts at zero height and claims no spare height; the returned element is what SafeAreaCanvas
// holds as its Top or Bottom.
ui::LayoutElement* Spacer(engine::Scene& scene, engine::SceneObject& root, const char* name) {
  ui::RectTransform& rect = ui::createUiObject(scene, name, &root);
  auto& layout = rect.sceneObject().addComponent<ui::LayoutElement>();
  layout.preferredHeight = 0.f;
  layout.flexibleHeight = 0.f;
  return &layout;
}

// The dimming behind the top popup of a category: a themed backdrop, not themeable itself
// (the popup background sets its sprite and fades its colour).
void PopupBackground(engine::Scene& scene, engine::SceneObject& content, ModalCategory category) {
  ui::RectTransform& rect = ui::createUiObject(scene, "PopupBackground", &content);
  rect.stretchToParent();
  engine::SceneObject& object = rect.sceneObject();
  auto& image = object.addComponent<ui::Image>();
  image.setType(ui::Image::Type::Simple);
  object.addComponent<UiElement>().IsThemeable = false;
  auto& uiImage = object.addComponent<UiImage>();
  uiImage.Image = &image;
  auto& background = object.addComponent<UiBackground>();
  background.Image = &uiImage;
  background.Style = UiBackgroundStyle::PopupBackground;
  auto& dimming = object.addComponent<UiPopupBackground>();
  dimming.Background = &background;
  dimming.Category = category;
}

void BuildCanvas(engine::SceneObject& root, int sortingOrder, bool withPopupBackgrounds) {
  engine::Scene& scene = root.scene();
  root.markSurvivesSceneLoads();
  ui::requireRect(root);
  root.addComponent<ui::Canvas>().setSortingOrder(sortingOrder);
  auto& scaler = root.addComponent<ui::CanvasScaler>();
  scaler.setReferenceResolution(ReferenceResolution());
  // The layouts are authored for the reference: on a screen wider than it (a tablet) the
  // canvas keeps the reference height, so nothing slides off the bottom or under the banner.
  scaler.setScreenMatchMode(ui::CanvasScaler::ScreenMatchMode::Expand);
  auto& column = root.addComponent<ui::VerticalLayoutGroup>();
  column.childControlWidth = true;
  column.childControlHeight = true;
  column.childForceExpandWidth = true;
  // Spare height goes by flexibleHeight alone: if the spacers ask for 100 and 60 units of a
  // 1920-unit canvas, the content gets the other 1760.
  column.childForceExpandHeight = false;

  auto& canvasView = root.addComponent<SafeCanvasView>();
  // The creation order matters: the column lays out its children from top to bottom in sibling
  // order, and later siblings draw over earlier ones, so the background comes first and the
  // foreground last.
  canvasView.UnsafeBackground = FullArea(scene, root, "UnsafeBackground");
  auto& safe = root.addComponent<SafeAreaCanvas>();
  safe.Top = Spacer(scene, root, "TopInset");
  ui::RectTransform& content = ui::createUiObject(scene, "Content", &root);
  content.sceneObject().addComponent<ui::LayoutElement>().flexibleHeight = 1.f;
  canvasView.Content = &content.sceneObject().addComponent<EntityView>();
  safe.Bottom = Spacer(scene, root, "BottomInset");
  canvasView.UnsafeForeground = FullArea(scene, root, "UnsafeForeground");
  if (withPopupBackgrounds) {
    PopupBackground(scene, content.sceneObject(), ModalCategory::Popup);
    PopupBackground(scene, content.sceneObject(), ModalCategory::ModalPopup);
  }
}

}  // namespace

void RegisterCanvasTemplates(engine::Resources& resources) {
  resources.registerTemplate("Safe App Canvas", [](engine::SceneObject& root) {
    BuildCanvas(root, kAppCanvasSortingOrder, /*withPopupBackgrounds=*/true);
  });
  resources.registerTemplate("Safe Game Canvas", [](engine::SceneObject& root) {
    BuildCanvas(root, kGameCanvasSortingOrder, /*withPopupBackgrounds=*/true);
  });
  resources.registerTemplate("EventSystem", [](engine::SceneObject& root) {
    root.markSurvivesSceneLoads();
    root.addComponent<ui::EventSystem>();
  });
  RegisterAsyncLoadingTemplate(resources);
}
