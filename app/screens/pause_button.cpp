#include "app/screens/pause_button.h"

#include "app/screens/main_menu_view.h"
#include "app/screens/screen_widgets.h"
#include "entity/game/contexts.h"
#include "frame/modal/modal_service.h"
#include "frame/ui/ui_buttons.h"
#include "frame/view/view_game_context_extension.h"
#include "platform/engine/scene_object.h"

#include <algorithm>
#include <vector>

namespace {
std::vector<Action>* GoBackActions() {
  AppContext& app = Contexts::sharedInstance().app();
  return app.hasGoBackActions() ? app.goBackActions().Value.get() : nullptr;
}
}  // namespace

void PauseButton::onEnable() {
  if (Button != nullptr) Button->AddClickListener(this, "OnClick", [this](auto*) { OnClick(); });
  // At the bottom of the list: the back key reaches it only when no screen, popup or loading
  // overlay holds an entry of its own, whatever order they were shown in.
  if (std::vector<Action>* list = GoBackActions()) {
    const Action entry(this, "OnBack", [this] { OnBack(); });
    if (std::find(list->begin(), list->end(), entry) == list->end()) list->insert(list->begin(), entry);
  }
}

void PauseButton::onDisable() {
  if (Button != nullptr) Button->RemoveClickListener(this, "OnClick");
  if (std::vector<Action>* list = GoBackActions())
    std::erase_if(*list, [this](const Action& a) { return a.target() == this && a.method() == "OnBack"; });
}

void PauseButton::OnBack() {
  // A screen without a back button of its own (the menu) adds no entry; the back key on it
  // does nothing, as it did before.
  if (ModalService::Instance != nullptr && ModalService::Instance->HasAnyModalUi()) return;
  if (Button == nullptr || !Button->RespondsToInteraction()) return;
  OnClick();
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
