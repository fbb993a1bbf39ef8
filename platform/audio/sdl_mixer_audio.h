#pragma once
// The sound device, opened through SDL_mixer. SDL_mixer's channels cannot change the pitch of
// a sound that is playing, so the sources' voices are mixed here (mixer.h) and handed to
// SDL_mixer as its music stream; SDL_mixer owns the device and the format conversion.
#include "platform/audio/audio_backend.h"

#include <memory>

namespace audio {

class SdlMixerAudio final : public AudioBackend {
 public:
  // Opens the default sound device; null (logged) when there is none or it fails.
  static std::unique_ptr<SdlMixerAudio> open();
  ~SdlMixerAudio() override;

  bool hasDevice() const override { return true; }
  int rate() const { return rate_; }
  int channels() const { return channels_; }

 private:
  SdlMixerAudio(int rate, int channels) : rate_(rate), channels_(channels) {}
  static void fill(void* self, unsigned char* stream, int bytes);

  int rate_;
  int channels_;
};

}  // namespace audio
