#pragma once
// An audio source: the behaviour that plays clips from its scene object.
//
// PlayOneShot starts a clip that plays through once, beside any others; Play starts the
// source's own clip (clip()), Stop ends everything the source plays. pitch, volume and mute
// apply to every sound of the source, those already playing included. isPlaying is true
// while any of its sounds plays, one-shots included.
//
// The source plays while it is enabled and its object active; switching it off stops its
// sounds (a warning is logged for a one-shot asked of a source that is off). Entity components
// hold it through pointer(), a shared pointer that does not own it (the scene object does).
// Main thread only.
#include "platform/audio/audio_clip.h"
#include "platform/audio/mixer.h"
#include "platform/engine/behaviour.h"

#include <memory>

namespace engine {
class SceneObject;
}

namespace audio {

class AudioBackend;

class AudioSource : public engine::Behaviour {
 public:
  AudioSource();
  ~AudioSource() override;

  void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1.f);
  float pitch() const { return pitch_; }
  void pitch(float value);
  float volume() const { return volume_; }
  void volume(float value);  // 0 to 1
  bool mute() const { return mute_; }
  void mute(bool value);
  const std::shared_ptr<AudioClip>& clip() const { return clip_; }
  void clip(std::shared_ptr<AudioClip> value) { clip_ = std::move(value); }
  void Play();
  void Stop();
  bool isPlaying() const;

  const std::shared_ptr<AudioSource>& pointer() const { return self_; }

  // A new object named "<this object's name> (Clone)" under `parent` (a root when null) with
  // a source of the same settings.
  AudioSource& Clone(engine::SceneObject* parent = nullptr) const;

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  friend class AudioBackend;
  std::shared_ptr<AudioSource> self_;
  AudioBackend* backend_ = nullptr;
  SourceId id_ = 0;
  std::shared_ptr<AudioClip> clip_;
  float pitch_ = 1.f;
  float volume_ = 1.f;
  bool mute_ = false;
};

}  // namespace audio
