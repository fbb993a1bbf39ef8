#pragma once
// Declarations that Audio components hold.

#include "platform/ecs/object_pool.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace audio {
class AudioSource;
class AudioClip;
}  // namespace audio

// The pool of extra audio sources.
using AudioSourcePool = ecs::ObjectPool<std::shared_ptr<audio::AudioSource>>;

enum class BeatType : std::int32_t { OffBeat = 0, OnBeat = 1, UpBeat = 2, DownBeat = 3 };
enum class BeatValue : std::int32_t {
  None = 0,
  SixteenthBeat = 1,
  SixteenthDottedBeat = 2,
  EighthBeat = 3,
  EighthDottedBeat = 4,
  QuarterBeat = 5,
  QuarterDottedBeat = 6,
  HalfBeat = 7,
  HalfDottedBeat = 8,
  WholeBeat = 9,
  WholeDottedBeat = 10,
};

// Configuration of a beat clock. Nothing in the app creates one; the Audio component
// BeatCounter holds it.
struct BeatCounter {
  std::shared_ptr<audio::AudioClip> AudioClip;
  float Bpm = 0.0f;
  ::BeatType BeatType = ::BeatType::OffBeat;
  ::BeatValue BeatValue = ::BeatValue::None;
  ::BeatValue BeatOffset = ::BeatValue::None;
  std::int32_t BeatScalar = 0;
  bool NegativeBeatOffset = false;
};

// Configuration of a pattern clock; held by the Audio component PatternCounter.
struct PatternCounter {
  std::shared_ptr<audio::AudioClip> AudioClip;
  float Bpm = 0.0f;
  std::vector<::BeatValue> BeatValues;
  std::int32_t BeatScalar = 0;
};
