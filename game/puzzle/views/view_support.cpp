/*
 * Null-tolerant lookups of the configuration and sprites, named sounds, the next-level slide and
 * effect requests for the puzzle's views. The functions keep no state of their own: results go to
 * the caller, into the contexts as new entities, or into the caller's tween sequence. The shorter
 * effect functions all lead into the first CreateEffect, which alone builds the entity.
 */
#include "game/puzzle/views/view_support.h"

#include "entity/app/config_types.h"
#include "entity/game/contexts.h"
#include "entity/game/generated.h"
#include "frame/audio/audio_requests.h"
#include "frame/view/assets.h"
#include "game/puzzle/views/effect_request.h"
#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_clip.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/tween/tween.h"
#include "platform/ui/assets.h"  // the sprites' JSON form: every load<ui::Sprite> is the same function
#include "platform/ui/graphic.h"

// The pointer is borrowed from the config context, so ask again on each use rather than keep it:
// it is good only while that component holds its value.
const ITwinspotConfig* TwinspotConfigOf(Contexts& contexts) {
  ConfigContext& config = contexts.config();
  return config.hasTwinspotConfig() ? config.twinspotConfig().value.get() : nullptr;
}

std::shared_ptr<const ui::Sprite> IconNamed(const std::string& name) {
  if (name.empty()) return nullptr;
  return Assets::Load<ui::Sprite>(true, name);
}

void PlayAppSound(Contexts& contexts, const std::string& name) {
  // Clips come from the sound backend's clip folders (it keeps them by name and logs a missing
  // one), not from the engine's resources, which hold no clips.
  engine::Engine* engine = engine::Engine::current();
  // Without a current engine there is no backend to load from, so the sound is dropped quietly.
  if (name.empty() || engine == nullptr) return;
  if (auto clip = audio::AudioBackend::of(engine).loadClip(name))
    AppAudioContextExtenstion::CreateAppAudio(contexts.audio(), clip);
}

void StartNextLevelSlide(engine::SceneObject& object, float zAmount, float duration, tween::Sequence& sequence) {
  // The old slide must stop before z is read and moved, or it would go on writing z against the
  // new one.
  sequence.kill();
  const float formerZ = object.localPosition().z;
  math::Vec3 world = object.position();
  // The shift is made in world space but the way back is tweened in local space, so both ends are
  // read as local z. Under an unrotated, unscaled parent at the origin, local z 1 and zAmount 10
  // give shiftedZ -9, and the slide runs from -9 back to 1.
  world.z -= zAmount;
  object.setPosition(world);
  const float shiftedZ = object.localPosition().z;
  // The callback keeps this bare pointer, so the object must outlive the running sequence; the
  // caller holds the sequence and can kill it.
  engine::SceneObject* target = &object;
  sequence = tween::sequence();
  sequence.appendInterval(0.5f)
      .append(tween::value<float>(shiftedZ, formerZ, duration,
                                  [target](const float& z) {
                                    // Only z is replaced in the current position, so changes made
                                    // to x and y during the slide survive.
                                    math::Vec3 p = target->localPosition();
                                    p.z = z;
                                    target->setLocalPosition(p);
                                  })
                  .setEase(tween::Ease::Linear))
      .setTarget(&object);
}

GameEntity* GameContextEffectsExtension::CreateEffect(GameContext& game, const std::string& asset,
                                                      std::optional<math::Vec3> position,
                                                      std::optional<math::Quat> rotation,
                                                      std::optional<math::Vec3> scale, std::optional<math::Color> color,
                                                      std::shared_ptr<IView> parent) {
  GameEntity* entity = game.CreateEntity();
  entity->AddAsset(asset);
  // An omitted option adds no component at all, so a reader can tell "not given" from a zero
  // position or a black colour.
  if (position) entity->AddEffectPosition(*position);
  if (rotation) entity->AddEffectRotation(*rotation);
  if (scale) entity->AddEffectScale(*scale);
  if (color) entity->AddEffectColor(*color);
  if (parent) entity->AddParent(std::move(parent));
  entity->isPooled(true);
  return entity;
}

GameEntity* GameContextEffectsExtension::CreateEffect(GameContext& game, const std::string& asset,
                                                      std::optional<math::Vec3> position,
                                                      std::optional<math::Quat> rotation, const math::Color& color,
                                                      std::shared_ptr<IView> parent) {
  return CreateEffect(game, asset, position, rotation, std::nullopt, color, std::move(parent));
}

GameEntity* GameContextEffectsExtension::CreateEffect(GameContext& game, const std::string& asset,
                                                      std::optional<math::Vec3> position,
                                                      std::optional<math::Quat> rotation,
                                                      std::shared_ptr<IView> parent) {
  return CreateEffect(game, asset, position, rotation, std::nullopt, std::nullopt, std::move(parent));
}

GameEntity* CreateEffectRequest(GameContext& game, const std::string& asset, const math::Vec3& position,
                                const math::Color& color) {
  // The missing rotation and parent leave those two components off; scale is left off by the
  // overload this calls.
  return GameContextEffectsExtension::CreateEffect(game, asset, position, std::nullopt, color, nullptr);
}
