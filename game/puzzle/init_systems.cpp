/*
 * Sets up a puzzle game by loading its assets into the config context and building the entities
 * and views that play starts from. Each loader stores its asset only when the load succeeded, so a
 * missing one is logged and the previous configuration stays. Lighting and physics take two steps:
 * a loader replaces the config component, and a reactive system listening for that component
 * pushes the values into the engine's global settings. Boost entities are built from the Twinspot
 * config, so InitializeGameSystem has to run before InitializeBoostsSystem. The camera system
 * swaps the app camera for the game's own and gives it back on tear-down.
 */
#include "game/puzzle/init_systems.h"

#include "entity/app/generated/App.h"
#include "entity/app/generated/Config.h"
#include "frame/config/config_systems.h"
#include "frame/util/random_service.h"
#include "frame/view/assets.h"
#include "frame/view/camera_view.h"
#include "frame/view/view_game_context_extension.h"
#include "game/puzzle/config/puzzle_config.h"
#include "platform/audio/audio_source.h"
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/physics/world.h"
#include "platform/render/render_settings.h"

namespace Twinspot {

namespace {

// The named asset; null (logged by the loader) when it is missing or refused.
template <class T>
std::shared_ptr<T> Load(bool cache, const char* name) {
  // Null is passed on to the caller, so each caller tests the result before storing it.
  auto asset = Assets::Load<T>(cache, name);
  if (!asset) ecs::GetLogger("Twinspot").Errorf("Cannot load \"{}\": the game runs without it", name);
  return asset;
}

}  // namespace

// --- InitializeGameSystem ---------------------------------------------------------------------------

void InitializeGameSystem::Initialize() {
  // The render pipeline is a global setting, so it is assigned directly and does not go through
  // the config context.
  if (auto pipeline = Load<engine::RenderPipelineAsset>(false, RenderPipelineAssetName))
    engine::RenderSettings::current().renderPipeline = pipeline;
  ConfigContext& config = contexts_.config();
  if (auto twinspot = Load<TwinspotConfigAsset>(false, TwinspotConfigAsset::AssetName))
    config.ReplaceTwinspotConfig(twinspot);
  if (auto settings = Load<GameAudioSourceSettings>(false, GameAudioSourceSettings::AssetName)) {
    // The pool copies this source; it lives on an object of its own, switched off.
    std::shared_ptr<audio::AudioSource> source;
    // Without a running engine the source stays null, and the GameConfig below is still stored
    // with that null source. Without the settings asset no GameConfig is stored at all.
    if (engine::Engine* engine = engine::Engine::current()) {
      engine::SceneObject& object = engine->scene().create(PooledAudioSourceName);
      auto& audioSource = object.addComponent<audio::AudioSource>();
      audioSource.volume(settings->volume);
      audioSource.pitch(settings->pitch);
      // Volume and pitch are set first, so the source is complete by the time its object is
      // switched off and shared.
      object.setActive(false);
      source = audioSource.pointer();
    }
    config.ReplaceGameConfig(std::make_shared<GameConfigTemplate>(source));
  }
  // The game's random sequence is seeded by one draw from the app's service, so it follows from
  // the app's seed. With no app service the seed is 0 and each game starts from the same seed.
  const int32_t seed = RandomService::App ? RandomService::App->Int() : 0;
  RandomService::Game = std::make_shared<RandomService>(seed);
  GameContext& game = contexts_.game();
  ViewGameContextExtension::CreateGameCanvasView(game, GameUiName, true);
  ViewGameContextExtension::CreateGameScreen(game, MainMenuName, true);
}

// --- InitializeCameraSystem -------------------------------------------------------------------------

void InitializeCameraSystem::Initialize() {
  // The template may be missing, or may hold no CameraView or a view without a camera. All three
  // cases end in the same error, before any entity is created and before the app camera is
  // switched off, so the app camera keeps its state.
  engine::SceneObject* object = Assets::Instantiate(false, TemplateName);
  CameraView* view = nullptr;
  if (object) view = object->getComponentInChildren<CameraView>(true);
  if (!view || !view->Camera) {
    ecs::GetLogger("InitializeCameraSystem")
        .Errorf("Cannot build \"{}\": no such template, or it has no camera view", TemplateName);
    return;
  }
  object->setName(TemplateName);
  GameEntity* entity = contexts_.game().CreateEntity();
  view->Link(contexts_, entity);
  entity->AddView(view->ViewPointer());
  // The deleter does nothing because the camera belongs to the instantiated object. The shared
  // pointer only satisfies the component's type and does not keep the camera alive, so the object
  // must outlive its use.
  contexts_.game().ReplaceCamera(std::shared_ptr<engine::Camera>(view->Camera, [](engine::Camera*) {}));
  // Done last, once the game camera is in place, so a failed build does not leave the screen
  // without a camera.
  SetAppCameraActive(false);
}

void InitializeCameraSystem::TearDown() { SetAppCameraActive(true); }

void InitializeCameraSystem::SetAppCameraActive(bool active) {
  AppContext& app = contexts_.app();
  // Does nothing when the app has no camera component or the component holds null, which lets the
  // tear-down call it under any conditions.
  if (app.hasAppCamera() && app.appCamera().Value) app.appCamera().Value->sceneObject().setActive(active);
}

// --- Configuration loaders --------------------------------------------------------------------------

void InitializeLevelFeatureSystem::Initialize() {
  if (auto asset = Load<LevelConfigTemplate>(true, LevelConfigTemplate::AssetName))
    contexts_.config().ReplaceLevelConfig(asset);
}

void InitializeLightingFeatureSystem::Initialize() {
  // Replacing the component is what ApplyLightingConfigSystem reacts to; nothing is applied to the
  // renderer here.
  if (auto asset = Load<LightingConfigTemplate>(true, LightingConfigTemplate::AssetName))
    contexts_.config().ReplaceLightingConfig(asset);
}

void InitializePhysicsFeatureSystem::Initialize() {
  // ApplyPhysicsConfigSystem picks the new value up from the component, so a failed load leaves
  // gravity as it was.
  if (auto asset = Load<PhysicsConfigTemplate>(true, PhysicsConfigTemplate::AssetName))
    contexts_.config().ReplacePhysicsConfig(asset);
}

// --- Lighting and physics ---------------------------------------------------------------------------

ApplyLightingConfigSystem::ApplyLightingConfigSystem(Contexts& contexts)
    : ecs::ReactiveSystem<ConfigEntity>(contexts.config().CreateCollector(ConfigMatcher::LightingConfig().Added())),
      contexts_(contexts) {}

// The component is tested again because it can be gone between collection and execution, and
// ExecuteEntities reads it without a check.
bool ApplyLightingConfigSystem::Filter(ConfigEntity* entity) { return entity->hasLightingConfig(); }

void ApplyLightingConfigSystem::ExecuteEntities(std::vector<ConfigEntity*>& entities) {
  // Only the last collected entity counts, since the settings are global and a later one would
  // overwrite the earlier ones. The list must not be empty.
  const auto lighting = entities.back()->lightingConfig().value;
  if (!lighting) return;
  GameContext& game = contexts_.game();
  // The old light gives up its DirectionalLight flag at once, not just when it is destroyed, so
  // that the new entity is the only one carrying it. When the new configuration wants no
  // directional light, this removal is all that happens.
  if (GameEntity* light = game.directionalLightEntity()) {
    light->isDestroyed(true);
    light->isDirectionalLight(false);
  }
  if (lighting->UseDirectionalLight()) {
    AppContext& app = contexts_.app();
    // The asset name is the active game's name plus the suffix. With no active game it falls back
    // to "Twinspot Directional Light".
    const std::string name =
        app.isActiveGame() && app.activeGameEntity()->hasGame() ? app.activeGameEntity()->game().GameName : "Twinspot";
    GameEntity* light = game.CreateEntity();
    light->isDirectionalLight(true);
    light->AddAsset(name + DirectionalLightSuffix);
  }
  engine::RenderSettings& settings = engine::RenderSettings::current();
  settings.ambientLight = lighting->AmbientColor();
  settings.fog = lighting->Fog();
  settings.fogColor = lighting->FogColor();
  settings.fogMode = lighting->FogMode();
  settings.fogDensity = lighting->Density();
  settings.fogStartDistance = lighting->FogStart();
  settings.fogEndDistance = lighting->FogEnd();
}

ApplyPhysicsConfigSystem::ApplyPhysicsConfigSystem(Contexts& contexts)
    : ecs::ReactiveSystem<ConfigEntity>(contexts.config().CreateCollector(ConfigMatcher::PhysicsConfig().Added())) {}

bool ApplyPhysicsConfigSystem::Filter(ConfigEntity* entity) { return entity->hasPhysicsConfig(); }

void ApplyPhysicsConfigSystem::ExecuteEntities(std::vector<ConfigEntity*>& entities) {
  // Gravity is left untouched when the config value is null or no engine is running, since the
  // world is looked up through the engine.
  const auto physics = entities.back()->physicsConfig().value;
  engine::Engine* engine = engine::Engine::current();
  if (!physics || !engine) return;
  physics::World& world = physics::World::of(engine);
  world.setGravity(physics->Gravity3D());
  world.setGravity2D(physics->Gravity2D());
}

// --- Boosts -----------------------------------------------------------------------------------------

void InitializeBoostsSystem::Initialize() {
  ConfigContext& config = contexts_.config();
  // Without a Twinspot config neither the boost entities nor the counters canvas are created.
  if (!config.hasTwinspotConfig() || !config.twinspotConfig().value) return;
  for (const auto& boost : config.twinspotConfig().value->Boosts()) {
    if (!boost) continue;
    // The entity starts with type and data only. Stock and unlock flag are added by the user data
    // systems, whose Initialize walks the entities that have a BoostType, so these must exist by
    // then.
    GameEntity* e = contexts_.game().CreateEntity();
    e->AddBoostType(boost->Type);
    e->AddBoostData(boost);
  }
  // The Same boost's count-in and seconds, on a canvas of their own above the HUD.
  ViewGameContextExtension::CreateGameCanvasView(contexts_.game(), BoostCountersName, true);
}

}  // namespace Twinspot
