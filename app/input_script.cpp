/*
 * Reads timed input events from lines of JSON and replays them into the engine. Each line goes
 * through ReadLine, the JSON reader and ParseEvent, and the first bad one refuses the whole
 * script, so a player never gets half of one. The player keeps a fired flag per event and a list
 * of drags under way; each BeforeFrame call first advances those drags, then hands the events that
 * are due to Run in file order. Quitting is final: from then on BeforeFrame returns false and
 * feeds nothing.
 */
#include "app/input_script.h"

#include "platform/engine/engine.h"
#include "platform/engine/io_log.h"
#include "platform/engine/json_reader.h"
#include "platform/engine/log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

using nlohmann::json;

// A point as [x, y] of finite numbers.
std::optional<math::Vec2> Point(const json& value) {
  if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) return std::nullopt;
  const double x = value[0].get<double>(), y = value[1].get<double>();
  // Within this bound whole pixels stay exact when narrowed to float, which holds every integer up
  // to 2^24.
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6 || std::fabs(y) > 1e6) return std::nullopt;
  return math::Vec2{static_cast<float>(x), static_cast<float>(y)};
}

// One line's event; an empty string when it is good, else what is wrong.
std::string ParseEvent(const json& line, InputEvent& event) {
  if (!line.is_object()) return "not a JSON object";
  const bool hasFrame = line.contains("frame"), hasTime = line.contains("time");
  // The two flags are equal when both fields are there or neither is.
  if (hasFrame == hasTime) return "give exactly one of \"frame\" and \"time\"";
  if (hasFrame) {
    const json& f = line["frame"];
    if (!f.is_number_integer() || f.get<long long>() < 1 || f.get<long long>() > 1'000'000'000)
      return "\"frame\" takes a whole number from 1 to 1000000000";
    event.frame = static_cast<long>(f.get<long long>());
  } else {
    const json& t = line["time"];
    // The type test comes first because get<double> throws on a value that is not a number.
    if (!t.is_number() || !std::isfinite(t.get<double>()) || t.get<double>() < 0.0 || t.get<double>() > 1e9)
      return "\"time\" takes seconds from 0 to 1000000000";
    event.time = t.get<double>();
  }
  int actions = 0;
  for (const char* key : {"tap", "drag", "key", "text", "pause", "resume", "screenshot", "quit"})
    actions += line.contains(key);
  // A line with only "frame" counts 0 and one with both "tap" and "key" counts 2; both are
  // refused.
  if (actions != 1) return "give exactly one of tap, drag, key, text, pause, resume, screenshot and quit";
  for (const auto& [key, value] : line.items()) {
    static const std::vector<std::string> known = {"frame", "time", "tap",   "drag",   "to",         "frames",
                                                   "key",   "text", "pause", "resume", "screenshot", "quit"};
    // Without this a misspelt "frames" would pass unnoticed and the drag would run at its default
    // length.
    if (std::find(known.begin(), known.end(), key) == known.end()) return "unknown field \"" + key + "\"";
  }
  if (line.contains("tap")) {
    const json& tap = line["tap"];
    // An empty string falls through to Point, which refuses anything but an array, so it ends in
    // the error below.
    if (tap.is_string() && !tap.get<std::string>().empty()) {
      event.kind = InputEvent::Kind::TapButton;
      event.text = tap.get<std::string>();
    } else if (auto at = Point(tap)) {
      event.kind = InputEvent::Kind::Tap;
      event.at = *at;
    } else {
      return "\"tap\" takes a point [x, y] or a button name";
    }
  } else if (line.contains("drag")) {
    const auto from = Point(line["drag"]);
    const auto to = line.contains("to") ? Point(line["to"]) : std::nullopt;
    if (!from || !to) return "a drag takes \"drag\": [x, y] and \"to\": [x, y]";
    event.kind = InputEvent::Kind::Drag;
    event.at = *from;
    event.to = *to;
    if (line.contains("frames")) {
      const json& n = line["frames"];
      if (!n.is_number_integer() || n.get<long long>() < 1 || n.get<long long>() > 100000)
        return "\"frames\" takes a whole number from 1 to 100000";
      event.frames = static_cast<int>(n.get<long long>());
    }
  } else if (line.contains("key")) {
    const json& key = line["key"];
    if (key == "back")
      event.kind = InputEvent::Kind::Back;
    else if (key == "backspace")
      event.kind = InputEvent::Kind::Backspace;
    else if (key == "enter")
      event.kind = InputEvent::Kind::Enter;
    else if (key == "f1")
      event.kind = InputEvent::Kind::F1;
    else
      return "\"key\" takes \"back\", \"backspace\", \"enter\" or \"f1\"";
  } else if (line.contains("text")) {
    const json& typed = line["text"];
    if (!typed.is_string() || typed.get<std::string>().empty()) return "\"text\" takes the text typed";
    event.kind = InputEvent::Kind::Text;
    event.text = typed.get<std::string>();
  } else if (line.contains("screenshot")) {
    const json& file = line["screenshot"];
    if (!file.is_string() || file.get<std::string>().empty()) return "\"screenshot\" takes a file name";
    event.kind = InputEvent::Kind::Screenshot;
    event.text = file.get<std::string>();
  } else {
    const char* key = line.contains("pause") ? "pause" : line.contains("resume") ? "resume" : "quit";
    // Only the JSON value true passes: "pause": false is an error, not a request to do nothing.
    if (line[key] != true) return std::string("\"") + key + "\" takes true";
    event.kind = line.contains("pause")    ? InputEvent::Kind::Pause
                 : line.contains("resume") ? InputEvent::Kind::Resume
                                           : InputEvent::Kind::Quit;
  }
  // The field check above lets these two names through on any line, so they are tied to drags
  // here, once the kind is known.
  if ((line.contains("to") || line.contains("frames")) && event.kind != InputEvent::Kind::Drag)
    return "\"to\" and \"frames\" belong to a drag";
  return {};
}

// Reads one line without its end into `text`, as std::getline does, but stops at `limit`
// bytes: a stream without line ends (a pipe of zeros) would otherwise grow the line until
// memory runs out. False at the end of the stream; `tooLong` when the limit was reached.
bool ReadLine(std::istream& in, std::string& text, std::size_t limit, bool& tooLong) {
  text.clear();
  tooLong = false;
  std::streambuf* buffer = in.rdbuf();
  if (!in.good() || buffer == nullptr) return false;
  for (;;) {
    // Kept as an int so that a byte of 0xFF is not mistaken for the end of the stream.
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(std::ios::eofbit);
      // A last line without a line end still counts; the next call then sees the eof bit and
      // returns false.
      return !text.empty();
    }
    if (c == '\n') return true;
    // Tested after the line end, so a line of exactly `limit` bytes is accepted and one more byte
    // is too long.
    if (text.size() == limit) {
      tooLong = true;
      return true;
    }
    text.push_back(static_cast<char>(c));
  }
}

}  // namespace

