#pragma once
// The level flow's view templates, built by code for the 1080 x 1920 reference with the
// Default theme's colours: the in-level HUD "<game> GameUi" (level label and bar, restart
// button, the places of the three boost buttons, the bottom bar with hint and skip) and the
// level-end popups "<game> LevelCompletePopup", "<game> LevelCompleteSkinPopup" and
// "<game> LevelFailPopup" (the last with revive). Texts come from the run's text table when
// a template is instantiated. The emoji pictures are drawn by code.
#include <memory>
#include <string>

namespace engine {
class Resources;
}
namespace ui {
struct Sprite;
}

namespace LevelTemplates {

// The names of the boost buttons' places in the HUD, left to right.
inline constexpr const char* kBoostPlaces[] = {"BoostButton0", "BoostButton1", "BoostButton2"};

enum class Emoji { Happy, Sad, Dizzy };
std::shared_ptr<const ui::Sprite> EmojiSprite(Emoji emoji);

void Register(engine::Resources& resources, const std::string& gameName = "Twinspot");

}  // namespace LevelTemplates
