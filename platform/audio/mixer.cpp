/*
 * Holds a table of sources and a list of voices that refer to them by id, and renders the voices
 * by linear interpolation, adding each into the output. Both mix and advance move voices on and
 * drop those past their clip's end, so one of them has to be called regularly for isPlaying to
 * turn false without a stop.
 */
#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace audio {

SourceId Mixer::addSource() {
  const SourceId id = next_++;
  sources_[id] = Source{};
  return id;
}

void Mixer::removeSource(SourceId source) {
  // mix skips a voice whose source is gone without moving it on, so a voice left behind would stay
  // in the list.
  stop(source);
  sources_.erase(source);
}

void Mixer::setPitch(SourceId source, float pitch) {
  if (auto it = sources_.find(source); it != sources_.end()) it->second.pitch = pitch;
}

void Mixer::setVolume(SourceId source, float volume) {
  if (auto it = sources_.find(source); it != sources_.end()) it->second.volume = std::clamp(volume, 0.f, 1.f);
}

void Mixer::setMute(SourceId source, bool mute) {
  if (auto it = sources_.find(source); it != sources_.end()) it->second.mute = mute;
}

float Mixer::pitch(SourceId source) const {
  const Source* s = find(source);
  return s ? s->pitch : 1.f;
}

const Mixer::Source* Mixer::find(SourceId id) const {
  auto it = sources_.find(id);
  return it == sources_.end() ? nullptr : &it->second;
}

float Mixer::effectivePitch(float pitch) {
  if (!std::isfinite(pitch)) return 1.f;
  // The lower bound keeps voices moving forward: pitch 0 or -1 plays at 0.01, so a one-second clip
  // lasts 100 seconds.
  return std::clamp(pitch, 0.01f, 3.f);
}

void Mixer::playOneShot(SourceId source, std::shared_ptr<const AudioClip> clip, float volumeScale) {
  // No frames also covers a clip with no channels, so mix can rely on at least one.
  if (!find(source) || !clip || clip->frames() == 0) return;
  voices_.push_back(Voice{source, std::move(clip), 0.0, std::max(0.f, volumeScale), false});
}

void Mixer::play(SourceId source, std::shared_ptr<const AudioClip> clip) {
  if (!find(source)) return;
  // Comes before the clip check, so a null or empty clip still ends the one that played.
  std::erase_if(voices_, [&](const Voice& v) { return v.source == source && v.own; });
  if (!clip || clip->frames() == 0) return;
  voices_.push_back(Voice{source, std::move(clip), 0.0, 1.f, true});
}

void Mixer::stop(SourceId source) {
  std::erase_if(voices_, [&](const Voice& v) { return v.source == source; });
}

bool Mixer::isPlaying(SourceId source) const {
  return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.source == source; });
}

void Mixer::advance(double seconds) {
  // Written this way round to turn away NaN as well.
  if (!(seconds > 0.0)) return;
  for (Voice& v : voices_) {
    const Source* s = find(v.source);
    v.position += seconds * v.clip->frequency() * effectivePitch(s ? s->pitch : 1.f);
  }
  std::erase_if(voices_, [](const Voice& v) { return v.position >= static_cast<double>(v.clip->frames()); });
}

void Mixer::mix(float* out, int frames, int channels, int rate) {
  if (frames <= 0 || channels <= 0 || rate <= 0) return;
  std::fill(out, out + static_cast<std::size_t>(frames) * channels, 0.f);
  for (Voice& v : voices_) {
    const Source* s = find(v.source);
    if (!s) continue;
    const AudioClip& clip = *v.clip;
    // Clip frames per output frame: a 24000 Hz clip at rate 48000 and pitch 1 gives 0.5.
    const double step = static_cast<double>(clip.frequency()) / rate * effectivePitch(s->pitch);
    const float gain = s->mute ? 0.f : s->volume * v.volumeScale;
    const auto last = static_cast<double>(clip.frames());
    const int inChannels = clip.channels();
    const float* samples = clip.samples().data();
    for (int f = 0; f < frames && v.position < last; ++f, v.position += step) {
      const auto i = static_cast<std::size_t>(v.position);
      const float t = static_cast<float>(v.position - static_cast<double>(i));
      // The last frame has no next one and is blended with itself: in a clip of 10 frames,
      // position 9.5 gives i = 9 and j = 9.
      const std::size_t j = std::min(i + 1, clip.frames() - 1);
      for (int c = 0; c < channels; ++c) {
        const int from = std::min(c, inChannels - 1);  // mono feeds every output channel
        const float a = samples[i * inChannels + from];
        const float b = samples[j * inChannels + from];
        out[static_cast<std::size_t>(f) * channels + c] += (a + (b - a) * t) * gain;
      }
    }
  }
  std::erase_if(voices_, [](const Voice& v) { return v.position >= static_cast<double>(v.clip->frames()); });
}

}  // namespace audio
