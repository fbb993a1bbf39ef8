/*
 * Runs the app's sound from set-up to recycling. InitAudioSystem publishes the two long-lived
 * sources, and the reactive systems then apply the Muted flag, music changes and sound requests
 * found in the Audio context. Pooled sources go round in a loop: the pool lends one,
 * PlayAudioSystem plays it, and the last system hands it back once it is silent. The Audio context
 * is the only link between the systems, so their order within the feature matters.
 */
#include "frame/audio/audio_systems.h"

#include "entity/game/contexts.h"
#include "entity/game/generated.h"
#include "frame/view/assets.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/ecs/logging.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/settings_store.h"

#include <algorithm>
#include <stdexcept>

namespace {

ecs::Logger& Log() { return ecs::GetLogger("AudioFeature"); }

// Gives null both for a missing object and for an object without a source, so the caller has one
// failure to handle.
std::shared_ptr<audio::AudioSource> SourceOf(engine::SceneObject* object) {
  if (!object) return nullptr;
  auto* source = object->getComponentInChildren<audio::AudioSource>(true);
  return source ? source->pointer() : nullptr;
}

}  // namespace

void RegisterAudioSourceTemplates(engine::Resources& resources) {
  for (const char* name : {"App Audio Source", "Game Audio Source"}) {
    resources.registerTemplate(name, [](engine::SceneObject& root) {
      root.markSurvivesSceneLoads();
      root.addComponent<audio::AudioSource>();
    });
  }
}

void InitAudioSystem::Initialize() {
  AudioContext& audio = contexts_.audio();
  // The name must match a template registered by RegisterAudioSourceTemplates. On failure the
  // unique stays unset, and the code that uses it checks for that.
  if (auto source = SourceOf(Assets::Instantiate(false, "App Audio Source")))
    audio.ReplaceAppAudioSource(source);
  else
    Log().Error("\"App Audio Source\" has no audio source; UI sounds stay silent");
  if (auto source = SourceOf(Assets::Instantiate(false, "Game Audio Source")))
    audio.ReplaceGameAudioSource(source);
  else
    Log().Error("\"Game Audio Source\" has no audio source; game sounds stay silent");
}

// --- mute ----------------------------------------------------------------------------------

MutedUserDataSystem::MutedUserDataSystem(Contexts& contexts, engine::SettingsStore* settings)
    : ReactiveSystem(contexts.audio().CreateCollector(AudioMatcher::Muted().AddedOrRemoved())),
      audio_(contexts.audio()),
      settings_(settings) {}

void MutedUserDataSystem::Initialize() {
  if (!settings_) {
    Log().Warn("No settings store: the mute setting is kept for this run only");
    return;
  }
  // Only a stored 1 means muted; any other number, such as 2, reads as not muted.
  audio_.isMuted(settings_->getInt(kKey, 0) == 1);
}

void MutedUserDataSystem::ExecuteEntities(std::vector<AudioEntity*>&) {
  // Writes the flag's present state and ignores the entities, so muting and unmuting within one
  // batch stores just the final 0.
  if (settings_) settings_->setInt(kKey, audio_.isMuted() ? 1 : 0);
}

MuteAudioSystem::MuteAudioSystem(Contexts& contexts)
    : ReactiveSystem(contexts.audio().CreateCollector(AudioMatcher::Muted().AddedOrRemoved())),
      audio_(contexts.audio()) {}

void MuteAudioSystem::ExecuteEntities(std::vector<AudioEntity*>&) {
  const bool muted = audio_.isMuted();
  if (audio_.hasAppAudioSource() && audio_.appAudioSource().Value) audio_.appAudioSource().Value->mute(muted);
  if (audio_.hasGameAudioSource() && audio_.gameAudioSource().Value) audio_.gameAudioSource().Value->mute(muted);
}

// --- music ---------------------------------------------------------------------------------

MusicSystem::MusicSystem(Contexts& contexts)
    : ReactiveSystem(contexts.audio().CreateCollector(AudioMatcher::Music().Added())) {}

void MusicSystem::ExecuteEntities(std::vector<AudioEntity*>& entities) {
  for (AudioEntity* entity : entities) {
    const auto& music = entity->music();
    // Music without a source has nothing to act on, not even a stop.
    if (!music.AudioSource) continue;
    if (!music.AudioClip) {
      music.AudioSource->Stop();
    } else {
      music.AudioSource->clip(music.AudioClip);
      music.AudioSource->Play();
    }
  }
}