std::optional<InputScript> InputScript::Parse(std::istream& in, std::string* error) {
  InputScript script;
  std::string text;
  bool tooLong = false;
  // Blank and comment lines advance the number too, so errors name the line as it stands in the
  // file.
  for (int number = 1; ReadLine(in, text, kMaxLineBytes, tooLong); ++number) {
    if (tooLong) {
      if (error)
        *error = "line " + std::to_string(number) + ": longer than " + std::to_string(kMaxLineBytes) + " bytes";
      return std::nullopt;
    }
    // The carriage return is in the set so that an empty line of a CRLF file counts as blank.
    const std::size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string::npos || text[start] == '#') continue;
    InputEvent event;
    event.line = number;
    std::string why;
    const std::optional<json> line = engine::readJson(text, &why);
    why = line ? ParseEvent(*line, event) : "not valid JSON: " + why;
    if (!why.empty()) {
      if (error) *error = "line " + std::to_string(number) + ": " + why;
      return std::nullopt;
    }
    script.events_.push_back(std::move(event));
  }
  return script;
}

std::optional<InputScript> InputScript::Load(const std::filesystem::path& file, std::string* error) {
  // A directory opens as a stream too, and then reads as nothing: an empty script.
  std::error_code ec;
  // If this check itself fails it answers false, and opening the file below decides.
  if (std::filesystem::is_directory(file, ec)) {
    if (error) *error = "is a directory, not a script";
    return std::nullopt;
  }
  std::ifstream in(file);
  if (!in) {
    if (error) *error = "cannot read the file";
    return std::nullopt;
  }
  std::optional<InputScript> script = Parse(in, error);
  // A read that failed part way is no shorter script.
  if (script && in.bad()) {
    if (error) *error = "cannot read the file";
    return std::nullopt;
  }
  return script;
}

bool InputScript::hasScreenshots() const {
  for (const InputEvent& e : events_)
    if (e.kind == InputEvent::Kind::Screenshot) return true;
  return false;
}

// The counts come from script_, not from the parameter, which has been moved from by then. This
// relies on script_ being declared before fired_ and remaining_.
InputScriptPlayer::InputScriptPlayer(InputScript script, engine::Engine& engine, Screenshot screenshot,
                                     FindButton findButton)
    : script_(std::move(script)),
      engine_(engine),
      screenshot_(std::move(screenshot)),
      findButton_(std::move(findButton)),
      fired_(script_.events().size(), false),
      remaining_(script_.events().size()) {}

