#pragma once
// The puzzle's start-up systems: configuration loaders, the game's random service, the game
// canvas and main menu, the game camera (the app camera is off while the game runs), the
// lighting and physics settings and the boost entities.
#include "entity/game/contexts.h"
#include "entity/game/generated.h"
#include "platform/ecs/systems.h"

#include <vector>

namespace Twinspot {

// Loads the render pipeline, "Twinspot Config" and "Twinspot GameConfig", seeds the game's
// random service, and requests the game canvas "Twinspot GameUi" and the screen "Twinspot
// MainMenu".
class InitializeGameSystem final : public ecs::IInitializeSystem {
 public:
  static constexpr const char* RenderPipelineAssetName = "Twinspot RenderPipelineAsset";
  static constexpr const char* GameUiName = "Twinspot GameUi";
  static constexpr const char* MainMenuName = "Twinspot MainMenu";
  static constexpr const char* PooledAudioSourceName = "Twinspot Pooled Audio Source";

  explicit InitializeGameSystem(Contexts& contexts) : contexts_(contexts) {}
  void Initialize() override;

 private:
  Contexts& contexts_;
};

// Builds "Twinspot Camera", makes its camera the game camera and switches the app camera
// off; the tear-down switches it on again.
class InitializeCameraSystem final : public ecs::IInitializeSystem, public ecs::ITearDownSystem {
 public:
  static constexpr const char* TemplateName = "Twinspot Camera";

  explicit InitializeCameraSystem(Contexts& contexts) : contexts_(contexts) {}
  void Initialize() override;
  void TearDown() override;

 private:
  void SetAppCameraActive(bool active);
  Contexts& contexts_;
};

// Loads "Twinspot LevelConfig" into LevelConfig.
class InitializeLevelFeatureSystem final : public ecs::IInitializeSystem {
 public:
  explicit InitializeLevelFeatureSystem(Contexts& contexts) : contexts_(contexts) {}
  void Initialize() override;

 private:
  Contexts& contexts_;
};

// Loads "Twinspot Lighting Config" into LightingConfig.
class InitializeLightingFeatureSystem final : public ecs::IInitializeSystem {
 public:
  explicit InitializeLightingFeatureSystem(Contexts& contexts) : contexts_(contexts) {}
  void Initialize() override;

 private:
  Contexts& contexts_;
};

// Loads "Twinspot Physics Config" into PhysicsConfig.
class InitializePhysicsFeatureSystem final : public ecs::IInitializeSystem {
 public:
  explicit InitializePhysicsFeatureSystem(Contexts& contexts) : contexts_(contexts) {}
  void Initialize() override;

 private:
  Contexts& contexts_;
};

// Applies the lighting configuration: the directional light's view request, ambient light
// and fog.
class ApplyLightingConfigSystem final : public ecs::ReactiveSystem<ConfigEntity> {
 public:
  static constexpr const char* DirectionalLightSuffix = " Directional Light";
  explicit ApplyLightingConfigSystem(Contexts& contexts);
  bool Filter(ConfigEntity* entity) override;
  void ExecuteEntities(std::vector<ConfigEntity*>& entities) override;

 private:
  Contexts& contexts_;
};

// Applies the physics configuration: the 3D and 2D gravity.
class ApplyPhysicsConfigSystem final : public ecs::ReactiveSystem<ConfigEntity> {
 public:
  explicit ApplyPhysicsConfigSystem(Contexts& contexts);
  bool Filter(ConfigEntity* entity) override;
  void ExecuteEntities(std::vector<ConfigEntity*>& entities) override;
};

// One boost entity (BoostType, BoostData) per configured boost, in order; then the canvas
// of the Same boost's counters.
class InitializeBoostsSystem final : public ecs::IInitializeSystem {
 public:
  static constexpr const char* BoostCountersName = "Twinspot Boost Counters";
  explicit InitializeBoostsSystem(Contexts& contexts) : contexts_(contexts) {}
  void Initialize() override;

 private:
  Contexts& contexts_;
};

}  // namespace Twinspot
