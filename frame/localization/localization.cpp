#include "frame/localization/localization.h"

Localization::Localization(std::string_view baseStrings, std::string_view strings)
    : base_(PropertiesTable::Parse(baseStrings)), strings_(PropertiesTable::Parse(strings)) {}

std::string Localization::Item(std::string_view key) const {
  if (strings_.Has(key)) return strings_.Get(key);
  if (base_.Has(key)) return base_.Get(key);
  return std::string(key);
}

std::string Localization::Fill(
    std::string_view key, std::initializer_list<std::pair<std::string_view, const std::string*>> replacements) const {
  std::string text = Item(key);
  for (const auto& [placeholder, argument] : replacements) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + argument->size()))
      text.replace(at, placeholder.size(), *argument);
  }
  return text;
}

std::string Localization::CurrencyMultiplier(const std::string& multiplier) const {
  return Fill("Currency.Multiplier", {{"${multiplier}", &multiplier}});
}
std::string Localization::GameMenuLevel(const std::string& level) const {
  return Fill("GameMenu.Level", {{"${level}", &level}});
}
std::string Localization::SkinSelectorSkinButtonLevelLock(const std::string& current, const std::string& total) const {
  return Fill("SkinSelector.SkinButton.LevelLock", {{"${current}", &current}, {"${total}", &total}});
}
std::string Localization::SkinProgressGetSkinButton(const std::string& skinName) const {
  return Fill("SkinProgress.GetSkinButton", {{"${skinName}", &skinName}});
}
std::string Localization::SkinProgressProgressLabel(const std::string& progress) const {
  return Fill("SkinProgress.ProgressLabel", {{"${progress}", &progress}});
}
std::string Localization::ConsentAlertWelcomeTitle(const std::string& productName) const {
  return Fill("ConsentAlert.Welcome.Title", {{"${productName}", &productName}});
}
std::string Localization::ConsentAlertCancelContent(const std::string& productName) const {
  return Fill("ConsentAlert.Cancel.Content", {{"${productName}", &productName}});
}
std::string Localization::ConsentAlertPopup1Header(const std::string& productName) const {
  return Fill("ConsentAlert.Popup1.Header", {{"${productName}", &productName}});
}
std::string Localization::GdprDetailsTitle(const std::string& productName) const {
  return Fill("Gdpr.Details.Title", {{"${productName}", &productName}});
}
std::string Localization::GdprTitle(const std::string& productName) const {
  return Fill("Gdpr.Title", {{"${productName}", &productName}});
}
std::string Localization::CubeloreBoostShopTitle(const std::string& booster) const {
  return Fill("Cubelore.BoostShop.Title", {{"${booster}", &booster}});
}
std::string Localization::CubeloreBoostShopDescription(const std::string& amount, const std::string& booster) const {
  return Fill("Cubelore.BoostShop.Description", {{"${amount}", &amount}, {"${booster}", &booster}});
}
std::string Localization::SkinProgressSkinTitle(const std::string& skinName) const {
  return Fill("SkinProgress.Skin.Title", {{"${skinName}", &skinName}});
}

const std::vector<std::string_view>& Localization::AllKeys() {
  static const std::vector<std::string_view> keys = {
#define LOCALIZATION_KEY(Name, key) key,
#define LOCALIZATION_ARGUMENT_KEY(Name, key) key,
#include "frame/localization/localization_keys.def"
#undef LOCALIZATION_KEY
#undef LOCALIZATION_ARGUMENT_KEY
  };
  return keys;
}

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
