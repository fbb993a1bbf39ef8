/*
 * Looks up texts by key in two parsed tables and fills the placeholders of those that take
 * arguments. An argument getter hands its key and values to Fill, which gets the text from Item
 * and the placeholder names from ArgumentKeys, pairing names and values by position. The getters'
 * argument order and the rows of that table must therefore change together. The tables are only
 * read after construction.
 */
#include "frame/localization/localization.h"

#include <algorithm>

Localization::Localization(std::string_view baseStrings, std::string_view strings)
    : base_(PropertiesTable::Parse(baseStrings)), strings_(PropertiesTable::Parse(strings)) {}

// Presence decides, not content: a key the language table holds with an empty value gives an empty
// text and doesn't fall back to the base table. Returning the key itself keeps an unknown text
// visible.
std::string Localization::Item(std::string_view key) const {
  if (strings_.Has(key)) return strings_.Get(key);
  if (base_.Has(key)) return base_.Get(key);
  return std::string(key);
}

// Fills the placeholders ArgumentKeys lists for `key`, in order, with the arguments in the
// same order. Each argument goes in unchanged; later placeholders are still looked for in it.
std::string Localization::Fill(std::string_view key, std::initializer_list<const std::string*> arguments) const {
  // Placeholders are still in the text at this point because the table leaves "${name}" as written
  // when it has no key of that name. "Buy ${amount} ${booster}" with "3" and "Bomb" becomes "Buy 3
  // ${booster}", then "Buy 3 Bomb".
  std::string text = Item(key);
  const auto& table = ArgumentKeys();
  const auto entry = std::find_if(table.begin(), table.end(), [&](const auto& e) { return e.first == key; });
  // A key without a row in ArgumentKeys comes back unfilled, whatever arguments were passed.
  if (entry == table.end()) return text;
  auto argument = arguments.begin();
  for (std::string_view placeholder : entry->second) {
    // With fewer arguments than placeholders, the remaining placeholders stay in the text.
    if (argument == arguments.end()) break;
    const std::string& value = **argument++;
    // The search resumes behind the inserted value, so a value that contains its own placeholder
    // can't make this loop endless.
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
      text.replace(at, placeholder.size(), value);
  }
  return text;
}

std::string Localization::CurrencyMultiplier(const std::string& multiplier) const {
  return Fill("Currency.Multiplier", {&multiplier});
}
std::string Localization::GameMenuLevel(const std::string& level) const { return Fill("GameMenu.Level", {&level}); }
// Placeholders are found by name, so a translation may use them in another order: "${total}:
// ${current}" with current "2" and total "5" gives "5: 2".
std::string Localization::SkinSelectorSkinButtonLevelLock(const std::string& current, const std::string& total) const {
  return Fill("SkinSelector.SkinButton.LevelLock", {&current, &total});
}
std::string Localization::SkinProgressGetSkinButton(const std::string& skinName) const {
  return Fill("SkinProgress.GetSkinButton", {&skinName});
}
std::string Localization::SkinProgressProgressLabel(const std::string& progress) const {
  return Fill("SkinProgress.ProgressLabel", {&progress});
}
std::string Localization::ConsentAlertWelcomeTitle(const std::string& productName) const {
  return Fill("ConsentAlert.Welcome.Title", {&productName});
}
std::string Localization::ConsentAlertCancelContent(const std::string& productName) const {
  return Fill("ConsentAlert.Cancel.Content", {&productName});
}
std::string Localization::ConsentAlertPopup1Header(const std::string& productName) const {
  return Fill("ConsentAlert.Popup1.Header", {&productName});
}
std::string Localization::GdprDetailsTitle(const std::string& productName) const {
  return Fill("Gdpr.Details.Title", {&productName});
}
std::string Localization::GdprTitle(const std::string& productName) const { return Fill("Gdpr.Title", {&productName}); }
std::string Localization::CubeloreBoostShopTitle(const std::string& booster) const {
  return Fill("Cubelore.BoostShop.Title", {&booster});
}
std::string Localization::CubeloreBoostShopDescription(const std::string& amount, const std::string& booster) const {
  return Fill("Cubelore.BoostShop.Description", {&amount, &booster});
}
std::string Localization::SkinProgressSkinTitle(const std::string& skinName) const {
  return Fill("SkinProgress.Skin.Title", {&skinName});
}

const std::vector<std::string_view>& Localization::AllKeys() {
  // Both macros expand to the key here, so plain keys and argument keys land in one list, in the
  // order of the .def file. The list is built on the first call.
  static const std::vector<std::string_view> keys = {
#define LOCALIZATION_KEY(Name, key) key,
#define LOCALIZATION_ARGUMENT_KEY(Name, key) key,
#include "frame/localization/localization_keys.def"
#undef LOCALIZATION_KEY
#undef LOCALIZATION_ARGUMENT_KEY
  };
  return keys;
}

// Fill depends on these rows: a new argument getter needs one, with its placeholders in the order
// in which it passes its values.
const std::vector<std::pair<std::string_view, std::vector<std::string_view>>>& Localization::ArgumentKeys() {
  static const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> keys = {
      {"Currency.Multiplier", {"${multiplier}"}},
      {"GameMenu.Level", {"${level}"}},
      {"SkinSelector.SkinButton.LevelLock", {"${current}", "${total}"}},
      {"SkinProgress.GetSkinButton", {"${skinName}"}},
      {"SkinProgress.ProgressLabel", {"${progress}"}},
      {"ConsentAlert.Welcome.Title", {"${productName}"}},
      {"ConsentAlert.Cancel.Content", {"${productName}"}},
      {"ConsentAlert.Popup1.Header", {"${productName}"}},
      {"Gdpr.Details.Title", {"${productName}"}},
      {"Gdpr.Title", {"${productName}"}},
      {"Cubelore.BoostShop.Title", {"${booster}"}},
      {"Cubelore.BoostShop.Description", {"${amount}", "${booster}"}},
      {"SkinProgress.Skin.Title", {"${skinName}"}},
  };
  return keys;
}
