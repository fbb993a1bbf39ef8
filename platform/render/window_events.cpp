/*
 * Turns SDL events into WindowEvents and applies them to the engine's input and pause state.
 * translateEvent keeps no state: it returns null for what has no mapping and passes mouse
 * positions through toScreen. WindowEventRouter remembers between events whether a press is under
 * way, whether the window is minimised or focused, and whether closing was asked for. Input events
 * return straight from the switch in route, while the minimise, restore and focus events break out
 * of it to reach updatePause. Events must be routed in the order they arrive, since a move or
 * release counts only after its press.
 */
#include "platform/render/window_events.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

#include <cstring>

namespace render {

namespace {

// Null makes translateEvent drop the key. Letters other than Y end up there, yet still arrive as
// typed text through SDL_TEXTINPUT.
std::optional<engine::Key> keyOf(SDL_Keycode code) {
  switch (code) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return engine::Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return engine::Key::Return;
    case SDLK_SPACE:
      return engine::Key::Space;
    case SDLK_BACKSPACE:
      return engine::Key::Backspace;
    case SDLK_TAB:
      return engine::Key::Tab;
    case SDLK_LEFT:
      return engine::Key::Left;
    case SDLK_RIGHT:
      return engine::Key::Right;
    case SDLK_UP:
      return engine::Key::Up;
    case SDLK_DOWN:
      return engine::Key::Down;
    case SDLK_y:
      return engine::Key::Y;
    default:
      break;
  }
  // Maps by offset, so SDLK_F3 becomes F1 + 2. This needs F1 to F12 to stay consecutive and in
  // order in engine::Key.
  if (code >= SDLK_F1 && code <= SDLK_F12) {
    return static_cast<engine::Key>(static_cast<int>(engine::Key::F1) + (code - SDLK_F1));
  }
  return std::nullopt;
}

// Scales each axis on its own, then flips y. With an 800x600 window and a 1600x1200 screen, (100,
// 50) becomes (200, 1200 - 100) = (200, 1100). A window size of zero falls back to a scale of 1
// instead of dividing by zero.
math::Vec2 toScreen(int x, int y, int windowWidth, int windowHeight, int screenWidth, int screenHeight) {
  const float sx = windowWidth > 0 ? static_cast<float>(screenWidth) / static_cast<float>(windowWidth) : 1.f;
  const float sy = windowHeight > 0 ? static_cast<float>(screenHeight) / static_cast<float>(windowHeight) : 1.f;
  return {static_cast<float>(x) * sx, static_cast<float>(screenHeight) - static_cast<float>(y) * sy};
}

}  // namespace

std::optional<WindowEvent> translateEvent(const SDL_Event& e, int windowWidth, int windowHeight, int screenWidth,
                                          int screenHeight) {
  WindowEvent out;
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT) return std::nullopt;
      out.kind = e.type == SDL_MOUSEBUTTONDOWN ? WindowEvent::Kind::PointerDown : WindowEvent::Kind::PointerUp;
      out.position = toScreen(e.button.x, e.button.y, windowWidth, windowHeight, screenWidth, screenHeight);
      return out;
    case SDL_MOUSEMOTION:
      out.kind = WindowEvent::Kind::PointerMove;
      out.position = toScreen(e.motion.x, e.motion.y, windowWidth, windowHeight, screenWidth, screenHeight);
      return out;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const auto key = keyOf(e.key.keysym.sym);
      if (!key) return std::nullopt;
      // A held backspace keeps erasing; other repeats are noise.
      if (e.key.repeat && !(e.type == SDL_KEYDOWN && *key == engine::Key::Backspace)) return std::nullopt;
      out.kind = e.type == SDL_KEYDOWN ? WindowEvent::Kind::KeyDown : WindowEvent::Kind::KeyUp;
      out.key = *key;
      out.repeat = e.key.repeat != 0;
      return out;
    }
    case SDL_TEXTINPUT:
      out.kind = WindowEvent::Kind::Text;
      // The length is capped at the array's size, so the copy stays inside it even without a
      // terminating zero.
      out.text.assign(e.text.text, ::strnlen(e.text.text, sizeof e.text.text));
      return out;
    case SDL_QUIT:
      out.kind = WindowEvent::Kind::Close;
      return out;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          out.kind = WindowEvent::Kind::Close;
          return out;
        case SDL_WINDOWEVENT_MINIMIZED:
          out.kind = WindowEvent::Kind::Minimized;
          return out;
        case SDL_WINDOWEVENT_RESTORED:
          out.kind = WindowEvent::Kind::Restored;
          return out;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          out.kind = WindowEvent::Kind::FocusLost;
          return out;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          out.kind = WindowEvent::Kind::FocusGained;
          return out;
        default:
          return std::nullopt;
      }
    default:
      return std::nullopt;
  }
}

void WindowEventRouter::route(const WindowEvent& e) {
  engine::Input& input = engine_.input();
  switch (e.kind) {
    case WindowEvent::Kind::PointerDown:
      // A second press before the release is dropped, so the input sees one down per up.
      if (pressed_) return;
      pressed_ = true;
      engine::logDebug("Pointer down at ({}, {})", e.position.x, e.position.y);
      input.feedPointerDown(0, e.position);
      return;
    case WindowEvent::Kind::PointerMove:
      if (pressed_) input.feedPointerMove(0, e.position);
      return;
    case WindowEvent::Kind::PointerUp:
      // Drops the late release of a press that updatePause has already forgotten.
      if (!pressed_) return;
      pressed_ = false;
      engine::logDebug("Pointer up at ({}, {})", e.position.x, e.position.y);
      input.feedPointerUp(0, e.position);
      return;
    case WindowEvent::Kind::KeyDown:
      // While a text field takes typing, a key that types (space, a letter) is text only,
      // so a shortcut on it does not fire.
      if (input.textInputWanted() && (e.key == engine::Key::Space || e.key == engine::Key::Y)) return;
      // A backspace held through four repeats feeds one key down but five erases.
      if (!e.repeat) input.feedKeyDown(e.key);
      if (e.key == engine::Key::Backspace) input.feedTextErase();
      if (e.key == engine::Key::Return && !e.repeat) input.feedTextSubmit();
      return;
    case WindowEvent::Kind::Text:
      input.feedText(e.text);  // never logged: it may be personal data
      return;
    case WindowEvent::Kind::KeyUp:
      input.feedKeyUp(e.key);
      return;
    case WindowEvent::Kind::Close:
      // SDL can send both a window close and a quit for one closing; the flag keeps that to one
      // log line.
      if (!closeRequested_) engine::logInfo("The window was closed");
      closeRequested_ = true;
      return;
    case WindowEvent::Kind::Minimized:
      minimized_ = true;
      break;
    case WindowEvent::Kind::Restored:
      minimized_ = false;
      break;
    case WindowEvent::Kind::FocusLost:
      focused_ = false;
      break;
    case WindowEvent::Kind::FocusGained:
      focused_ = true;
      break;
  }
  updatePause();
}

// Acts only when the flags disagree with the engine's paused state, so minimising and then losing
// focus pauses once. Both must clear before resuming: after Restored alone, focused_ is still
// false and the engine stays paused until FocusGained.
void WindowEventRouter::updatePause() {
  const bool away = minimized_ || !focused_;
  if (away && !engine_.paused()) {
    // A press that was held when the window went away never gets its release.
    pressed_ = false;
    engine::logInfo("The window is {}; pausing", minimized_ ? "minimised" : "out of focus");
    engine_.pause();
  } else if (!away && engine_.paused()) {
    engine::logInfo("The window is back; resuming");
    engine_.resume();
  }
}

}  // namespace render