// Flips y, since the engine counts from the bottom: on a screen 1920 high, 100 from the top
// becomes 1820. The height is read at each call, so it is the current one.
math::Vec2 InputScriptPlayer::ToEngine(math::Vec2 topLeft) const {
  return {topLeft.x, static_cast<float>(engine_.screen().height()) - topLeft.y};
}

bool InputScriptPlayer::BeforeFrame(long frame, double seconds) {
  if (quit_) return false;
  engine::Input& input = engine_.input();
  // Drags under way move a step (and release at their last).
  for (auto it = drags_.begin(); it != drags_.end();) {
    // A drag from x 100 to 900 in 10 steps moves to 180 first. Pressed before frame 130, it makes
    // that move before frame 131 and reaches 900 and releases before frame 140, as new drags are
    // added only after this loop.
    ++it->step;
    const float t = static_cast<float>(it->step) / static_cast<float>(it->steps);
    const math::Vec2 p{it->from.x + (it->to.x - it->from.x) * t, it->from.y + (it->to.y - it->from.y) * t};
    input.feedPointerMove(0, p);
    if (it->step >= it->steps) {
      input.feedPointerUp(0, it->to);
      it = drags_.erase(it);
    } else {
      ++it;
    }
  }
  const auto& events = script_.events();
  // Scans the whole list because events need not be sorted by time; the fired flags keep each from
  // running twice.
  for (std::size_t i = 0; i < events.size() && !quit_; ++i) {
    if (fired_[i]) continue;
    const InputEvent& e = events[i];
    // An event whose moment was passed over still fires on the next call. The small tolerance
    // absorbs rounding in the clock: at 0.2999999999 seconds an event for 0.3 is due.
    const bool due = e.frame ? *e.frame <= frame : *e.time <= seconds + 1e-9;
    if (!due) continue;
    fired_[i] = true;
    // Counted before the event runs, so a tap that finds no button still counts as played.
    --remaining_;
    // Ends the loop as well, so events after a quit at the same moment do not run.
    if (!Run(e)) quit_ = true;
  }
  return !quit_;
}

bool InputScriptPlayer::Run(const InputEvent& e) {
  engine::Input& input = engine_.input();
  switch (e.kind) {
    case InputEvent::Kind::Tap:
      input.feedClick(ToEngine(e.at));
      break;
    case InputEvent::Kind::TapButton:
      // The position found is already in engine pixels, so unlike a plain tap it is not converted.
      // A player without a finder takes the warning path.
      if (const auto at = findButton_ ? findButton_(e.text) : std::nullopt) {
        engine::logDebug("Input script line {}: tap on '{}'", e.line, engine::logSafe(e.text));
        input.feedClick(*at);
      } else
        engine::logWarning(
            "Input script line {}: no button '{}' to tap (in the modal on top, the HUD, the boosts or the bonus slot); "
            "the tap is skipped",
            e.line, engine::logSafe(e.text));
      break;
    case InputEvent::Kind::Drag:
      input.feedPointerDown(0, ToEngine(e.at));
      // Only the press happens now; the drag starts at step 0 and BeforeFrame moves and releases
      // it.
      drags_.push_back(Drag{ToEngine(e.at), ToEngine(e.to), e.frames, 0});
      break;
    case InputEvent::Kind::Back:
      input.feedKeyPress(engine::kBackKey);
      break;
    case InputEvent::Kind::Backspace:
      // The key press and the text edit are separate inputs, so both are fed; Enter does the same
      // with a submit.
      input.feedKeyPress(engine::Key::Backspace);
      input.feedTextErase();
      break;
    case InputEvent::Kind::Enter:
      input.feedKeyPress(engine::Key::Return);
      input.feedTextSubmit();
      break;
    case InputEvent::Kind::Text:
      input.feedText(e.text);
      break;
    case InputEvent::Kind::F1:
      input.feedKeyPress(engine::Key::F1);
      break;
    case InputEvent::Kind::Pause:
      engine_.pause();
      break;
    case InputEvent::Kind::Resume:
      engine_.resume();
      break;
    case InputEvent::Kind::Screenshot:
      // A missing callback and a failed write are treated alike: a warning, and the script goes
      // on.
      if (!screenshot_ || !screenshot_(e.text))
        engine::logWarning("Input script line {}: no screenshot written to '{}'", e.line, engine::logSafe(e.text));
      break;
    case InputEvent::Kind::Quit:
      engine::logInfo("Input script line {}: quit", e.line);
      engine_.quit();
      // The only false result; BeforeFrame turns it into quit_.
      return false;
  }
  return true;
}
