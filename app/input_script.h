#pragma once
// Input scripts (--input FILE): one JSON object per line, each an event at a frame number or
// a clock time. Blank lines and lines starting with '#' are skipped.
//
//   {"frame": 120, "tap": [540, 960]}                 press and release at a screen point
//   {"frame": 130, "tap": "play"}                     the same on a named button of the top modal
//   {"time": 4.5, "drag": [100, 800], "to": [900, 800], "frames": 12}
//   {"frame": 200, "key": "back"}                     the back key ("backspace", "enter" and "f1", the
//                                                     developer panel's key, also)
//   {"frame": 210, "text": "a@b.c"}                   typing into the focused text field
//   {"frame": 300, "pause": true}  /  {"frame": 360, "resume": true}
//   {"frame": 400, "screenshot": "shot.png"}          the picture drawn so far, as a PNG
//   {"frame": 500, "quit": true}
//
// "frame": N is before frame N runs (the first frame is 1), so its input acts in frame N and
// a screenshot holds the picture of frame N-1. "time": T is before the first frame whose
// start is at least T seconds of real time into the run (with --fixed-dt, frame k starts at
// k times the step). Points are screen pixels from the top left, as on a screenshot. A drag
// presses at its start, moves in equal steps over "frames" frames (default 10) and releases
// at "to". Events at the same moment run in file order. The pointer events go through the
// engine's input as the mouse and touches do; typed text, backspace and enter as the
// keyboard's (a tap on a text field gives it the focus first). Typed text is never logged.
#include "platform/math/math.h"

#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

struct InputEvent {
  enum class Kind { Tap, TapButton, Drag, Back, Backspace, Enter, F1, Text, Pause, Resume, Screenshot, Quit };
  Kind kind = Kind::Tap;
  std::optional<long> frame;  // exactly one of frame and time is set
  std::optional<double> time;
  math::Vec2 at{0.f, 0.f};  // tap point, drag start (top-left pixels)
  math::Vec2 to{0.f, 0.f};  // drag end
  int frames = 10;          // drag length in frames
  std::string text;         // TapButton: the button name; Screenshot: the file; Text: what is typed
  int line = 0;             // where it stands in the file
};

class InputScript {
 public:
  // Nullopt for a malformed script, with "line N: what is wrong" in `error`.
  // The longest line read; a longer one is refused (an event line is well under 1 KB).
  static constexpr std::size_t kMaxLineBytes = 64 * 1024;
  static std::optional<InputScript> Parse(std::istream& in, std::string* error);
  static std::optional<InputScript> Load(const std::filesystem::path& file, std::string* error);

  const std::vector<InputEvent>& events() const { return events_; }
  bool hasScreenshots() const;

 private:
  std::vector<InputEvent> events_;
};

// Plays a script into an engine. BeforeFrame runs before every frame (also while the app is
// paused, so a resume can come); it returns false once the script has asked to quit.
class InputScriptPlayer {
 public:
  // Takes a screenshot (the app's renderer); false when none was written.
  using Screenshot = std::function<bool(const std::filesystem::path&)>;
  // Finds a named button of the top modal: its centre in engine screen pixels (bottom left).
  using FindButton = std::function<std::optional<math::Vec2>(const std::string&)>;

  InputScriptPlayer(InputScript script, engine::Engine& engine, Screenshot screenshot, FindButton findButton);

  // `frame` is the number of the frame about to run (1 for the first), `seconds` the real
  // clock at its start.
  bool BeforeFrame(long frame, double seconds);
  bool done() const { return remaining_ == 0 && drags_.empty(); }

 private:
  struct Drag {
    math::Vec2 from, to;  // engine pixels
    int steps = 1, step = 0;
  };
  math::Vec2 ToEngine(math::Vec2 topLeft) const;
  bool Run(const InputEvent& event);

  InputScript script_;
  engine::Engine& engine_;
  Screenshot screenshot_;
  FindButton findButton_;
  std::vector<bool> fired_;
  std::size_t remaining_ = 0;
  std::vector<Drag> drags_;
  bool quit_ = false;
};
