// The SDK script (--sdk-script FILE): the parse, then every read the sandboxes make of it: the
// answer lists at each path (taken in turn, the last repeating) and their fields, and the
// plain values of the sections, as each type a sandbox asks for.
#include "platform/sdk/script.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

void ReadAnswers(sdk::AnswerList answers) {
  for (int turn = 0; turn < 3; ++turn) {
    const sdk::Answer answer = answers.Next();
    (void)sdk::AnswerModeName(answer.mode);
    if (!answer.fields.is_object()) continue;
    for (const auto& [key, value] : answer.fields.items()) {
      (void)answer.Get<int>(key, 0);
      (void)answer.Get<double>(key, 0.0);
      (void)answer.Get<bool>(key, false);
      (void)answer.Get<std::string>(key, "");
    }
  }
}

template <class... Keys>
void ReadValue(const sdk::Script& script, Keys... keys) {
  (void)script.Value<int>({keys...}, 0);
  (void)script.Value<double>({keys...}, 0.0);
  (void)script.Value<bool>({keys...}, false);
  (void)script.Value<std::string>({keys...}, "");
  ReadAnswers(script.Answers({keys...}, sdk::Answer::AfterFrames(1)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const sdk::Script script = sdk::Script::Parse(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  const nlohmann::json& root = script.json();
  if (!root.is_object()) return 0;
  // Every section and entry the script names, two levels down, and one level further for the
  // per-format advert entries ("ads", "interstitial", "load").
  for (const auto& [section, entries] : root.items()) {
    ReadValue(script, std::string_view(section));
    if (!entries.is_object()) continue;
    for (const auto& [entry, fields] : entries.items()) {
      ReadValue(script, std::string_view(section), std::string_view(entry));
      if (!fields.is_object()) continue;
      for (const auto& [field, value] : fields.items())
        ReadValue(script, std::string_view(section), std::string_view(entry), std::string_view(field));
    }
  }
  return 0;
}
