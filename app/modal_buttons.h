#pragma once
// Finding the buttons of the modal on top, for the input script's named taps and the bot:
// the popup on top of the popup stack, else the screen on top of the screen stack. A button
// is an active object under the modal's view that takes pointer clicks; it is found by its
// name with case, blanks, '_', '-' and a trailing "Button" ignored ("Continue Button",
// "ContinueButton" and "continue" are all "continue").
#include "platform/math/math.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Contexts;
class GameEntity;
namespace engine {
class Engine;
}

namespace modal_buttons {

// The name as it is compared: lower case, without blanks, '_', '-' and a trailing "button".
std::string NormalName(std::string_view name);

// The modal on top (popup first, then screen), or null when none is open.
GameEntity* TopModal(Contexts& contexts);

struct Found {
  std::string name;        // the first of `names` that was found
  math::Vec2 screenPoint;  // the centre of the button in screen pixels (origin bottom left)
  // False while the button would ignore a press: a popup binds its buttons only while it is
  // fully shown, so a press during its fade in or out is lost.
  bool responds = true;
};
// The first of `names` (in their order) that names a button of the top modal.
std::optional<Found> FindButton(Contexts& contexts, const std::vector<std::string>& names);

// A button a player can tap outside the top modal: one of the level's HUD ("pause",
// "restart", "hint", "skip": any active UI button of the scene by its name), a boost button
// by its boost ("match", "shuffle", "same") or the bonus slot ("bonusslot"); its centre in
// screen pixels (origin bottom left). The boosts and the bonus slot are scene objects of the
// board, found where the game camera shows them.
std::optional<math::Vec2> FindGameButton(Contexts& contexts, engine::Engine& engine, const std::string& name);

// The named tap of an input script: the top modal's button, else the game's.
std::optional<math::Vec2> FindAnyButton(Contexts& contexts, engine::Engine& engine, const std::string& name);

}  // namespace modal_buttons
