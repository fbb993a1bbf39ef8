/*
 * Turns the listed themes into App entities, then makes one of them the active theme and keeps its
 * id in the settings store. InitThemesSystem must initialise first, because ThemeUserDataSystem
 * looks up the entities it made. After that, setting ThemeConfig leads to ExecuteEntities, which
 * writes the id back.
 */
#include "frame/ui/theme_systems.h"

#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/core/app_failure.h"
#include "frame/core/app_systems_rows.h"
#include "frame/ui/theme_config.h"
#include "platform/ecs/errors.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/settings_store.h"

#include <stdexcept>

void InitThemesSystem::Initialize() {
  engine::Engine* engine = engine::Engine::current();
  auto asset = engine ? engine->resources().load<ThemesConfigAsset>(AssetName) : nullptr;
  if (!asset) {
    engine::logError("Loaded {} but was null", AssetName);
    return;
  }
  for (const auto& theme : asset->Themes()) {
    // The lookup also finds entities made earlier in this loop: ids A, B, A give two entities, and
    // the second A is skipped.
    if (ContextsExtensions::GetEntityWithTheme(contexts_.app(), theme->Id())) {
      engine::logError("Theme \"{}\" is listed twice in {}; the first one is kept", theme->Id(), AssetName);
      continue;
    }
    contexts_.app().CreateEntity()->AddTheme(theme->Id(), theme);
  }
}

// ownStore_ must stay declared before store_: members are built in declaration order, and
// SettingsOrInMemory is handed ownStore_ while store_ is being bound.
ThemeUserDataSystem::ThemeUserDataSystem(Contexts& contexts, engine::SettingsStore* settings)
    : ecs::ReactiveSystem<ConfigEntity>(contexts.config().CreateCollector(ConfigMatcher::ThemeConfig().Added())),
      contexts_(contexts),
      store_(SettingsOrInMemory(settings, ownStore_)) {}

std::string ThemeUserDataSystem::CurrentThemeId() const { return store_.getString(Key, DefaultThemeId); }

void ThemeUserDataSystem::Initialize() {
  AppEntity* entity = ContextsExtensions::GetEntityWithTheme(contexts_.app(), CurrentThemeId());
  // A stored id that matches no entity falls back to the default theme.
  if (!entity) entity = ContextsExtensions::GetEntityWithTheme(contexts_.app(), DefaultThemeId);
  if (!entity) {
    const std::string why = std::string("No theme \"") + DefaultThemeId + "\" in \"" + InitThemesSystem::AssetName +
                            "\": the app cannot start without it";
    // Nothing can be shown without a theme: the run ends instead of waiting for ever.
    AppFailure::Record(why);
    throw std::runtime_error(why);
  }
  contexts_.config().ReplaceThemeConfig(entity->theme().Value);
  engine::logInfo("Theme: {}", entity->theme().Id);
}

bool ThemeUserDataSystem::Filter(ConfigEntity* entity) { return entity->hasThemeConfig(); }

void ThemeUserDataSystem::ExecuteEntities(std::vector<ConfigEntity*>&) {
  ConfigContext& config = contexts_.config();
  // Reads the context's current theme, not the collected entities, so several changes in one run
  // store only the latest id. A removed or null theme leaves the stored id alone.
  if (config.hasThemeConfig() && config.themeConfig().value) store_.setString(Key, config.themeConfig().value->Id());
}
