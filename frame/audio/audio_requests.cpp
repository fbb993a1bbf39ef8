/*
 * Builds the entities that ask for a sound, choosing the source by kind: the app's, the game's or
 * one borrowed from the pool. App and game requests are created even without a source, while a
 * pooled request throws instead.
 */
#include "frame/audio/audio_requests.h"

#include "platform/audio/audio_source.h"
#include "platform/engine/scene_object.h"

#include <stdexcept>

namespace AppAudioContextExtenstion {
AudioEntity* CreateAppAudio(AudioContext& context, const std::shared_ptr<audio::AudioClip>& audioClip) {
  AudioEntity* entity = context.CreateEntity();
  entity->AddAudio(audioClip, context.hasAppAudioSource() ? context.appAudioSource().Value : nullptr);
  return entity;
}
}  // namespace AppAudioContextExtenstion

namespace GameAudioContextExtenstion {
AudioEntity* CreateGameAudio(AudioContext& context, const std::shared_ptr<audio::AudioClip>& audioClip) {
  AudioEntity* entity = context.CreateEntity();
  entity->AddAudio(audioClip, context.hasGameAudioSource() ? context.gameAudioSource().Value : nullptr);
  return entity;
}
}  // namespace GameAudioContextExtenstion

namespace PooledAudioContextExtenstion {
AudioEntity* CreatePooledAudio(AudioContext& context, const std::shared_ptr<audio::AudioClip>& audioClip) {
  // Callers of this overload don't get the source; it stays reachable through the two entities
  // created below.
  std::shared_ptr<audio::AudioSource> source;
  return CreatePooledAudio(context, audioClip, source);
}

AudioEntity* CreatePooledAudio(AudioContext& context, const std::shared_ptr<audio::AudioClip>& audioClip,
                               std::shared_ptr<audio::AudioSource>& audioSource) {
  if (!context.hasAudioSourcePool() || !context.audioSourcePool().Value)
    throw std::logic_error("CreatePooledAudio: there is no AudioSourcePool yet");
  audioSource = context.audioSourcePool().Value->Get();
  // Both checks come before any entity is created, so neither of these throws leaves a half-made
  // request behind.
  if (!audioSource) throw std::logic_error("CreatePooledAudio: the pool gave no audio source");
  audioSource->sceneObject().setActive(true);
  // The loan gets its own entity because the request is gone at the end of the frame, while the
  // source may play on for many frames.
  context.CreateEntity()->AddPooledAudioSource(audioSource);
  AudioEntity* request = context.CreateEntity();
  request->AddAudio(audioClip, audioSource);
  return request;
}
}  // namespace PooledAudioContextExtenstion
