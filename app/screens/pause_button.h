#pragma once
// PauseButton: the in-game button that pauses the round and brings the main menu back. It
// listens to its Button while its object is enabled; a click sets GameState Pause and
// requests the pooled menu of the active game. While enabled it also holds the lowest entry
// of the back-key list, so the back key in play does what a tap on it does; any screen or
// popup over the level keeps the back key for itself. AddPauseButton builds its look (a
// round button with two bars) for a HUD template to place. Main thread only.
#include "platform/engine/behaviour.h"

class UiButtonBase;
namespace engine {
class SceneObject;
}

class PauseButton : public engine::Behaviour {
 public:
  UiButtonBase* Button = nullptr;

  void OnClick();
  // The back key: a tap on the button, when nothing is shown over the level and the button
  // would take a tap.
  void OnBack();

 protected:
  void onEnable() override;
  void onDisable() override;
};

// A pause button under parent, anchored to its top-left corner; returns its object.
engine::SceneObject& AddPauseButton(engine::SceneObject& parent);
