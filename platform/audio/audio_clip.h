#pragma once
// A sound clip: samples in memory as 32-bit floats, interleaved by channel.
//
// Clips are read from WAV files (PCM 8, 16 or 24 bit, or 32-bit float; one or two channels)
// or made in code. A clip never changes once made, so every backend and the audio thread may
// share it.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace audio {

class AudioClip {
 public:
  AudioClip(std::string name, int frequency, int channels, std::vector<float> samples);

  // A clip from the bytes of a WAV file; null with `error` set when they are not one this
  // reader takes.
  static std::shared_ptr<AudioClip> fromWav(std::string name, std::span<const std::uint8_t> bytes,
                                            std::string* error = nullptr);

  const std::string& name() const { return name_; }
  int frequency() const { return frequency_; }  // sample frames per second
  int channels() const { return channels_; }
  std::size_t frames() const { return channels_ > 0 ? samples_.size() / static_cast<std::size_t>(channels_) : 0; }
  float length() const { return frequency_ > 0 ? static_cast<float>(frames()) / static_cast<float>(frequency_) : 0.f; }
  const std::vector<float>& samples() const { return samples_; }

 private:
  std::string name_;
  int frequency_;
  int channels_;
  std::vector<float> samples_;
};

}  // namespace audio
