#pragma once
// Sound requests: any code that wants a sound creates an Audio entity (clip and source),
// optionally with Volume and Pitch in the same frame; AudioFeature plays it once, late in the
// frame, and the Audio context's cleanup destroys it at the end of the frame.
//
// Main thread only.
#include "entity/app/generated/Audio.h"

#include <memory>

namespace audio {
class AudioClip;
class AudioSource;
}  // namespace audio

namespace AppAudioContextExtenstion {
// A request for the clip on the UI's source (AppAudioSource). Before that source exists the
// request has no source, and the audio feature skips it with a warning.
AudioEntity* CreateAppAudio(AudioContext& context, const std::shared_ptr<audio::AudioClip>& audioClip);
}  // namespace AppAudioContextExtenstion

namespace GameAudioContextExtenstion {
// A request for the clip on the hosted game's source (GameAudioSource).
AudioEntity* CreateGameAudio(AudioContext& context, const std::shared_ptr<audio::AudioClip>& audioClip);
}  // namespace GameAudioContextExtenstion

namespace PooledAudioContextExtenstion {
// Takes a source from the pool (AudioSourcePool) and activates its object, marks it lent with
// an entity holding PooledAudioSource, and returns a request for the clip on that source. The
// source goes back to the pool once it has finished playing. Throws when there is no pool,
// or when the pool is empty and no game configuration names the source to copy.
AudioEntity* CreatePooledAudio(AudioContext& context, const std::shared_ptr<audio::AudioClip>& audioClip);
AudioEntity* CreatePooledAudio(AudioContext& context, const std::shared_ptr<audio::AudioClip>& audioClip,
                               std::shared_ptr<audio::AudioSource>& audioSource);
}  // namespace PooledAudioContextExtenstion
