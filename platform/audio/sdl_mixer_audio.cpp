/*
 * Opens the sound device and lets SDL_mixer's music hook pull sound from the mixer. A step that
 * fails in open undoes the earlier ones and returns null; after success the destructor does that
 * closing. fill runs on SDL's audio thread, so anything else that touches mixer_ must hold lock_.
 */
#include "platform/audio/sdl_mixer_audio.h"

#include "platform/engine/log.h"

#include <SDL.h>
#include <SDL_mixer.h>

namespace audio {

std::unique_ptr<SdlMixerAudio> SdlMixerAudio::open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    engine::logWarning("Audio: no sound ({}); the app runs silent", SDL_GetError());
    return nullptr;
  }
  // Float samples, whatever the device wants: SDL converts.
  if (Mix_OpenAudioDevice(48000, AUDIO_F32SYS, 2, 1024, nullptr, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE) != 0) {
    engine::logWarning("Audio: the sound device did not open ({}); the app runs silent", Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  // The device may run at another frequency than the one asked for, so mixing uses the rate read
  // back.
  int rate = 0, channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&rate, &format, &channels);
  if (format != AUDIO_F32SYS || channels < 1) {
    engine::logWarning("Audio: the sound device opened in a format this app does not mix; the app runs silent");
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  std::unique_ptr<SdlMixerAudio> audio(new SdlMixerAudio(rate, channels));
  Mix_HookMusic(&SdlMixerAudio::fill, audio.get());
  engine::logInfo("Audio: sound device open, {} Hz, {} channels ({})", rate, channels,
                  SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?");
  return audio;
}

SdlMixerAudio::~SdlMixerAudio() {
  // Unhooked before anything else goes, so fill is not called with an object being destroyed.
  Mix_HookMusic(nullptr, nullptr);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlMixerAudio::fill(void* self, unsigned char* stream, int bytes) {
  auto* audio = static_cast<SdlMixerAudio*>(self);
  // In stereo, 8192 bytes are 2048 floats, or 1024 frames.
  const int frames = bytes / static_cast<int>(sizeof(float)) / audio->channels_;
  std::lock_guard guard(audio->lock_);
  audio->mixer_.mix(reinterpret_cast<float*>(stream), frames, audio->channels_, audio->rate_);
}

}  // namespace audio
