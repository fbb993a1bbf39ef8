#pragma once
// Row 15: InitThemesSystem turns every theme of "Themes Config" into an App entity Theme.
// Row 16: ThemeUserDataSystem chooses the stored theme (else "Default") into the Config
// unique ThemeConfig, and stores the active theme's id whenever ThemeConfig is set.
#include "entity/app/generated/ConfigEntity.h"
#include "platform/ecs/systems.h"

#include <memory>
#include <string>

class Contexts;
class ConfigContext;
namespace engine {
class SettingsStore;
}

class InitThemesSystem final : public ecs::IInitializeSystem {
 public:
  static constexpr const char* AssetName = "Themes Config";

  explicit InitThemesSystem(Contexts& contexts) : contexts_(contexts) {}
  // A theme whose id is already listed is refused by the "Theme" index: logged, and the
  // first theme of that id stays.
  void Initialize() override;

 private:
  Contexts& contexts_;
};

class ThemeUserDataSystem final : public ecs::ReactiveSystem<ConfigEntity>, public ecs::IInitializeSystem {
 public:
  static constexpr const char* DefaultThemeId = "Default";
  static constexpr const char* Key = "Velmar.Theme.Id";

  // settings: the app's store (AppServices); null keeps the id in memory for the run.
  ThemeUserDataSystem(Contexts& contexts, engine::SettingsStore* settings);
  // The stored id, or "Default".
  std::string CurrentThemeId() const;

  // Throws std::runtime_error when neither the stored theme nor "Default" exists: the app
  // cannot show any view without a theme.
  void Initialize() override;
  bool Filter(ConfigEntity* entity) override;
  void ExecuteEntities(std::vector<ConfigEntity*>& entities) override;

 private:
  Contexts& contexts_;
  std::shared_ptr<engine::SettingsStore> ownStore_;
  engine::SettingsStore& store_;
};
