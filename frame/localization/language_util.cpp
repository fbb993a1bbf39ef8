/*
 * Answers language queries from the fixed name list, using a trial load to find which names have a
 * text resource.
 */
#include "frame/localization/language_util.h"

#include "platform/engine/engine.h"

std::vector<std::string> LanguageUtil::GetAvailableLanguages() { return {Languages.begin(), Languages.end()}; }

std::vector<std::string> LanguageUtil::GetImplementedLanguages() {
  std::vector<std::string> implemented;
  engine::Engine* engine = engine::Engine::current();
  for (std::string_view language : Languages) {
    // Without a current engine nothing is loaded, and the result is just "English".
    if (engine && engine->resources().load<engine::TextAsset>(ResourceName(language)))
      implemented.emplace_back(language);
  }
  // With English and German resources the result is English, German, English.
  implemented.emplace_back("English");
  return implemented;
}

std::string LanguageUtil::ResourceName(std::string_view name) {
  if (name.empty() || name.size() > 64) return {};
  for (char c : name) {
    // The ranges are written out so the test does not depend on the locale; "a/b" gives an empty
    // name at its slash.
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!plain) return {};
  }
  return std::string(Folder) + std::string(name);
}
