#pragma once
// Shortcuts of the Config context: each reads its unique component through the context's
// accessor and gives the configuration object itself. Like that accessor, a shortcut fails
// with a null-reference error when nobody holds the component; callers that cannot know
// test the has-accessor first (hasCurrencyConfig, ...).

#include "entity/app/config_types.h"

#include <memory>

template <class Context>
class ConfigContextShortcuts {
 public:
  std::shared_ptr<IAppConfig> app() { return self().appConfig().value; }
  std::shared_ptr<ICurrencyConfig> currency() { return self().currencyConfig().value; }
  std::shared_ptr<IGameConfig> game() { return self().gameConfig().value; }
  std::shared_ptr<ILevelConfig> level() { return self().levelConfig().value; }
  std::shared_ptr<ILightingConfig> lighting() { return self().lightingConfig().value; }
  std::shared_ptr<IPhysicsConfig> physics() { return self().physicsConfig().value; }
  std::shared_ptr<ISceneConfig> scene() { return self().sceneConfig().value; }
  std::shared_ptr<IServiceConfig> service() { return self().serviceConfig().value; }
  std::shared_ptr<ISkinConfig> skin() { return self().skinConfig().value; }
  std::shared_ptr<IThemeConfig> theme() { return self().themeConfig().value; }
  std::shared_ptr<ITwinspotConfig> twinspot() { return self().twinspotConfig().value; }
  std::shared_ptr<ITwinspotSkinsConfig> twinspotSkins() { return self().twinspotSkinsConfig().value; }

 private:
  Context& self() { return static_cast<Context&>(*this); }
};
