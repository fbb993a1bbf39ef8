#pragma once
// How the sandboxes answer: the script. One JSON object with a section per SDK; each answer
// names its mode (at once, after N frames, from a worker thread, or never) and its own
// fields (a result, an error code, a value...). A list of answers is used in order, its last
// entry repeating; a single object is a list of one; a bare value is {"value": it}.
//
//   {"answer": "immediate"}                  at once, on the thread that made the call
//   {"answer": "frames", "frames": 30}       on the main thread, 30 frames later
//   {"answer": "worker"}                     on a worker thread
//   {"answer": "never"}                      never
//
// A path through the sections is a list of keys, "ads", "interstitial", "load".
#include "platform/engine/json_reader.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace sdk {

// A value read from the script as T, or the fallback (with one warning per place and value)
// when it is of another type or a number beyond what T holds. `where` makes the place's name
// ("ads.interstitial.revenue" in quotes, or an answer's "result") only when it is needed.
void WarnUnreadable(std::string_view where, const nlohmann::json& value, std::string_view wanted);
template <class T, class Where>
T Read(const nlohmann::json& value, const Where& where, T fallback) {
  if constexpr (std::is_same_v<T, bool>) {
    if (value.is_boolean()) return value.get<bool>();
    WarnUnreadable(where(), value, "true or false");
  } else if constexpr (std::is_arithmetic_v<T>) {
    if (auto number = engine::jsonNumber<T>(value)) return *number;
    WarnUnreadable(where(), value, std::is_integral_v<T> ? "a whole number the field holds" : "a number");
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (value.is_string()) return value.get<std::string>();
    WarnUnreadable(where(), value, "a text");
  } else {
    try {
      return value.get<T>();
    } catch (const nlohmann::json::exception&) {
      WarnUnreadable(where(), value, "of the field's type");
    }
  }
  return fallback;
}

enum class AnswerMode { Immediate, AfterFrames, Worker, Never };
std::string_view AnswerModeName(AnswerMode mode);  // "immediate", "frames", "worker", "never"

struct Answer {
  AnswerMode mode = AnswerMode::AfterFrames;
  int frames = 1;                                    // for AfterFrames; at least 1
  nlohmann::json fields = nlohmann::json::object();  // the answer's own fields

  static Answer Immediate(nlohmann::json fields = nlohmann::json::object());
  static Answer AfterFrames(int frames, nlohmann::json fields = nlohmann::json::object());
  static Answer Worker(nlohmann::json fields = nlohmann::json::object());
  static Answer Never();

  // A field of the answer, or the fallback when absent, of another type or, for a number,
  // beyond what T holds (those two are logged: the script says something the field cannot
  // take).
  static std::string FieldName(std::string_view key);  // an answer's "result"
  template <class T>
  T Get(std::string_view key, T fallback) const {
    auto it = fields.find(key);
    if (it == fields.end() || it->is_null()) return fallback;
    return Read<T>(
        *it, [key] { return FieldName(key); }, fallback);
  }
};

// Answers taken in turn; the last repeats. Empty: the default answer every time.
class AnswerList {
 public:
  AnswerList() = default;
  AnswerList(Answer fallback) : fallback_(std::move(fallback)) {}
  AnswerList(std::vector<Answer> answers, Answer fallback)
      : answers_(std::move(answers)), fallback_(std::move(fallback)) {}

  Answer Next();
  bool scripted() const { return !answers_.empty(); }

 private:
  std::vector<Answer> answers_;
  std::size_t next_ = 0;
  Answer fallback_;
};

class Script {
 public:
  Script() = default;
  // Reads a script; on any fault the error says what and where, and the script is empty
  // (every SDK keeps its defaults).
  static Script Parse(std::string_view text, std::string* error = nullptr);
  static Script FromJson(const nlohmann::json& json, std::string* error = nullptr);
  static Script Load(const std::filesystem::path& path, std::string* error = nullptr);

  // The answers at a path; a missing path gives the fallback every time. Answer objects
  // may leave out "answer": they take the fallback's mode and frames.
  AnswerList Answers(std::initializer_list<std::string_view> path, const Answer& fallback) const;
  // A plain value at a path (a section's setting such as "ads.interstitial.revenue"); a
  // value of another type or a number beyond what T holds gives the fallback (logged).
  const nlohmann::json* Find(std::initializer_list<std::string_view> path) const;
  template <class T>
  T Value(std::initializer_list<std::string_view> path, T fallback) const {
    const nlohmann::json* v = Find(path);
    if (v == nullptr || v->is_null()) return fallback;
    return Read<T>(
        *v, [path] { return "\"" + PathName(path) + "\""; }, fallback);
  }
  static std::string PathName(std::initializer_list<std::string_view> path);  // "ads.interstitial.revenue"

  const nlohmann::json& json() const { return json_; }

 private:
  nlohmann::json json_ = nlohmann::json::object();
};

}  // namespace sdk
