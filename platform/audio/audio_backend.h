#pragma once
// Where audio sources play: the backend interface, and the backends that need no device.
//
//  - NullAudio: plays nothing and opens no device; voices still last as long as their clips
//    (time passes with the engine's unscaled frame time), so "is it still playing" reads as
//    it would with sound. Headless runs use it.
//  - RecordingAudio: a NullAudio that also records every call in order, for tests.
//  - SdlMixerAudio (sdl_mixer_audio.h): the sound device through SDL_mixer.
//
// attach(engine) makes a backend the one that the engine's audio sources use (World::of
// style: a scene with none attached uses a shared NullAudio), and hooks the time update into
// the engine's frame. Clips load by name from the clip folders, "<folder>/<name>.wav", the
// first folder that has the file; names are checked like resource names (no way out of the
// folder) and loaded clips are kept by name.
//
// Threads: every call comes from the main thread; SdlMixerAudio mixes on SDL's audio thread
// under its own lock.
#include "platform/audio/audio_clip.h"
#include "platform/audio/mixer.h"
#include "platform/engine/callbacks.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Engine;
}

namespace audio {

class AudioSource;

class AudioBackend {
 public:
  AudioBackend() = default;
  virtual ~AudioBackend();
  AudioBackend(const AudioBackend&) = delete;
  AudioBackend& operator=(const AudioBackend&) = delete;

  void attach(engine::Engine& engine);
  void detach();
  static AudioBackend& of(const engine::Engine* engine);

  // --- clips ------------------------------------------------------------------------------
  void setClipFolders(std::vector<std::filesystem::path> folders) { folders_ = std::move(folders); }
  const std::vector<std::filesystem::path>& clipFolders() const { return folders_; }
  // The clip of that name, or null (logged) when the name is refused, no folder has it or
  // the file is not a clip this layer reads.
  std::shared_ptr<AudioClip> loadClip(std::string_view name);

  // Whether a sound device is open.
  virtual bool hasDevice() const { return false; }

  // --- sources (the AudioSource behaviour calls these) --------------------------------------
  // `name` is the source's object, for logs and recordings.
  virtual SourceId addSource(std::string_view name);
  virtual void removeSource(SourceId source);
  virtual void setPitch(SourceId source, float pitch);
  virtual void setVolume(SourceId source, float volume);
  virtual void setMute(SourceId source, bool mute);
  virtual void playOneShot(SourceId source, const std::shared_ptr<AudioClip>& clip, float volumeScale);
  virtual void play(SourceId source, const std::shared_ptr<AudioClip>& clip);
  virtual void stop(SourceId source);
  virtual bool isPlaying(SourceId source) const;

  // A copy of the voices now playing.
  std::vector<Mixer::Voice> voices() const;
  float pitch(SourceId source) const;

 protected:
  // Once per frame with the unscaled frame time.
  virtual void update(double seconds) { (void)seconds; }

  mutable std::mutex lock_;  // guards mixer_ against the audio thread
  Mixer mixer_;

 private:
  friend class AudioSource;
  std::vector<AudioSource*> bound_;  // sources to let go of when the backend ends first
  std::vector<std::filesystem::path> folders_;
  std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> clips_;
  engine::Engine* engine_ = nullptr;
  engine::CallbackId hook_ = 0;
};

class NullAudio : public AudioBackend {
 protected:
  void update(double seconds) override;
};

class RecordingAudio final : public NullAudio {
 public:
  // One call: what ("addSource", "removeSource", "pitch", "volume", "mute", "PlayOneShot",
  // "Play", "Stop"), the source's name, the clip's name (or empty) and the number passed.
  struct Call {
    std::string what;
    std::string source;
    std::string clip;
    float value = 0.f;
    friend bool operator==(const Call&, const Call&) = default;
  };

  const std::vector<Call>& calls() const { return calls_; }
  // The calls since the last take; the record starts over.
  std::vector<Call> take();
  // Every voice ends now, as if its clip had played through.
  void finishAll();

  SourceId addSource(std::string_view name) override;
  void removeSource(SourceId source) override;
  void setPitch(SourceId source, float pitch) override;
  void setVolume(SourceId source, float volume) override;
  void setMute(SourceId source, bool mute) override;
  void playOneShot(SourceId source, const std::shared_ptr<AudioClip>& clip, float volumeScale) override;
  void play(SourceId source, const std::shared_ptr<AudioClip>& clip) override;
  void stop(SourceId source) override;

 private:
  void record(std::string what, SourceId source, const std::shared_ptr<AudioClip>& clip, float value);
  std::map<SourceId, std::string> names_;
  std::vector<Call> calls_;
};

std::ostream& operator<<(std::ostream& os, const RecordingAudio::Call& call);

}  // namespace audio
