/*
 * Connects the App context's Language to the loaded texts. At start one system sets Language from
 * the device and the other creates the LocaleService; both collect Language being added, so a
 * later change is stored by the first and turned into a new Localization by the second. A new
 * Localization is published only after both texts have parsed, which leaves the previous one in
 * place on failure.
 */
#include "frame/localization/localization_feature.h"

#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "frame/config/app_config_asset.h"
#include "frame/core/app_systems_rows.h"
#include "frame/core/time_service.h"
#include "frame/localization/language_util.h"
#include "frame/localization/locale_service.h"
#include "frame/localization/localization.h"
#include "frame/util/web_request_helper.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/settings_store.h"

namespace {

// One value for the whole process, created on first use; nullopt means that no override is set.
std::optional<std::string>& RegionLookupOverride() {
  static std::optional<std::string> url;
  return url;
}

std::string RegionLookupUrl(ConfigContext& config) {
  // An override holding an empty string counts as set. It gives an empty host, for which
  // LocaleService sends no request.
  if (RegionLookupOverride()) return *RegionLookupOverride();
  if (config.hasAppConfig()) {
    if (auto asset = std::dynamic_pointer_cast<AppConfigAsset>(config.appConfig().value))
      return asset->RegionLookupUrl();
  }
  return {};
}

// Returns null for a name that gives no resource name, without a current engine, or for an
// optional resource that is neither loaded nor on disk. Callers must check the result.
std::shared_ptr<engine::TextAsset> LoadText(const std::string& name, bool required) {
  const std::string resource = LanguageUtil::ResourceName(name);
  if (resource.empty()) {
    engine::logError("\"{}\" is no text resource name; its texts are not loaded", name);
    return nullptr;
  }
  engine::Engine* engine = engine::Engine::current();
  if (!engine) return nullptr;
  // A language without texts of its own is normal (it reads the base texts): only a missing
  // base resource is worth a warning.
  if (!required && !engine->resources().isLoaded<engine::TextAsset>(resource) &&
      !std::filesystem::exists(engine->resources().assetsRoot() / (resource + ".txt")))
    return nullptr;
  return engine->resources().load<engine::TextAsset>(resource);
}

}  // namespace

// ownStore_ is declared before store_ in the class, so it is already constructed when
// SettingsOrInMemory receives it. Keep that order.
LanguageUserDataSystem::LanguageUserDataSystem(Contexts& contexts, engine::SettingsStore* settings)
    : ecs::ReactiveSystem<AppEntity>(contexts.app().CreateCollector(AppMatcher::Language().Added())),
      app_(contexts.app()),
      store_(SettingsOrInMemory(settings, ownStore_)) {}

// Setting Language here also triggers the collectors, which exist since construction, so the first
// texts load along the same path as a later language change. Without an engine the language is
// "English".
void LanguageUserDataSystem::Initialize() {
  engine::Engine* engine = engine::Engine::current();
  const std::string language = engine ? engine->device().info().systemLanguage : "English";
  app_.ReplaceLanguage(language);
}

bool LanguageUserDataSystem::Filter(AppEntity* entity) { return entity->hasLanguage(); }

void LanguageUserDataSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  if (app_.hasLanguage()) store_.setString(Key, app_.language().Value);
}

LocalizationSystem::LocalizationSystem(Contexts& contexts, engine::SettingsStore* settings)
    : ecs::ReactiveSystem<AppEntity>(contexts.app().CreateCollector(AppMatcher::Language().Added())),
      contexts_(contexts),
      store_(SettingsOrInMemory(settings, ownStore_)) {}

std::optional<std::string> LocalizationSystem::OverriddenRegionLookupUrl() { return RegionLookupOverride(); }

void LocalizationSystem::OverrideRegionLookupUrl(std::optional<std::string> url) {
  RegionLookupOverride() = std::move(url);
}

void LocalizationSystem::Initialize() {
  RegionLookupSettings settings;
  // An empty result is valid: LocaleService then goes straight to the stored region or the
  // device's country.
  settings.baseUrl = RegionLookupUrl(contexts_.config());
  engine::Engine* engine = engine::Engine::current();
  auto deviceCountry = [engine] { return engine ? engine->device().info().country : std::string(); };
  engine::WebClient* web = WebRequestHelper::Client();
  // A client of its own may die at the end of this function, because LocaleService sends its
  // request inside the constructor and keeps no reference to the client.
  std::optional<engine::WebClient> ownClient;
  if (!web) web = &ownClient.emplace();
  LocaleService::Instance = std::make_shared<LocaleService>(settings, *web, store_, deviceCountry);
  engine::logInfo("Region: {}", LocaleService::Instance->CountryCode().empty()
                                    ? std::string("(none)")
                                    : LocaleService::Instance->CountryCode());
}

bool LocalizationSystem::Filter(AppEntity* entity) { return entity->hasLanguage(); }

void LocalizationSystem::ExecuteEntities(std::vector<AppEntity*>&) {
  AppContext& app = contexts_.app();
  // The current value is read from the context rather than from the collected entities, so several
  // changes collected together load only the latest language.
  if (!app.hasLanguage()) return;
  const std::string language = app.language().Value;
  auto base = LoadText(BaseResource, true);
  if (!base) {
    engine::logError("No \"{}\" text resource: the texts stay as they were", BaseResource);
    return;
  }
  auto texts = LoadText(language, false);
  try {
    // Parsing comes before any change below, so a PropertiesParseError leaves both the unit
    // suffixes and the old Localization untouched. Missing language texts are passed as an empty
    // view, which parses to an empty table, and each look-up then reaches the base texts.
    auto localization =
        std::make_shared<Localization>(base->text, texts ? std::string_view(texts->text) : std::string_view());
    // Countdowns ("23h 59m" on a skin tile) read their unit suffixes from the time service.
    if (TimeService::Instance) {
      TimeService::Instance->D = localization->TimeSpanDays();
      TimeService::Instance->H = localization->TimeSpanHours();
      TimeService::Instance->M = localization->TimeSpanMinutes();
      TimeService::Instance->S = localization->TimeSpanSeconds();
    }
    // The pointer is moved away here, so the suffixes above have to be read first.
    app.ReplaceLocalization(std::move(localization));
    engine::logInfo("Language: {} ({})", language, texts ? "its own texts" : "the base texts");
  } catch (const PropertiesParseError& e) {
    engine::logError("The texts of \"{}\" are not used: {}", language, e.what());
  }
}

LocalizationFeature::LocalizationFeature(Contexts& contexts, engine::SettingsStore* settings) {
  Add(std::make_shared<LanguageUserDataSystem>(contexts, settings));
  Add(std::make_shared<LocalizationSystem>(contexts, settings));
}
