#pragma once
// The level flow's view templates, built by code for the 1080 x 1920 reference with the
// Default theme's colours: the in-level HUD "<game> GameUi" (level label and bar, restart
// button, the places of the three boost buttons, the bottom bar with hint and skip) and the
// level-end popups "<game> LevelCompletePopup", "<game> LevelCompleteSkinPopup" and
// "<game> LevelFailPopup" (the last with revive). Texts come from the run's text table when
// a template is instantiated. The emoji pictures are drawn by code. The level-complete popups
// hold the coins of the win (shown while the game has a currency configuration).
//
// The HUD's pause button belongs to the app, which opens its own main menu from it: the app
// sets PauseButtonMaker, and each HUD then gets one in its top-left corner.
#include <functional>
#include <memory>
#include <string>

namespace engine {
class Resources;
class SceneObject;
}  // namespace engine
namespace ui {
struct Sprite;
}

namespace LevelTemplates {

// The names of the boost buttons' places in the HUD, left to right.
inline constexpr const char* kBoostPlaces[] = {"BoostButton0", "BoostButton1", "BoostButton2"};

enum class Emoji { Happy, Sad, Dizzy };
std::shared_ptr<const ui::Sprite> EmojiSprite(Emoji emoji);

// The HUD's bands over the board, in canvas units from the safe area's edges: every element
// at the top (label, bar, pause and restart) ends within kHudTopHeight of its top edge, and
// the bottom bar within kHudBottomHeight of its bottom edge. The game camera keeps the box
// between the two and the tray and boost buttons above the lower one.
inline constexpr float kHudTopHeight = 215.f;
inline constexpr float kHudBottomHeight = 280.f;

// Adds the pause button under the HUD's root; unset, the HUD has none.
inline std::function<void(engine::SceneObject& hud)> PauseButtonMaker;

void Register(engine::Resources& resources, const std::string& gameName = "Twinspot");

}  // namespace LevelTemplates
