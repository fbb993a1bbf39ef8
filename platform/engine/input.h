#pragma once
// Input: pointers (mouse or touches) and keys. A window, a script or a bot feeds events at
// any time; the frame driver applies them at the start of the next frame's input phase, and
// the queries then answer for that frame ("went down this frame").
//
// Positions are screen pixels with the origin at the bottom left. A pointer that moves at
// least dragThreshold pixels from where it went down starts a drag; one released without
// dragging is a click.
//
// Typing reaches a focused text field as a frame's list of text edits, in the order typed:
// inserted text (UTF-8, as the keyboard's text input composes it), erasing the character
// before the caret (backspace and its repeats) and submitting (enter). The field that takes
// typing says so (setTextInputWanted), and the window turns its text input on and off to
// match; edits are kept whether anyone wants them or not, and last one frame.
//
// A press filter (setPressFilter) sees every press as it is fed, whoever feeds it: what is
// drawn over the app (an advert, a banner) takes the presses that land on it. A press it
// takes, with its moves and its release, never reaches the pointer state.
#include "platform/math/math.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace engine {

enum class Key {
  Escape,  // also the back key of a phone
  Return,
  Space,
  Backspace,
  Tab,
  Left,
  Right,
  Up,
  Down,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Y,  // letter keys the app uses as shortcuts
};
inline constexpr Key kBackKey = Key::Escape;

// Move comes for every movement, pressed or hovering, before the DragBegin or Drag it causes.
enum class PointerPhase { Down, Up, Click, Move, DragBegin, Drag, DragEnd };

struct TextEdit {
  enum class Kind { Insert, Erase, Submit };
  Kind kind = Kind::Insert;
  std::string text;  // Insert: what was typed
};

struct PointerEvent {
  PointerPhase phase = PointerPhase::Down;
  int pointerId = 0;
  math::Vec2 position{0.f, 0.f};
  math::Vec2 pressPosition{0.f, 0.f};  // where the pointer went down
  math::Vec2 delta{0.f, 0.f};          // movement since the pointer's previous event
  bool pressed = false;                // the pointer is down (true for Down, Move while down, Drag...)
};

class Input {
 public:
  // Asked about a pointer's press when it is fed (screen pixels, origin bottom left); true
  // takes it: the press, the pointer's moves while it is held and its release go nowhere.
  using PressFilter = std::function<bool(math::Vec2 position)>;

  // --- feeding (any time; applied in the next frame) -------------------------------------
  void feedPointerDown(int pointerId, math::Vec2 position);
  void feedPointerMove(int pointerId, math::Vec2 position);
  void feedPointerUp(int pointerId, math::Vec2 position);
  // Down and up at one place, in the same frame.
  void feedClick(math::Vec2 position, int pointerId = 0);
  void feedKeyDown(Key key);
  void feedKeyUp(Key key);
  // Down and up of a key in the same frame.
  void feedKeyPress(Key key);
  // Typing for a focused text field (see above); empty text is dropped.
  void feedText(std::string utf8);
  void feedTextErase();
  void feedTextSubmit();

  // Replaces the press filter (empty: every press reaches the pointer state). A press taken
  // before stays taken until its release.
  void setPressFilter(PressFilter filter) { pressFilter_ = std::move(filter); }

  // A text field has the focus and takes typing; the window starts its text input then.
  void setTextInputWanted(bool wanted) { textInputWanted_ = wanted; }
  bool textInputWanted() const { return textInputWanted_; }

  // --- queries about the current frame ---------------------------------------------------
  bool keyWentDown(Key key) const { return keysDown_.count(key) > 0; }
  bool keyWentUp(Key key) const { return keysUp_.count(key) > 0; }
  bool keyHeld(Key key) const { return keysHeld_.count(key) > 0; }

  bool pointerWentDown(int pointerId = 0) const;
  bool pointerWentUp(int pointerId = 0) const;
  bool pointerClicked(int pointerId = 0) const;
  bool pointerHeld(int pointerId = 0) const { return pointers_.count(pointerId) > 0; }
  bool pointerDragging(int pointerId = 0) const;
  bool anyPointerWentDown() const;
  // Last known position of the pointer (also after it went up); none before its first event.
  std::optional<math::Vec2> pointerPosition(int pointerId = 0) const;
  // This frame's pointer events in order (the UI's event system dispatches them; Move lets it
  // tell when a pointer leaves an element).
  const std::vector<PointerEvent>& events() const { return events_; }
  // This frame's typing in order.
  const std::vector<TextEdit>& textEdits() const { return textEdits_; }

  float dragThreshold() const { return dragThreshold_; }
  void setDragThreshold(float pixels) { dragThreshold_ = pixels > 0.f ? pixels : 0.f; }

  // Applies what was fed since the last call (the frame driver calls this once per frame).
  void beginFrame();
  // Forgets held keys and pointers, also presses the filter took (focus lost).
  void releaseAll();

 private:
  enum class Raw { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, Text };
  struct RawEvent {
    Raw kind;
    int pointerId = 0;
    math::Vec2 position{0.f, 0.f};
    Key key = Key::Escape;
    TextEdit edit{};
  };
  struct Pointer {
    math::Vec2 press{0.f, 0.f};
    math::Vec2 last{0.f, 0.f};
    bool dragging = false;
  };
  void apply(const RawEvent& e);
  bool hasEvent(PointerPhase phase, int pointerId) const;

  std::vector<RawEvent> queue_;
  std::vector<PointerEvent> events_;
  std::vector<TextEdit> textEdits_;
  bool textInputWanted_ = false;
  std::map<int, Pointer> pointers_;
  std::map<int, math::Vec2> lastPositions_;
  PressFilter pressFilter_;
  std::set<int> fedDown_;  // pointers fed down and not yet fed up (their presses not taken)
  std::set<int> taken_;    // pointers whose press the filter took, until their release
  std::set<Key> keysHeld_, keysDown_, keysUp_;
  float dragThreshold_ = 10.f;
};

}  // namespace engine
