#include "app/screens/pause_button.h"

#include "app/screens/main_menu_view.h"
#include "app/screens/screen_widgets.h"
#include "entity/game/contexts.h"
#include "frame/ui/ui_buttons.h"
#include "frame/view/view_game_context_extension.h"
#include "platform/engine/scene_object.h"

void PauseButton::onEnable() {
  if (Button != nullptr) Button->AddClickListener(this, "OnClick", [this](auto*) { OnClick(); });
}

void PauseButton::onDisable() {
  if (Button != nullptr) Button->RemoveClickListener(this, "OnClick");
}

void PauseButton::OnClick() {
  Contexts& contexts = Contexts::sharedInstance();
  const std::string menu = MainMenuView::TemplateName(contexts.app());
  // A second press while the menu the first one asked for is still coming (a quick double
  // tap, before the menu covers the button) asks for no second menu over it.
  for (GameEntity* e : contexts.game().GetGroup(GameMatcher::ModalCategory()).GetEntities())
    if (e->hasAsset() && e->asset().Value == menu && !e->isDestroyed()) return;
  contexts.gameState().isPause(true);
  ViewGameContextExtension::CreateGameScreen(contexts.game(), menu, true);
}

engine::SceneObject& AddPauseButton(engine::SceneObject& parent) {
  ScreenWidgets::Builder build(parent.scene());
  engine::SceneObject& object =
      build.IconButton(parent, "PauseButton", {0.f, 1.f}, {110.f, -110.f}, 150.f, ScreenWidgets::Icon::Pause);
  // Its field is set before it first becomes enabled, as a template sets it.
  const bool active = object.activeSelf();
  object.setActive(false);
  auto& pause = object.addComponent<PauseButton>();
  pause.Button = object.getComponent<UiButtonBase>();
  object.setActive(active);
  return object;
}
