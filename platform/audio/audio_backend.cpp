/*
 * Connects audio sources to a mixer and finds the backend that serves an engine. A registry maps
 * engines to attached backends, and of() falls back to one shared NullAudio. Source calls take
 * lock_ and pass to mixer_, while a frame hook calls update, which in NullAudio moves the mixer's
 * time on so that voices can end without a device. RecordingAudio writes calls down and lets the
 * base class carry them out.
 */
#include "platform/audio/audio_backend.h"

#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"

#include <fstream>
#include <iterator>
#include <ostream>

namespace audio {
namespace {

// The pointers are not owned, so a backend has to take its entry out before it dies. The map has
// no lock and belongs to the main thread.
std::map<const engine::Engine*, AudioBackend*>& registry() {
  static std::map<const engine::Engine*, AudioBackend*> backends;
  return backends;
}

}  // namespace

// Detaching first ends the frame hook, which holds a pointer to this object. The bound sources may
// live longer, so their pointers are cleared to keep them from calling a destroyed backend.
AudioBackend::~AudioBackend() {
  detach();
  for (AudioSource* source : bound_) source->backend_ = nullptr;
}

void AudioBackend::attach(engine::Engine& engine) {
  // A backend serves one engine at a time, so attaching it elsewhere gives up the earlier engine.
  detach();
  auto& backends = registry();
  if (auto it = backends.find(&engine); it != backends.end() && it->second != this) {
    engine::logWarning("Audio: a second backend was attached to the engine; it replaces the first");
    // The replaced backend must drop its hook too, or both would be updated every frame. Its
    // detach erases the map entry, so the new one is written afterwards.
    it->second->detach();
  }
  backends[&engine] = this;
  engine_ = &engine;
  // Unscaled time keeps voices running at normal length when game time is slowed or paused.
  hook_ = engine.addHook(engine::Stage::Input, [this] { update(engine_->time().unscaledDeltaTime()); });
}

// Does nothing when not attached, so repeated calls are harmless. The entry is erased only if it
// still points here, which protects another backend's registration.
void AudioBackend::detach() {
  if (!engine_) return;
  engine_->removeHook(hook_);
  auto& backends = registry();
  if (auto it = backends.find(engine_); it != backends.end() && it->second == this) backends.erase(it);
  engine_ = nullptr;
}

AudioBackend& AudioBackend::of(const engine::Engine* engine) {
  auto& backends = registry();
  if (auto it = backends.find(engine); it != backends.end()) return *it->second;
  static NullAudio shared;
  return shared;
}

std::shared_ptr<AudioClip> AudioBackend::loadClip(std::string_view name) {
  // Loaded clips are found before any folder is looked at, so changing the folders does not affect
  // names already loaded.
  if (auto it = clips_.find(name); it != clips_.end()) return it->second;
  if (!engine::isValidResourceName(name)) {
    engine::logError("Audio: the clip name \"{}\" is refused", name);
    return nullptr;
  }
  for (const auto& folder : folders_) {
    const std::filesystem::path file = folder / (std::string(name) + ".wav");
    std::ifstream in(file, std::ios::binary);
    // Only a file that cannot be opened passes the search on to the next folder. One that opens
    // but does not parse ends it with null, and failures are not remembered, so the next request
    // reads again.
    if (!in) continue;
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    auto clip = AudioClip::fromWav(std::string(name), bytes, &error);
    if (!clip) {
      engine::logError("Audio: {} is not a clip this app reads: {}", file.string(), error);
      return nullptr;
    }
    clips_.emplace(std::string(name), clip);
    return clip;
  }
  engine::logWarning("Audio: no clip named \"{}\"", name);
  return nullptr;
}

// The name is unused here; RecordingAudio overrides this to keep it.
SourceId AudioBackend::addSource(std::string_view) {
  std::lock_guard guard(lock_);
  return mixer_.addSource();
}

void AudioBackend::removeSource(SourceId source) {
  std::lock_guard guard(lock_);
  mixer_.removeSource(source);
}

void AudioBackend::setPitch(SourceId source, float pitch) {
  std::lock_guard guard(lock_);
  mixer_.setPitch(source, pitch);
}

void AudioBackend::setVolume(SourceId source, float volume) {
  std::lock_guard guard(lock_);
  mixer_.setVolume(source, volume);
}

void AudioBackend::setMute(SourceId source, bool mute) {
  std::lock_guard guard(lock_);
  mixer_.setMute(source, mute);
}

void AudioBackend::playOneShot(SourceId source, const std::shared_ptr<AudioClip>& clip, float volumeScale) {
  std::lock_guard guard(lock_);
  mixer_.playOneShot(source, clip, volumeScale);
}

void AudioBackend::play(SourceId source, const std::shared_ptr<AudioClip>& clip) {
  std::lock_guard guard(lock_);
  mixer_.play(source, clip);
}

void AudioBackend::stop(SourceId source) {
  std::lock_guard guard(lock_);
  mixer_.stop(source);
}

bool AudioBackend::isPlaying(SourceId source) const {
  std::lock_guard guard(lock_);
  return mixer_.isPlaying(source);
}

// Copied under the lock, so the caller can go through the result without holding it.
std::vector<Mixer::Voice> AudioBackend::voices() const {
  std::lock_guard guard(lock_);
  return mixer_.voices();
}

float AudioBackend::pitch(SourceId source) const {
  std::lock_guard guard(lock_);
  return mixer_.pitch(source);
}

void NullAudio::update(double seconds) {
  std::lock_guard guard(lock_);
  mixer_.advance(seconds);
}

// --- recording -------------------------------------------------------------------------------

void RecordingAudio::record(std::string what, SourceId source, const std::shared_ptr<AudioClip>& clip, float value) {
  auto it = names_.find(source);
  calls_.push_back(Call{std::move(what), it == names_.end() ? std::string("?") : it->second,
                        clip ? clip->name() : std::string(), value});
}

std::vector<RecordingAudio::Call> RecordingAudio::take() {
  std::vector<Call> out;
  out.swap(calls_);
  return out;
}

void RecordingAudio::finishAll() {
  std::lock_guard guard(lock_);
  // 1.0e9 seconds is more than 31 years, longer than any clip.
  mixer_.advance(1.0e9);
}

// The base call comes first here because it yields the id, and the name must be stored before
// record looks it up.
SourceId RecordingAudio::addSource(std::string_view name) {
  const SourceId id = NullAudio::addSource(name);
  names_[id] = std::string(name);
  record("addSource", id, nullptr, 0.f);
  return id;
}

void RecordingAudio::removeSource(SourceId source) {
  record("removeSource", source, nullptr, 0.f);
  NullAudio::removeSource(source);
}

void RecordingAudio::setPitch(SourceId source, float pitch) {
  record("pitch", source, nullptr, pitch);
  NullAudio::setPitch(source, pitch);
}

void RecordingAudio::setVolume(SourceId source, float volume) {
  record("volume", source, nullptr, volume);
  NullAudio::setVolume(source, volume);
}

void RecordingAudio::setMute(SourceId source, bool mute) {
  // Mute is stored as a number: 1 for on, 0 for off.
  record("mute", source, nullptr, mute ? 1.f : 0.f);
  NullAudio::setMute(source, mute);
}

void RecordingAudio::playOneShot(SourceId source, const std::shared_ptr<AudioClip>& clip, float volumeScale) {
  record("PlayOneShot", source, clip, volumeScale);
  NullAudio::playOneShot(source, clip, volumeScale);
}

void RecordingAudio::play(SourceId source, const std::shared_ptr<AudioClip>& clip) {
  record("Play", source, clip, 0.f);
  NullAudio::play(source, clip);
}

void RecordingAudio::stop(SourceId source) {
  record("Stop", source, nullptr, 0.f);
  NullAudio::stop(source);
}

// A one-shot of "click" at 0.5 from "Button" prints as PlayOneShot(Button, click, 0.5).
std::ostream& operator<<(std::ostream& os, const RecordingAudio::Call& call) {
  return os << call.what << "(" << call.source << ", " << call.clip << ", " << call.value << ")";
}

}  // namespace audio
