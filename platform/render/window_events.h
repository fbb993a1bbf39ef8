#pragma once
// Window events and how they reach the engine. translateEvent turns an SDL event into one of
// ours (positions converted from window units to screen pixels with the origin at the bottom
// left); WindowEventRouter feeds them to the engine:
//  - the left mouse button and the motion while it is held drive pointer 0 exactly as one
//    finger would (a mouse moving with no button held is not a touch and is not fed); the
//    input's press filter sees the presses as it sees those of scripts and the bot;
//  - Escape (and the Android back key) is the back key; other keys go through as they are;
//  - typing is the input's text edits: the text input's composed text is inserted,
//    backspace (and its repeats while held) erases, enter submits; while a field wants
//    typing, the keys that type (space, letters) are text only, not keys;
//  - minimising the window or losing focus pauses the engine, restoring it (and focus
//    again) resumes it;
//  - closing asks the run loop to stop; the app then tears down as on any quit.
#include "platform/engine/input.h"
#include "platform/math/math.h"

#include <SDL.h>

#include <optional>
#include <string>

namespace engine {
class Engine;
}

namespace render {

struct WindowEvent {
  enum class Kind {
    PointerDown,
    PointerMove,
    PointerUp,
    KeyDown,
    KeyUp,
    Text,  // composed text from the text input
    Close,
    Minimized,
    Restored,
    FocusLost,
    FocusGained
  };
  Kind kind = Kind::PointerDown;
  math::Vec2 position{0.f};  // screen pixels, origin bottom left
  engine::Key key = engine::Key::Escape;
  bool repeat = false;  // KeyDown: a held key's repeat (only backspace repeats)
  std::string text;     // Text: UTF-8
};

// Null for events the app does not use. windowWidth/Height: the window in its own units;
// screenWidth/Height: the engine's screen in pixels.
std::optional<WindowEvent> translateEvent(const SDL_Event& event, int windowWidth, int windowHeight, int screenWidth,
                                          int screenHeight);

class WindowEventRouter {
 public:
  explicit WindowEventRouter(engine::Engine& engine) : engine_(engine) {}
  void route(const WindowEvent& event);
  bool closeRequested() const { return closeRequested_; }

 private:
  void updatePause();

  engine::Engine& engine_;
  bool pressed_ = false;
  bool minimized_ = false;
  bool focused_ = true;
  bool closeRequested_ = false;
};

}  // namespace render
