#include "app/modal_buttons.h"

#include "entity/game/contexts.h"
#include "entity/game/view.h"
#include "frame/ui/ui_buttons.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/events.h"
#include "platform/ui/rect_transform.h"

#include <cctype>
#include <functional>

namespace modal_buttons {

std::string NormalName(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == ' ' || c == '_' || c == '-') continue;
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  constexpr std::string_view kSuffix = "button";
  if (out.size() > kSuffix.size() && out.compare(out.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0)
    out.resize(out.size() - kSuffix.size());
  return out;
}

GameEntity* TopModal(Contexts& contexts) {
  GameEntity* screen = nullptr;
  for (GameEntity* e : contexts.game().GetGroup(GameMatcher::TopModal()).GetEntities()) {
    if (e->isDestroyed() || !e->hasModalCategory()) continue;
    if (e->modalCategory().Value != ModalCategory::Screen) return e;
    screen = e;
  }
  return screen;
}

std::optional<Found> FindButton(Contexts& contexts, const std::vector<std::string>& names) {
  GameEntity* top = TopModal(contexts);
  if (top == nullptr || !top->hasView() || !top->view().Value) return std::nullopt;
  engine::SceneObject* root = top->view().Value->sceneObject();
  if (root == nullptr || !root->activeInHierarchy()) return std::nullopt;
  for (const std::string& wanted : names) {
    const std::string key = NormalName(wanted);
    std::optional<Found> found;
    std::function<void(engine::SceneObject&)> visit = [&](engine::SceneObject& object) {
      if (found || !object.activeInHierarchy()) return;
      if (NormalName(object.name()) == key && object.getComponent<ui::IPointerClickHandler>() != nullptr) {
        if (auto* rect = object.getComponent<ui::RectTransform>()) {
          const math::Rect r = rect->screenRect();
          bool responds = true;
          if (auto* button = object.getComponent<UiButtonBase>()) responds = button->RespondsToInteraction();
          if (auto* button = object.getComponent<ui::Button>()) responds = responds && button->interactable();
          found = Found{wanted, r.center(), responds};
          return;
        }
      }
      for (engine::SceneObject* child : object.children()) visit(*child);
    };
    visit(*root);
    if (found) return found;
  }
  return std::nullopt;
}

}  // namespace modal_buttons
