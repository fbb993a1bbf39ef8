#pragma once
// SkinFeature: every skin system of the hosted game, in a fixed order, and the puzzle's
// Twinspot::SkinFeature, which loads the two skin configuration assets first.
//
//  1 SkinInitializeSystem                    11 ChestsFeature
//  2 SkinUserDataMigrationSystem             12 SkinLevelUnlockSystem
//  3 SkinSeenUserDataSystem                  13 PreviousSelectedSkinUserDataSystem
//  4 SkinUnlockedUserDataSystem              14 SkinCostSystem
//  5 SelectedSkinUserDataSystem              15 UnseenSkinsSystem
//  6 SkinUnlockableUserDataSystem            16 SkinCanPurchaseSystem
//  7 SkinTimeUnlockUserDataSystem            17 SkinTimeUnlockSystem
//  8 SkinProgressPreviousSkinUserDataSystem  18 TrackSkinSelectedSystem
//  9 SkinProgressCurrentSkinUserDataSystem   19 TrackSkinUnlockedSystem
// 10 SkinProgressUserDataSystem
//
// The chest readiness and the two skin trackers come from their own layers: they are handed
// in as builders (SkinFeatureRows) and stay named, empty entries while absent, so the order
// never moves.
#include "entity/app/feature.h"
#include "platform/ecs/systems.h"

#include <functional>
#include <memory>
#include <string>

class Contexts;
class SkinData;
class GameEntity;

// Creates one Game entity per catalogue skin of the Config SkinsConfig.
class SkinInitializeSystem final : public ecs::IInitializeSystem {
 public:
  explicit SkinInitializeSystem(Contexts& contexts) : contexts_(contexts) {}
  void Initialize() override;

  void CreateSkins(const std::vector<std::shared_ptr<SkinData>>& skins);
  // The new skin entity; null (logged) for a record whose id another skin already has.
  GameEntity* CreateSkinEntity(const std::shared_ptr<SkinData>& skin);

 private:
  Contexts& contexts_;
};

// The entries of SkinFeature that other layers supply.
struct SkinFeatureRows {
  using Builder = std::function<std::shared_ptr<ecs::ISystem>(Contexts&)>;
  Builder chestsFeature;            // entry 11
  Builder trackSkinSelectedSystem;  // entry 18
  Builder trackSkinUnlockedSystem;  // entry 19

  // The entries the app installs for the hosted game's skin list (the game builds its list
  // itself and cannot reach the layers above it). Empty until the app sets them.
  static SkinFeatureRows& Installed();
};

class SkinFeature : public Feature {
 public:
  explicit SkinFeature(Contexts& contexts, const SkinFeatureRows& rows = {});
};

// Selects a skin by id: the SkinSelected entity of the skin's type gets it (the stored
// selection follows in the next skin pass). False, with nothing changed, for an id that names
// no skin or a type with no selection yet.
bool SelectSkin(Contexts& contexts, const std::string& skinId);

namespace Twinspot {

// Loads "Twinspot SkinConfig" and "Twinspot SkinsConfig" (through the asset cache) into the
// Config uniques SkinConfig and SkinsConfig (and TwinspotSkinsConfig).
class InitializeSkinFeatureSystem final : public ecs::IInitializeSystem {
 public:
  explicit InitializeSkinFeatureSystem(Contexts& contexts) : contexts_(contexts) {}
  void Initialize() override;

 private:
  Contexts& contexts_;
};

// The puzzle's skin list: the loader, then the shared SkinFeature. The game's system list
// adds it fourth, after its level list. Without rows it takes SkinFeatureRows::Installed().
class SkinFeature : public Feature {
 public:
  explicit SkinFeature(Contexts& contexts) : SkinFeature(contexts, SkinFeatureRows::Installed()) {}
  SkinFeature(Contexts& contexts, const SkinFeatureRows& rows);
};

}  // namespace Twinspot
