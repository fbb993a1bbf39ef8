#pragma once
// Twinspot: the hosted tile-matching puzzle. The game switcher creates one instance and runs
// its system list (GameFeatures) inside the app's "ViewBarrier" feature while it is active.
#include "entity/app/app_types.h"
#include "entity/app/feature.h"
#include "entity/game/level_provider.h"

#include <memory>
#include <string>

class Contexts;

namespace Twinspot {

// The game's system list in its fixed order of 13 rows: initialisation, camera, level,
// skins, lighting, physics, tutorial, input, block, match, tile, boosts, revive.
class GameFeatures final : public Feature {
 public:
  static constexpr int kRowCount = 13;
  explicit GameFeatures(Contexts& contexts);
};

class Twinspot final : public IGame, public ILevelBasedGame {
 public:
  static constexpr const char* GameName = "Twinspot";

  std::string Name() const override { return GameName; }
  // Built on the shared contexts on first request and kept until Reset.
  std::shared_ptr<Feature> ViewBarrierSystems() override;
  std::shared_ptr<Feature> AfterEventsBarrierSystems() override { return nullptr; }
  // Drops the system list (the next activation builds a fresh one); keeps the provider.
  void Reset() override { _viewBarrierSystems.reset(); }
  std::shared_ptr<ILevelProvider> LevelProvider() override;

  // Adds the game to the table of hosted games once; the app calls it at start.
  static void Register();

 private:
  std::shared_ptr<Feature> _viewBarrierSystems;
  std::shared_ptr<ILevelProvider> _levelProvider;
};

}  // namespace Twinspot
