/*
 * Keeps a source's settings and passes them to the audio backend while the source is enabled.
 * pitch, volume and mute are stored here as well, so they can be set while it is off; onEnable
 * registers a fresh id and sends all three. backend_ doubles as the on/off state: everything
 * outside onEnable tests it before using id_.
 */
#include "platform/audio/audio_source.h"

#include "platform/audio/audio_backend.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"

#include <algorithm>
#include <cmath>

namespace audio {

// The deleter does nothing, so dropping the last copy of pointer() destroys nothing, and a copy
// does not keep the source alive.
AudioSource::AudioSource() : self_(this, [](AudioSource*) {}) {}

// Does nothing when the source is already off, as backend_ is then null.
AudioSource::~AudioSource() { onDisable(); }

void AudioSource::onEnable() {
  backend_ = &AudioBackend::of(engine());
  backend_->bound_.push_back(this);
  id_ = backend_->addSource(sceneObject().name());
  backend_->setPitch(id_, pitch_);
  backend_->setVolume(id_, volume_);
  backend_->setMute(id_, mute_);
}

void AudioSource::onDisable() {
  if (!backend_) return;
  backend_->removeSource(id_);
  std::erase(backend_->bound_, this);
  backend_ = nullptr;
  id_ = 0;
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
  if (!clip) return engine::logWarning("Audio: PlayOneShot on \"{}\" without a clip", sceneObject().name());
  if (!backend_)
    return engine::logWarning("Audio: \"{}\" is not active; \"{}\" does not play", sceneObject().name(), clip->name());
  // A scale of -1 becomes 0, NaN or infinity becomes 1, and 1.5 passes unchanged.
  backend_->playOneShot(id_, clip, std::isfinite(volumeScale) ? std::max(0.f, volumeScale) : 1.f);
}

void AudioSource::pitch(float value) {
  if (!std::isfinite(value)) return engine::logError("Audio: pitch {} refused", value);
  pitch_ = value;
  if (backend_) backend_->setPitch(id_, value);
}

void AudioSource::volume(float value) {
  if (!std::isfinite(value)) return engine::logError("Audio: volume {} refused", value);
  volume_ = std::clamp(value, 0.f, 1.f);
  if (backend_) backend_->setVolume(id_, volume_);
}

void AudioSource::mute(bool value) {
  mute_ = value;
  if (backend_) backend_->setMute(id_, value);
}

void AudioSource::Play() {
  if (!backend_) return engine::logWarning("Audio: \"{}\" is not active; Play does nothing", sceneObject().name());
  backend_->play(id_, clip_);
}

void AudioSource::Stop() {
  if (backend_) backend_->stop(id_);
}

bool AudioSource::isPlaying() const { return backend_ && backend_->isPlaying(id_); }

AudioSource& AudioSource::Clone(engine::SceneObject* parent) const {
  engine::SceneObject& copy = sceneObject().scene().create(sceneObject().name() + " (Clone)", parent);
  copy.setLayer(sceneObject().layer());
  AudioSource& source = copy.addComponent<AudioSource>();
  source.clip_ = clip_;
  // The setters, unlike plain assignment, also tell the backend if the copy is already enabled.
  source.pitch(pitch_);
  source.volume(volume_);
  source.mute(mute_);
  return source;
}

}  // namespace audio
