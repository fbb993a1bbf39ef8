#pragma once
// The voices of the audio sources and their mixing; no device, no threads of its own.
//
// A source has a pitch, a volume and a mute switch, and plays any number of voices: one-shots
// and at most one voice of its own clip (play). Pitch, volume and mute are read from the
// source at every mixed sample, so changing them also changes the voices already playing. A
// muted voice goes on silently. A voice ends when it has played its clip through (pitch
// scales how fast).
//
// Not thread-safe: a backend that mixes on another thread guards it with a lock.
#include "platform/audio/audio_clip.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace audio {

using SourceId = std::uint32_t;

class Mixer {
 public:
  struct Voice {
    SourceId source = 0;
    std::shared_ptr<const AudioClip> clip;
    double position = 0.0;  // in clip frames
    float volumeScale = 1.f;
    bool own = false;  // the source's own clip, not a one-shot
  };

  SourceId addSource();
  // Stops the source's voices.
  void removeSource(SourceId source);
  void setPitch(SourceId source, float pitch);
  void setVolume(SourceId source, float volume);
  void setMute(SourceId source, bool mute);
  float pitch(SourceId source) const;

  void playOneShot(SourceId source, std::shared_ptr<const AudioClip> clip, float volumeScale);
  // Starts the source's own clip from the beginning, ending the one that played.
  void play(SourceId source, std::shared_ptr<const AudioClip> clip);
  // Ends every voice of the source.
  void stop(SourceId source);
  bool isPlaying(SourceId source) const;

  // Time passes with nothing rendered (a backend without a device).
  void advance(double seconds);
  // Renders `frames` frames of `channels` interleaved floats at `rate` Hz into `out`
  // (overwritten), and moves the voices on.
  void mix(float* out, int frames, int channels, int rate);

  const std::vector<Voice>& voices() const { return voices_; }
  // Pitch as the mixer uses it: 0.01 to 3.
  static float effectivePitch(float pitch);

 private:
  struct Source {
    float pitch = 1.f;
    float volume = 1.f;
    bool mute = false;
  };
  const Source* find(SourceId id) const;

  SourceId next_ = 1;
  std::unordered_map<SourceId, Source> sources_;
  std::vector<Voice> voices_;
};

}  // namespace audio
