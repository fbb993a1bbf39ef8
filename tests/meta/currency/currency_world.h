#pragma once
// A small world for the currency tests: fresh shared contexts with the active game
// "Twinspot", an in-memory settings store, a currency configuration built in code, and
// CurrencyFeature run frame by frame (execute, then the Game cleanup).
#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "entity/game/generated/GameCleanupSystems.h"
#include "entity/game/generated/GameEventSystems.h"
#include "frame/config/user_settings.h"
#include "meta/currency/currency_config.h"
#include "meta/currency/currency_feature.h"
#include "platform/engine/settings_store.h"

#include <memory>
#include <string>
#include <vector>

namespace currency_test {

class CurrencyWorld {
 public:
  CurrencyWorld() {
    Contexts::sharedInstance(std::make_unique<Contexts>());
    contexts = &Contexts::sharedInstance();
    UserSettings::Use(&store);
    config = std::make_shared<CurrencyConfigTemplate>();
    config->SetFlight(1.f, 0.2f, 10);
    contexts->config().ReplaceCurrencyConfig(config);
    AppEntity* game = contexts->app().CreateEntity();
    game->AddGame("Twinspot", nullptr);
    game->isActiveGame(true);
    CurrencyAnalytics::SetUserProperty = [this](const std::string& name, const std::string& value) {
      properties.emplace_back(name, value);
    };
  }
  ~CurrencyWorld() {
    CurrencyAnalytics::SetUserProperty = nullptr;
    feature.reset();
    cleanup.reset();
    events.reset();
    UserSettings::Use(nullptr);
    Contexts::sharedInstance(nullptr);
  }

  void Start() {
    feature = std::make_unique<CurrencyFeature>(*contexts);
    cleanup = std::make_unique<GameCleanupSystems>(contexts->game());
    events = std::make_unique<GameEventSystems>(contexts->game());
    feature->Initialize();
  }
  // The systems, then the listeners (as the app's event rows), then the cleanup.
  void Frame() {
    feature->Execute();
    events->Execute();
    feature->Cleanup();
    cleanup->Cleanup();
  }
  GameContext& game() { return contexts->game(); }
  int Balance() { return game().hasCurrency() ? game().currency().Value : -1; }

  Contexts* contexts = nullptr;
  engine::MemorySettingsStore store;
  std::shared_ptr<CurrencyConfigTemplate> config;
  std::unique_ptr<CurrencyFeature> feature;
  std::unique_ptr<GameCleanupSystems> cleanup;
  std::unique_ptr<GameEventSystems> events;
  std::vector<std::pair<std::string, std::string>> properties;
};

}  // namespace currency_test