// --- requests ------------------------------------------------------------------------------

PlayAudioSystem::PlayAudioSystem(Contexts& contexts)
    : ReactiveSystem(contexts.audio().CreateCollector(AudioMatcher::Audio().Added())), contexts_(contexts) {}

void PlayAudioSystem::Initialize() {
  Contexts* contexts = &contexts_;
  // The factory reads the configuration when it is called, not here, so the game may load its
  // configuration after Initialize. It captures Contexts by pointer, so Contexts must outlive the
  // pool.
  auto pool = std::make_shared<AudioSourcePool>([contexts]() -> std::shared_ptr<audio::AudioSource> {
    // Reading the game configuration throws when no game has loaded one.
    std::shared_ptr<IGameConfig> game = contexts->config().game();
    std::shared_ptr<audio::AudioSource> source = game ? game->PooledAudioSource() : nullptr;
    if (!source) throw std::logic_error("The game configuration names no pooled audio source");
    return source->Clone().pointer();
  });
  contexts_.audio().ReplaceAudioSourcePool(pool);
}

// A pooled request dropped here never starts its source, so PushPooledAudioSourceToPoolSystem
// finds it silent and takes it back.
bool PlayAudioSystem::Filter(AudioEntity* entity) { return entity->hasAudio() && !contexts_.audio().isMuted(); }

void PlayAudioSystem::ExecuteEntities(std::vector<AudioEntity*>& entities) {
  for (AudioEntity* entity : entities) {
    const auto& request = entity->audio();
    const audio::AudioClip* clip = request.AudioClip.get();
    // Clips are compared by address: two requests for the same clip object count as one, while two
    // objects with equal content both play.
    if (std::find(played_.begin(), played_.end(), clip) != played_.end()) continue;
    played_.push_back(clip);
    if (!request.AudioSource) {
      Log().Warn("A sound request has no audio source; \"" + (clip ? clip->name() : std::string("no clip")) +
                 "\" does not play");
      continue;
    }
    request.AudioSource->PlayOneShot(request.AudioClip, entity->hasVolume() ? entity->volume().Value : 1.f);
    // Set for every request, even without Pitch, because the source keeps its last pitch: after a
    // request at 1.5, a plain one brings it back to 1.
    request.AudioSource->pitch(entity->hasPitch() ? entity->pitch().Value : 1.f);
  }
  // Lets the same clip play again in the next batch, and drops bare pointers that do not keep
  // their clips alive.
  played_.clear();
}

PushPooledAudioSourceToPoolSystem::PushPooledAudioSourceToPoolSystem(Contexts& contexts)
    : audio_(contexts.audio()), lent_(contexts.audio().GetGroup(AudioMatcher::PooledAudioSource())) {}

void PushPooledAudioSourceToPoolSystem::Execute() {
  if (!audio_.hasAudioSourcePool() || !audio_.audioSourcePool().Value) return;
  AudioSourcePool& pool = *audio_.audioSourcePool().Value;
  // Works on a copy of the group, since destroying an entity below removes it from the group
  // during the loop.
  lent_.GetEntities(buffer_);
  for (AudioEntity* entity : buffer_) {
    const std::shared_ptr<audio::AudioSource> source = entity->pooledAudioSource().Value;
    if (source && source->isPlaying()) continue;
    if (source) {
      source->sceneObject().setActive(false);
      pool.Push(source);
    }
    // Also reached when the source is null, so an empty loan is cleared away rather than visited
    // every frame.
    entity->Destroy();
  }
  buffer_.clear();
}

AudioFeature::AudioFeature(Contexts& contexts, engine::SettingsStore* settings) : Feature("AudioFeature") {
  Add(std::make_shared<MutedUserDataSystem>(contexts, settings));
  Add(std::make_shared<MuteAudioSystem>(contexts));
  Add(std::make_shared<MusicSystem>(contexts));
  // Must stay ahead of the system that returns pooled sources: a source lent this frame has to be
  // playing before that check, or it would be deactivated and returned before it was heard.
  Add(std::make_shared<PlayAudioSystem>(contexts));
  Add(std::make_shared<PushPooledAudioSourceToPoolSystem>(contexts));
}
