#pragma once
// Localization: the texts of one language. Two parsed tables, the "base" resource and the
// language's own; a look-up takes the language table's value, else the base table's, else
// returns the key itself, with "${name}" filled from the table that supplied the value.
// Immutable once built; the App unique Localization holds it and is replaced as a whole.
#include "frame/localization/properties_table.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Localization {
 public:
  // Parses both texts (a missing language text counts as empty); throws PropertiesParseError.
  Localization(std::string_view baseStrings, std::string_view strings = {});

  std::string Item(std::string_view key) const;
  std::string operator[](std::string_view key) const { return Item(key); }
  // The base table's keys in the order of first appearance.
  const std::vector<std::string>& Keys() const { return base_.Keys(); }

  // One property and one Key... constant per text key.
#define LOCALIZATION_KEY(Name, key)                  \
  static constexpr std::string_view Key##Name = key; \
  std::string Name() const { return Item(Key##Name); }
#define LOCALIZATION_ARGUMENT_KEY(Name, key)
#include "frame/localization/localization_keys.def"
#undef LOCALIZATION_KEY
#undef LOCALIZATION_ARGUMENT_KEY

  // The getters that fill placeholders, each in the order its placeholders are listed.
  std::string CurrencyMultiplier(const std::string& multiplier) const;
  std::string GameMenuLevel(const std::string& level) const;
  std::string SkinSelectorSkinButtonLevelLock(const std::string& current, const std::string& total) const;
  std::string SkinProgressGetSkinButton(const std::string& skinName) const;
  std::string SkinProgressProgressLabel(const std::string& progress) const;
  std::string ConsentAlertWelcomeTitle(const std::string& productName) const;
  std::string ConsentAlertCancelContent(const std::string& productName) const;
  std::string ConsentAlertPopup1Header(const std::string& productName) const;
  std::string GdprDetailsTitle(const std::string& productName) const;
  std::string GdprTitle(const std::string& productName) const;
  std::string CubeloreBoostShopTitle(const std::string& booster) const;
  std::string CubeloreBoostShopDescription(const std::string& amount, const std::string& booster) const;
  std::string SkinProgressSkinTitle(const std::string& skinName) const;

  // Every key of the app, in list order.
  static const std::vector<std::string_view>& AllKeys();
  // The placeholders each argument getter fills, by key, in replacement order.
  static const std::vector<std::pair<std::string_view, std::vector<std::string_view>>>& ArgumentKeys();

 private:
  std::string Fill(std::string_view key, std::initializer_list<const std::string*> arguments) const;

  PropertiesTable base_;
  PropertiesTable strings_;
};
