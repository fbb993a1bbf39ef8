#pragma once
// LanguageUtil: the system-language names the device reports, which are also the names of the
// per-language text resources.
#include <array>
#include <string>
#include <string_view>
#include <vector>

class LanguageUtil {
 public:
  // The 43 names in their fixed order ("English" is 10, "Unknown" 42).
  static constexpr std::array<std::string_view, 43> Languages = {
      "Afrikaans",  "Arabic",   "Basque",  "Belarusian",    "Bulgarian",  "Catalan",           "Chinese",
      "Czech",      "Danish",   "Dutch",   "English",       "Estonian",   "Faroese",           "Finnish",
      "French",     "German",   "Greek",   "Hebrew",        "Hungarian",  "Icelandic",         "Indonesian",
      "Italian",    "Japanese", "Korean",  "Latvian",       "Lithuanian", "Norwegian",         "Polish",
      "Portuguese", "Romanian", "Russian", "SerboCroatian", "Slovak",     "Slovenian",         "Spanish",
      "Swedish",    "Thai",     "Turkish", "Ukrainian",     "Vietnamese", "ChineseSimplified", "ChineseTraditional",
      "Unknown"};

  static std::vector<std::string> GetAvailableLanguages();
  // The names that have a text resource, in list order, then "English" once more.
  static std::vector<std::string> GetImplementedLanguages();

  // The resource name of the text resource `name` ("base", a language, a debug resource), or
  // empty when the name is not a plain resource name (letters, digits and "-" only, at most
  // 64 characters): a language or text never turns into a path.
  static std::string ResourceName(std::string_view name);
  // Folder of the text resources inside the assets.
  static constexpr std::string_view Folder = "Localization/";
};
