#pragma once
// LocalizationFeature (row 10): the device's language into the App unique Language, the
// region lookup at start, and the texts of the current language into the App unique
// Localization whenever Language is set or replaced.
#include "entity/app/feature.h"
#include "entity/app/generated/AppEntity.h"
#include "platform/ecs/systems.h"

#include <memory>
#include <optional>
#include <string>

class Contexts;
class AppContext;
namespace engine {
class SettingsStore;
}

// Sets Language to the device's language at start; stores every new value under
// "Velmar.Localization.Language" (written, never read: each start follows the device).
class LanguageUserDataSystem final : public ecs::ReactiveSystem<AppEntity>, public ecs::IInitializeSystem {
 public:
  static constexpr const char* Key = "Velmar.Localization.Language";

  // settings: the app's store (AppServices); null keeps the value in memory for the run.
  LanguageUserDataSystem(Contexts& contexts, engine::SettingsStore* settings);
  void Initialize() override;
  bool Filter(AppEntity* entity) override;
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  AppContext& app_;
  std::shared_ptr<engine::SettingsStore> ownStore_;
  engine::SettingsStore& store_;
};

// Creates LocaleService::Instance at start (the region lookup blocks up to its time-out), and
// builds the Localization of the current language from the text resources "base" and the
// language's own (uncached). A malformed resource is logged and the previous Localization
// stays; a language without a resource reads the base texts.
class LocalizationSystem final : public ecs::ReactiveSystem<AppEntity>, public ecs::IInitializeSystem {
 public:
  static constexpr const char* BaseResource = "base";

  // settings: the app's store (AppServices), where the region lookup keeps its last good
  // answer; null keeps it in memory for the run.
  LocalizationSystem(Contexts& contexts, engine::SettingsStore* settings);
  void Initialize() override;
  bool Filter(AppEntity* entity) override;
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

  // Replaces the region-lookup host of the app configuration (the command line, tests);
  // nothing restores the configured one.
  static void OverrideRegionLookupUrl(std::optional<std::string> url);
  static std::optional<std::string> OverriddenRegionLookupUrl();

 private:
  Contexts& contexts_;
  std::shared_ptr<engine::SettingsStore> ownStore_;
  engine::SettingsStore& store_;
};

class LocalizationFeature final : public Feature {
 public:
  // settings: the app's store (AppServices::settings); null for a run without one.
  LocalizationFeature(Contexts& contexts, engine::SettingsStore* settings);
};
