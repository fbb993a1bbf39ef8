/*
 * Turns the skins catalogue into Game entities, builds the ordered list of skin systems that work
 * on them, and changes which skin of a type is selected. The puzzle's list puts its loader ahead
 * of the shared list, because entity creation reads the catalogue from the Config context that the
 * loader fills. Each entity holds its catalogue record by shared pointer, so an unlock order
 * written at start-up shows in the record as well.
 */
#include "meta/skins/skin_feature.h"

#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/view/assets.h"
#include "meta/skins/skin_config.h"
#include "meta/skins/skin_data.h"
#include "meta/skins/skin_rule_systems.h"
#include "meta/skins/skin_service.h"
#include "meta/skins/skin_user_data_systems.h"
#include "meta/skins/skins_config.h"
#include "platform/ecs/logging.h"

namespace {

ecs::Logger& SkinFeatureLog() {
  static ecs::Logger& logger = ecs::GetLogger("SkinFeature");
  return logger;
}

// A builder that is set but returns null counts as absent, just like an empty one.
std::shared_ptr<ecs::ISystem> Entry(Contexts& contexts, const SkinFeatureRows::Builder& builder, const char* name) {
  if (builder) {
    if (auto system = builder(contexts)) return system;
  }
  return std::make_shared<Feature>(name);
}

}  // namespace

void SkinInitializeSystem::Initialize() {
  ConfigContext& config = contexts_.config();
  // The component can be present and still hold a null pointer, so both are tested; either way
  // start-up goes on without skin entities.
  if (!config.hasSkinsConfig() || !config.skinsConfig().value) {
    SkinFeatureLog().Error("No skins catalogue is loaded; the game has no skins");
    return;
  }
  CreateSkins(config.skinsConfig().value->GetSkins());
}

void SkinInitializeSystem::CreateSkins(const std::vector<std::shared_ptr<SkinData>>& skins) {
  // Null records are skipped, and a repeated id drops only its own record, so the rest of the
  // catalogue is still created.
  for (const auto& skin : skins)
    if (skin) CreateSkinEntity(skin);
}

GameEntity* SkinInitializeSystem::CreateSkinEntity(const std::shared_ptr<SkinData>& skin) {
  GameContext& game = contexts_.game();
  // Tested before CreateEntity, so a repeated id leaves no half-built entity behind.
  if (ContextsExtensions::GetEntityWithSkinId(game, skin->Id)) {
    SkinFeatureLog().Error("The skin id \"" + skin->Id + "\" is in the catalogue twice; the first one is kept");
    return nullptr;
  }
  GameEntity* e = game.CreateEntity();
  // Set ahead of the components below, so whatever observes their addition already finds the flag.
  e->isSkinInitializing(true);
  e->AddSkinId(skin->Id);
  e->AddSkinType(skin->Type());
  e->AddSkinData(skin);
  e->AddSkinUnlockType(skin->UnlockType);
  const int remoteOrder = SkinService::GetSkinUnlockOrder(skin->Id);
  // -1 leaves the catalogue's order in force. Any other number goes into the record before the
  // component is added, so both agree: a record with 7 and a remote order of 2 ends as 2 in both.
  if (remoteOrder != -1) skin->UnlockOrder = remoteOrder;
  e->AddSkinUnlockOrder(skin->UnlockOrder);
  if (skin->UnlockedByDefault) {
    e->isSkinUnlocked(true);
    e->isSkinSeen(true);
  }
  return e;
}

SkinFeatureRows& SkinFeatureRows::Installed() {
  // One table for the whole process. It has to be filled before a feature is built from it,
  // because the constructor calls the builders straight away.
  static SkinFeatureRows rows;
  return rows;
}

SkinFeature::SkinFeature(Contexts& contexts, const SkinFeatureRows& rows) : Feature("SkinFeature") {
  // First, so that the skin entities exist when the systems after it initialise.
  Add(std::make_shared<SkinInitializeSystem>(contexts));
  Add(std::make_shared<SkinUserDataMigrationSystem>(contexts));
  Add(std::make_shared<SkinSeenUserDataSystem>(contexts));
  Add(std::make_shared<SkinUnlockedUserDataSystem>(contexts));
  Add(std::make_shared<SelectedSkinUserDataSystem>(contexts));
  Add(std::make_shared<SkinUnlockableUserDataSystem>(contexts));
  Add(std::make_shared<SkinTimeUnlockUserDataSystem>(contexts));
  Add(std::make_shared<SkinProgressPreviousSkinUserDataSystem>(contexts));
  Add(std::make_shared<SkinProgressCurrentSkinUserDataSystem>(contexts));
  Add(std::make_shared<SkinProgressUserDataSystem>(contexts));
  Add(Entry(contexts, rows.chestsFeature, "ChestsFeature"));
  Add(std::make_shared<SkinLevelUnlockSystem>(contexts));
  Add(std::make_shared<PreviousSelectedSkinUserDataSystem>(contexts));
  Add(std::make_shared<SkinCostSystem>(contexts));
  Add(std::make_shared<UnseenSkinsSystem>(contexts));
  Add(std::make_shared<SkinCanPurchaseSystem>(contexts));
  Add(std::make_shared<SkinTimeUnlockSystem>(contexts));
  Add(Entry(contexts, rows.trackSkinSelectedSystem, "TrackSkinSelectedSystem"));
  Add(Entry(contexts, rows.trackSkinUnlockedSystem, "TrackSkinUnlockedSystem"));
}

bool SelectSkin(Contexts& contexts, const std::string& skinId) {
  GameContext& game = contexts.game();
  GameEntity* skin = ContextsExtensions::GetEntityWithSkinId(game, skinId);
  if (!skin || !skin->hasSkinType()) return false;
  const std::string type = skin->skinType().Value;
  GameEntity* selection = ContextsExtensions::GetEntityWithSkinSelected(game, type);
  if (!selection) return false;
  // The type's existing selection entity is updated in place, so no second one appears. Whether
  // the skin is unlocked is not tested here; that is for the caller to settle.
  selection->ReplaceSkinSelected(type, skinId);
  return true;
}

namespace Twinspot {

void InitializeSkinFeatureSystem::Initialize() {
  ConfigContext& config = contexts_.config();
  // The two assets are independent: a load that gives null leaves its own uniques as they were and
  // does not hold up the other.
  if (auto skin = Assets::Load<SkinConfigTemplate>(true, SkinConfigTemplate::AssetName)) config.ReplaceSkinConfig(skin);
  if (auto skins = Assets::Load<TwinspotSkinsConfigAsset>(true, TwinspotSkinsConfigAsset::AssetName)) {
    config.ReplaceSkinsConfig(skins);
    config.ReplaceTwinspotSkinsConfig(skins);
  }
}

SkinFeature::SkinFeature(Contexts& contexts, const SkinFeatureRows& rows) : Feature("Twinspot.SkinFeature") {
  Add(std::make_shared<InitializeSkinFeatureSystem>(contexts));
  // The leading :: is needed: inside this class the bare name means the class itself, and the
  // constructor would go on building itself.
  Add(std::make_shared<::SkinFeature>(contexts, rows));
}

}  // namespace Twinspot
