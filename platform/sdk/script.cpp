/*
 * Reads an SDK script from JSON and turns its entries into answers for the sandboxes. Load reads a
 * file and passes its text to Parse, which passes the parsed JSON to FromJson; there the nesting
 * depth is checked first, then the whole tree. A script with a problem is refused as a whole, with
 * the reason in the error text. Later, Answers looks up a path with Find and builds an AnswerList,
 * whose Next gives out one answer per call.
 */
#include "platform/sdk/script.h"

#include "platform/engine/io_log.h"
#include "platform/engine/json_reader.h"
#include "platform/engine/log.h"

#include <fmt/format.h>

#include <limits>
#include <mutex>
#include <set>

namespace sdk {
namespace {

// Checks one answer object; empty when it is sound.
std::string CheckAnswer(const nlohmann::json& answer, const std::string& where) {
  if (!answer.is_object()) return {};
  auto mode = answer.find("answer");
  if (mode != answer.end()) {
    if (!mode->is_string()) return fmt::format("{}: \"answer\" must be a text", where);
    const std::string m = mode->get<std::string>();
    if (m != "immediate" && m != "frames" && m != "worker" && m != "never") {
      return fmt::format("{}: unknown answer \"{}\" (immediate, frames, worker or never)", where, m);
    }
  }
  auto frames = answer.find("frames");
  // The type is tested first because get() throws on a text. The upper limit also keeps the later
  // cast to int in FromJsonAnswer from cutting the number.
  if (frames != answer.end() &&
      (!frames->is_number_integer() || frames->get<long long>() < 0 || frames->get<long long>() > 100'000'000)) {
    return fmt::format("{}: \"frames\" must be a whole number of frames, 0 or more", where);
  }
  // The sandboxes take these as int; a number beyond one is refused here, not cut later.
  for (const char* key : {"code", "closeAfterFrames", "clickAfterFrames", "rewardAmount", "adidAfterFrames"}) {
    auto field = answer.find(key);
    // Null is let through, but 3.0 is refused because it is not stored as an integer.
    if (field != answer.end() && !field->is_null() && (!field->is_number_integer() || !engine::jsonNumber<int>(*field)))
      return fmt::format("{}: \"{}\" must be a whole number from {} to {}", where, key, std::numeric_limits<int>::min(),
                         std::numeric_limits<int>::max());
  }
  return {};
}

// Walks the whole script and checks every object that looks like an answer.
std::string CheckTree(const nlohmann::json& node, const std::string& where) {
  if (node.is_object()) {
    // Each object in the tree is checked, wherever it stands, so a key such as "frames" or "code"
    // must keep these rules even in an object that is not used as an answer. The first problem
    // found ends the walk, and its place reads like "ads.load[1]".
    if (std::string error = CheckAnswer(node, where); !error.empty()) return error;
    for (const auto& [key, value] : node.items()) {
      if (std::string error = CheckTree(value, where.empty() ? key : where + "." + key); !error.empty()) return error;
    }
  } else if (node.is_array()) {
    for (std::size_t i = 0; i < node.size(); ++i) {
      if (std::string error = CheckTree(node[i], fmt::format("{}[{}]", where, i)); !error.empty()) return error;
    }
  }
  return {};
}

Answer FromJsonAnswer(const nlohmann::json& item, const Answer& fallback) {
  Answer answer = fallback;
  // The script's fields replace the fallback's and are not merged with them; only the mode and
  // frame count carry over. A bare value such as 5 becomes {"value": 5}.
  answer.fields = item.is_object() ? item : nlohmann::json{{"value", item}};
  auto mode = answer.fields.find("answer");
  if (mode != answer.fields.end() && mode->is_string()) {
    const std::string m = mode->get<std::string>();
    if (m == "immediate")
      answer.mode = AnswerMode::Immediate;
    else if (m == "frames")
      answer.mode = AnswerMode::AfterFrames;
    else if (m == "worker")
      answer.mode = AnswerMode::Worker;
    else if (m == "never")
      answer.mode = AnswerMode::Never;
  }
  auto frames = answer.fields.find("frames");
  if (frames != answer.fields.end() && frames->is_number_integer()) {
    // A frame count alone implies the mode: {"frames": 5} waits five frames even if the fallback
    // is immediate. With {"answer": "worker", "frames": 5} the named mode stays.
    answer.mode = mode == answer.fields.end() ? AnswerMode::AfterFrames : answer.mode;
    answer.frames = static_cast<int>(frames->get<long long>());
  }
  // {"frames": 0} passes the check but ends up as 1, the same minimum that AfterFrames and the
  // scheduler apply.
  if (answer.frames < 1) answer.frames = 1;
  return answer;
}

}  // namespace

void WarnUnreadable(std::string_view where, const nlohmann::json& value, std::string_view wanted) {
  std::string message = fmt::format("SDK script: {} is {}, not {}; its default is used", engine::logSafe(where),
                                    engine::logSafe(value.dump(), 80), wanted);
  // Once per place and value: a field read at every call would repeat its warning.
  static std::mutex mutex;
  static std::set<std::string> warned;
  {
    std::lock_guard lock(mutex);
    // After 256 different messages further ones are dropped, which bounds the set's memory in a
    // long run.
    if (warned.size() >= 256 || !warned.insert(message).second) return;
  }
  engine::logWarning("{}", message);
}

std::string Answer::FieldName(std::string_view key) { return fmt::format("an answer's \"{}\"", key); }

std::string Script::PathName(std::initializer_list<std::string_view> path) {
  std::string name;
  for (std::string_view key : path) {
    if (!name.empty()) name += '.';
    name += key;
  }
  return name;
}

std::string_view AnswerModeName(AnswerMode mode) {
  switch (mode) {
    case AnswerMode::Immediate:
      return "immediate";
    case AnswerMode::AfterFrames:
      return "frames";
    case AnswerMode::Worker:
      return "worker";
    case AnswerMode::Never:
      return "never";
  }
  return "?";
}

Answer Answer::Immediate(nlohmann::json fields) { return Answer{AnswerMode::Immediate, 1, std::move(fields)}; }
// A count below 1 is raised to 1, so the answer never claims to be due in the frame that gives it.
Answer Answer::AfterFrames(int frames, nlohmann::json fields) {
  return Answer{AnswerMode::AfterFrames, frames < 1 ? 1 : frames, std::move(fields)};
}
Answer Answer::Worker(nlohmann::json fields) { return Answer{AnswerMode::Worker, 1, std::move(fields)}; }
Answer Answer::Never() { return Answer{AnswerMode::Never, 1, nlohmann::json::object()}; }

Answer AnswerList::Next() {
  if (answers_.empty()) return fallback_;
  const Answer& answer = answers_[next_];
  // The index stops at the last answer, which then repeats: a list of A, B gives A, B, B, B.
  if (next_ + 1 < answers_.size()) ++next_;
  return answer;
}

Script Script::FromJson(const nlohmann::json& json, std::string* error) {
  Script script;
  std::string problem;
  if (!json.is_object()) {
    problem = "the SDK script must be a JSON object with one section per SDK";
  } else if (engine::jsonDepth(json) > engine::kJsonMaxDepth) {
    // The checks below and the copy recurse once per level.
    problem = fmt::format("the SDK script nests deeper than {} levels", engine::kJsonMaxDepth);
  } else {
    problem = CheckTree(json, "");
  }
  // Nothing has been stored yet, so the caller gets a default Script and no part of the refused
  // JSON.
  if (!problem.empty()) {
    if (error) *error = problem;
    return script;
  }
  script.json_ = json;
  // Clearing the text on success lets Load, and other callers that reuse a string, take an empty
  // text to mean success.
  if (error) error->clear();
  return script;
}

Script Script::Parse(std::string_view text, std::string* error) {
  std::string problem;
  const std::optional<nlohmann::json> json = engine::readJson(text, &problem);
  if (!json) {
    if (error) *error = fmt::format("the SDK script is not valid JSON: {}", problem);
    return Script{};
  }
  return FromJson(*json, error);
}

Script Script::Load(const std::filesystem::path& path, std::string* error) {
  const std::optional<std::string> text = engine::readTextFile(path);
  if (!text) {
    if (error) *error = fmt::format("cannot read the SDK script {}", engine::logSafe(path.string()));
    return Script{};
  }
  // Parse reports into a local text, so that the file's path can be put in front of the reason.
  std::string problem;
  Script script = Parse(*text, &problem);
  if (!problem.empty() && error)
    *error = fmt::format("{}: {}", engine::logSafe(path.string()), problem);
  else if (error)
    error->clear();
  return script;
}

// The pointer leads into json_ and is valid only while this Script lives unchanged. A missing key
// or a step through a non-object gives nullptr, but a key holding JSON null gives a pointer to
// that null.
const nlohmann::json* Script::Find(std::initializer_list<std::string_view> path) const {
  const nlohmann::json* node = &json_;
  for (std::string_view key : path) {
    if (!node->is_object()) return nullptr;
    auto it = node->find(key);
    if (it == node->end()) return nullptr;
    node = &*it;
  }
  return node;
}

AnswerList Script::Answers(std::initializer_list<std::string_view> path, const Answer& fallback) const {
  const nlohmann::json* node = Find(path);
  // An explicit null counts as a missing entry.
  if (node == nullptr || node->is_null()) return AnswerList(fallback);
  std::vector<Answer> answers;
  if (node->is_array()) {
    // The items keep their order, and each starts from the same fallback. An empty array leaves no
    // answers, so Next returns the fallback every time.
    for (const auto& item : *node) answers.push_back(FromJsonAnswer(item, fallback));
  } else {
    answers.push_back(FromJsonAnswer(*node, fallback));
  }
  return AnswerList(std::move(answers), fallback);
}

}  // namespace sdk
