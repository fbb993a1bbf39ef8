#pragma once
// LocalizationFeature (row 10): the device's language into the App unique Language, the
// region lookup at start, and the texts of the current language into the App unique
// Localization whenever Language is set or replaced.
#include <optional>
#include <string>

#include "entity/app/feature.h"
#include "entity/app/generated/AppEntity.h"
#include "platform/ecs/systems.h"

class Contexts;
class AppContext;

// Sets Language to the device's language at start; stores every new value under
// "Velmar.Localization.Language" (written, never read: each start follows the device).
class LanguageUserDataSystem final : public ecs::ReactiveSystem<AppEntity>, public ecs::IInitializeSystem {
 public:
  static constexpr const char* Key = "Velmar.Localization.Language";

  explicit LanguageUserDataSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(AppEntity* entity) override;
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

 private:
  AppContext& app_;
};

// Creates LocaleService::Instance at start (the region lookup blocks up to its time-out), and
// builds the Localization of the current language from the text resources "base" and the
// language's own (uncached). A malformed resource is logged and the previous Localization
// stays; a language without a resource reads the base texts.
class LocalizationSystem final : public ecs::ReactiveSystem<AppEntity>, public ecs::IInitializeSystem {
 public:
  static constexpr const char* BaseResource = "base";

  explicit LocalizationSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(AppEntity* entity) override;
  void ExecuteEntities(std::vector<AppEntity*>& entities) override;

  // Replaces the region-lookup host of the app configuration (the command line, tests);
  // nothing restores the configured one.
  static void OverrideRegionLookupUrl(std::optional<std::string> url);

 private:
  Contexts& contexts_;
};

class LocalizationFeature final : public Feature {
 public:
  explicit LocalizationFeature(Contexts& contexts);
};
