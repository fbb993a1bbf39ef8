/*
 * Turns a button's name into the screen point to tap. FindAnyButton asks FindButton first, which
 * searches the view of the entity TopModal picks, and falls back to FindGameButton, which walks
 * the whole scene. Both compare names through NormalName and search depth first, skipping an
 * inactive object with all its children. Nothing is cached, so a point holds only for the layout
 * and camera of the moment it was asked for.
 */
#include "app/modal_buttons.h"

#include "entity/game/contexts.h"
#include "entity/game/generated/Game.h"
#include "entity/game/view.h"
#include "frame/ui/ui_buttons.h"
#include "game/puzzle/views/boost_view.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/render/camera.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/events.h"
#include "platform/ui/rect_transform.h"

#include <cctype>
#include <functional>

namespace modal_buttons {

std::string NormalName(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == ' ' || c == '_' || c == '-') continue;
    // Cast first because tolower is undefined for negative values, which a byte outside ASCII can
    // be in a plain char.
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  constexpr std::string_view kSuffix = "button";
  // "No Thanks Button" becomes "nothanksbutton", 14 characters, and is cut to the 8 of "nothanks".
  // The strict comparison keeps a name that is just "Button" as "button" instead of emptying it.
  if (out.size() > kSuffix.size() && out.compare(out.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0)
    out.resize(out.size() - kSuffix.size());
  return out;
}

GameEntity* TopModal(Contexts& contexts) {
  GameEntity* screen = nullptr;
  for (GameEntity* e : contexts.game().GetGroup(GameMatcher::TopModal()).GetEntities()) {
    if (e->isDestroyed() || !e->hasModalCategory()) continue;
    if (e->modalCategory().Value != ModalCategory::Screen) return e;
    // A screen is only remembered, since a popup may still follow in the group. With several
    // screens the last one visited is returned.
    screen = e;
  }
  return screen;
}

std::optional<Found> FindButton(Contexts& contexts, const std::vector<std::string>& names) {
  GameEntity* top = TopModal(contexts);
  if (top == nullptr || !top->hasView() || !top->view().Value) return std::nullopt;
  engine::SceneObject* root = top->view().Value->sceneObject();
  if (root == nullptr || !root->activeInHierarchy()) return std::nullopt;
  // One walk of the tree per name, so the order of `names` outranks the position in the tree:
  // {"play", "continue"} gives "play" even if "continue" comes first under the root.
  for (const std::string& wanted : names) {
    const std::string key = NormalName(wanted);
    std::optional<Found> found;
    // A std::function, so that the lambda can call itself; `found` also stops the rest of the
    // walk.
    std::function<void(engine::SceneObject&)> visit = [&](engine::SceneObject& object) {
      if (found || !object.activeInHierarchy()) return;
      if (NormalName(object.name()) == key && object.getComponent<ui::IPointerClickHandler>() != nullptr) {
        if (auto* rect = object.getComponent<ui::RectTransform>()) {
          const math::Rect r = rect->screenRect();
          // An object with neither component counts as responding; with both, both must agree. A
          // button that does not respond is still returned, so the caller can wait for it.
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

namespace {

// The screen point of a board object as the game camera shows it; none behind the camera.
std::optional<math::Vec2> OnScreen(Contexts& contexts, const engine::SceneObject& object) {
  GameContext& game = contexts.game();
  if (!game.hasCamera() || !game.camera().Value) return std::nullopt;
  const math::Vec3 p = game.camera().Value->WorldToScreenPoint(object.position());
  // z is the depth in front of the camera. A point behind it would still give an x and y, but no
  // place to tap.
  if (p.z <= 0.f) return std::nullopt;
  return math::Vec2{p.x, p.y};
}

const char* BoostName(BoostType type) {
  switch (type) {
    case BoostType::Match:
      return "match";
    case BoostType::Shuffle:
      return "shuffle";
    case BoostType::Same:
      return "same";
    case BoostType::Time:
      return "time";
  }
  // Matches nothing, because FindGameButton has already turned away an empty key.
  return "";
}

}  // namespace

std::optional<math::Vec2> FindGameButton(Contexts& contexts, engine::Engine& engine, const std::string& name) {
  const std::string key = NormalName(name);
  if (key.empty()) return std::nullopt;
  // Rectangles are laid out before hit tests and draws; a run that has neither drawn nor
  // seen a pointer yet has them still unplaced.
  for (ui::Canvas* canvas : ui::rootCanvases(engine.scene())) canvas->updateLayout();
  // This branch never falls through to the scene walk: the first live slot with a scene object
  // decides, even when the camera does not show it.
  if (key == "bonusslot") {
    for (GameEntity* slot : contexts.game().GetGroup(GameMatcher::BonusTile()).GetEntities()) {
      if (slot->isDestroyed() || !slot->hasView() || !slot->view().Value) continue;
      if (engine::SceneObject* object = slot->view().Value->sceneObject()) return OnScreen(contexts, *object);
    }
    return std::nullopt;
  }
  std::optional<math::Vec2> found;
  std::function<void(engine::SceneObject&)> visit = [&](engine::SceneObject& object) {
    if (found || !object.activeInHierarchy()) return;
    if (auto* boost = object.getComponent<Twinspot::BoostView>(); boost && key == BoostName(boost->BoostType)) {
      found = OnScreen(contexts, object);
      // A boost the camera does not show is not the end: the object is still tried as a UI button,
      // then its children.
      if (found) return;
    }
    if (NormalName(object.name()) == key && object.getComponent<ui::IPointerClickHandler>() != nullptr)
      if (auto* rect = object.getComponent<ui::RectTransform>()) {
        found = rect->screenRect().center();
        return;
      }
    for (engine::SceneObject* child : object.children()) visit(*child);
  };
  for (engine::SceneObject* root : engine.scene().roots()) visit(*root);
  return found;
}

std::optional<math::Vec2> FindAnyButton(Contexts& contexts, engine::Engine& engine, const std::string& name) {
  // `responds` is dropped here, so a modal's button wins over a game button of the same name even
  // while it ignores presses.
  if (const auto found = FindButton(contexts, {name})) return found->screenPoint;
  return FindGameButton(contexts, engine, name);
}

}  // namespace modal_buttons
