#pragma once
// A small world for the skin tests: fresh shared contexts with the active game "Twinspot",
// an in-memory settings store, a manual UTC clock, a skin configuration and a catalogue
// built in code, and SkinFeature run frame by frame (execute, then the Game cleanup).
#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "entity/game/generated/GameCleanupSystems.h"
#include "frame/config/user_settings.h"
#include "frame/core/time_service.h"
#include "meta/skins/skin_config.h"
#include "meta/skins/skin_feature.h"
#include "meta/skins/skin_service.h"
#include "meta/skins/skins_config.h"
#include "platform/ecs/logging.h"
#include "platform/engine/settings_store.h"
#include "support/manual_time.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace skins_test {

using test_support::ManualTime;

// A skin of another type, to show that rules run per skin type.
class TileSkinData final : public SkinData {
 public:
  std::string Type() const override { return "Tile"; }
};

struct SkinSpec {
  std::string id;
  SkinUnlockType unlockType = SkinUnlockType::Money;
  int unlockOrder = 0;
  bool unlockedByDefault = false;
  std::string type = "Block";
};

// Records every error logged while it lives.
class ErrorLog {
 public:
  ErrorLog() {
    ecs::SetLogAppender([this](const ecs::Logger&, ecs::LogLevel level, const std::string& message) {
      if (level >= ecs::LogLevel::Error) errors.push_back(message);
    });
  }
  ~ErrorLog() { ecs::ResetLogAppender(); }
  std::vector<std::string> errors;
};

class SkinWorld {
 public:
  // `store` outlives the world when a test restarts the game over the same settings.
  explicit SkinWorld(engine::SettingsStore* store = nullptr) {
    Contexts::sharedInstance(std::make_unique<Contexts>());
    contexts = &Contexts::sharedInstance();
    UserSettings::Use(store ? store : &ownStore);
    time = std::make_shared<ManualTime>(DateTime(std::chrono::seconds(1'800'000'000)), 1.f / 60.f);
    TimeService::Instance = std::make_shared<TimeService>(time);
    SkinService::ResetCaches();
    config = std::make_shared<SkinConfigTemplate>();
    config->SetThemeCost(100, 50);
    config->SetProgressRange(10, 20);
    contexts->config().ReplaceSkinConfig(config);
    AppEntity* game = contexts->app().CreateEntity();
    game->AddGame("Twinspot", nullptr);
    game->isActiveGame(true);
  }
  ~SkinWorld() {
    feature.reset();
    cleanup.reset();
    UserSettings::Use(nullptr);
    TimeService::Instance.reset();
    SkinService::ResetCaches();
    Contexts::sharedInstance(nullptr);
  }

  void Catalogue(const std::vector<SkinSpec>& specs) {
    std::vector<std::shared_ptr<SkinData>> all;
    for (const auto& spec : specs) {
      std::shared_ptr<SkinData> skin;
      if (spec.type == "Block") {
        auto block = std::make_shared<Twinspot::BlockSkinData>();
        skin = block;
      } else {
        skin = std::make_shared<TileSkinData>();
      }
      skin->Id = spec.id;
      skin->LocalizedName = "Skin." + spec.id;
      skin->UnlockType = spec.unlockType;
      skin->UnlockOrder = spec.unlockOrder;
      skin->UnlockedByDefault = spec.unlockedByDefault;
      all.push_back(skin);
    }
    auto catalogue = std::make_shared<Catalogue_>(std::move(all));
    contexts->config().ReplaceSkinsConfig(catalogue);
  }

  // Initialises SkinFeature (the skins loaded from the catalogue set above).
  void Start() {
    feature = std::make_unique<SkinFeature>(*contexts);
    cleanup = std::make_unique<GameCleanupSystems>(contexts->game());
    feature->Initialize();
  }
  void Frame() {
    feature->Execute();
    feature->Cleanup();
    cleanup->Cleanup();
  }

  GameEntity* Skin(const std::string& id) { return ContextsExtensions::GetEntityWithSkinId(contexts->game(), id); }
  std::string Selected(const std::string& type = "Block") {
    GameEntity* e = ContextsExtensions::GetEntityWithSkinSelected(contexts->game(), type);
    return e ? e->skinSelected().Id : "<none>";
  }
  engine::SettingsStore& Store() { return UserSettings::Store(); }

  Contexts* contexts = nullptr;
  std::shared_ptr<ManualTime> time;
  std::shared_ptr<SkinConfigTemplate> config;
  std::unique_ptr<SkinFeature> feature;
  std::unique_ptr<GameCleanupSystems> cleanup;

 private:
  // A catalogue of any skin records (the shipped one holds block skins only).
  class Catalogue_ final : public ISkinsConfig {
   public:
    explicit Catalogue_(std::vector<std::shared_ptr<SkinData>> skins) : skins_(std::move(skins)) {}
    std::vector<std::shared_ptr<SkinData>> GetSkins() const override { return skins_; }
    const SkinPageList& SkinPages() const override { return pages_; }

   private:
    std::vector<std::shared_ptr<SkinData>> skins_;
    SkinPageList pages_;
  };
  engine::MemorySettingsStore ownStore;
};

}  // namespace skins_test
