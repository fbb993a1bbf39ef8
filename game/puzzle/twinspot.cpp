/*
 * Assembles the puzzle's systems into one tree of named features and hands that tree and the level
 * provider to the host. Both are built on first request from the shared contexts and then reused.
 * The order of the Add calls is the order of the systems, so moving a line changes which system
 * sees another's changes first.
 */
#include "game/puzzle/twinspot.h"

#include "entity/game/contexts.h"
#include "frame/hosting/game_registry.h"
#include "game/levels/level_flow_systems.h"
#include "game/levels/level_service.h"
#include "game/puzzle/init_systems.h"
#include "game/puzzle/systems/boost_systems.h"
#include "game/puzzle/systems/camera_fit_systems.h"
#include "game/puzzle/systems/input_systems.h"
#include "game/puzzle/systems/level_provider.h"
#include "game/puzzle/systems/match_systems.h"
#include "game/puzzle/systems/tutorial_systems.h"
#include "meta/skins/skin_feature.h"

namespace Twinspot {

namespace {

// Creates one system per template argument, each from the contexts alone. The comma fold runs left
// to right, so the argument order is the system order.
template <class... Systems>
std::shared_ptr<Feature> Row(const char* name, Contexts& contexts) {
  auto row = std::make_shared<Feature>(name);
  (row->Add(std::make_shared<Systems>(contexts)), ...);
  return row;
}

}  // namespace

GameFeatures::GameFeatures(Contexts& c) : Feature("Twinspot.GameFeatures") {
  Add(Row<InitializeGameSystem>("InitializationFeature", c));
  Add(Row<InitializeCameraSystem, UpdatePerspectiveCameraToBoundsSystem, RefitCameraToScreenSystem,
          UpdateOrthographicCameraToBoundsSystem>("CameraFeature", c));
  // The row starts with its initialising system and the others are appended. The leading :: picks
  // the LevelFeature of the global namespace.
  auto level = Row<InitializeLevelFeatureSystem>("Twinspot.LevelFeature", c);
  level->Add(std::make_shared<::LevelFeature>(c));
  level->Add(std::make_shared<StartNextLevelSystem>(c));
  level->Add(std::make_shared<LevelProgressSystem>(c));
  Add(level);
  Add(std::make_shared<SkinFeature>(c));
  // The initialising system comes before the nested feature that applies the config; physics
  // follows the same pattern.
  auto lighting = Row<InitializeLightingFeatureSystem>("Twinspot.LightingFeature", c);
  lighting->Add(Row<ApplyLightingConfigSystem>("LightingFeature", c));
  Add(lighting);
  auto physics = Row<InitializePhysicsFeatureSystem>("Twinspot.PhysicsFeature", c);
  physics->Add(Row<ApplyPhysicsConfigSystem>("PhysicsFeature", c));
  Add(physics);
  // Completion stands before storage and removal, so both find the flag already set when their
  // turn comes.
  Add(Row<TutorialCompleteSystem, TutorialUserDataSystem, TutorialRemoveSystem, TutorialAddSystem, TutorialSystem,
          TutorialStepSystem>("TutorialFeature", c));
  Add(Row<GetUserInputSystem>("InputFeature", c));
  Add(Row<BlockMoveSystem>("BlockFeature", c));
  Add(Row<MatchSystem, MatchCompletedSystem>("MatchFeature", c));
  Add(Row<MoveTileOccupierSystem, AllTilesFullSystem, BonusTileAvailableTimeSystem, BonusTileTimerSystem>("TileFeature",
                                                                                                          c));
  Add(Row<InitializeBoostsSystem, BoostUnlockedUserDataSystem, BoostUnlockSystem, BoostCooldownSystem,
          BoostAvailableUserDataSystem, ActivateMatchBoostSystem, ActivateShuffleBoostSystem, ActivateSameBoostSystem,
          SameBoostActivatedSystem, SameBoostTimeSystem, SameBoostDeactivatedSystem>("BoostsFeature", c));
  Add(Row<ReviveSystem>("ReviveFeature", c));
}

std::shared_ptr<Feature> Twinspot::ViewBarrierSystems() {
  // Repeated requests must return the same tree, because its systems hold state such as the
  // tutorial's current target.
  if (!_viewBarrierSystems) _viewBarrierSystems = std::make_shared<GameFeatures>(Contexts::sharedInstance());
  return _viewBarrierSystems;
}

std::shared_ptr<ILevelProvider> Twinspot::LevelProvider() {
  if (!_levelProvider) _levelProvider = std::make_shared<CustomLevelProvider>(Contexts::sharedInstance());
  return _levelProvider;
}

// A function-local static is constructed once, so calling this again does not register the game
// twice.
void Twinspot::Register() { static RegisterGame<Twinspot> registration; }

}  // namespace Twinspot
