#pragma once
// The frame's audio: the two long-lived sources, the stored mute setting and the playing of
// sound requests (audio_requests.h).
//
//  - InitAudioSystem (row InitAudioSystem): builds the templates "App Audio Source" and
//    "Game Audio Source" and sets their sources as AppAudioSource and GameAudioSource.
//  - AudioFeature (row AudioFeature, after the generated event systems), in this order:
//    MutedUserDataSystem, MuteAudioSystem, MusicSystem, PlayAudioSystem,
//    PushPooledAudioSourceToPoolSystem.
//
// The beat-timing components (BeatCounter, PatternCounter and the beat flags) exist in the
// Audio context, but nothing in the app makes or reads them, so no system runs them.
//
// Main thread only.
#include "entity/app/feature.h"
#include "entity/app/generated/Audio.h"
#include "platform/ecs/systems.h"

#include <memory>
#include <string>
#include <vector>

class Contexts;
namespace audio {
class AudioClip;
}
namespace engine {
class Resources;
class SettingsStore;
}  // namespace engine

// Registers the templates "App Audio Source" and "Game Audio Source": a root object that
// survives scene loads, with one audio source.
void RegisterAudioSourceTemplates(engine::Resources& resources);

class InitAudioSystem final : public ecs::IInitializeSystem {
 public:
  explicit InitAudioSystem(Contexts& contexts) : contexts_(contexts) {}
  void Initialize() override;

 private:
  Contexts& contexts_;
};

// Muted <-> "Velmar.Audio.Muted" (1 muted, 0 not; missing reads as 0). Without a store the
// setting lives for the run only (logged once).
class MutedUserDataSystem final : public ecs::ReactiveSystem<AudioEntity>, public ecs::IInitializeSystem {
 public:
  static constexpr const char* kKey = "Velmar.Audio.Muted";
  MutedUserDataSystem(Contexts& contexts, engine::SettingsStore* settings);
  void Initialize() override;
  bool Filter(AudioEntity*) override { return true; }
  void ExecuteEntities(std::vector<AudioEntity*>& entities) override;

 private:
  AudioContext& audio_;
  engine::SettingsStore* settings_;
};

// The mute switch of AppAudioSource and GameAudioSource follows Muted. Pooled sources are
// left alone.
class MuteAudioSystem final : public ecs::ReactiveSystem<AudioEntity> {
 public:
  explicit MuteAudioSystem(Contexts& contexts);
  bool Filter(AudioEntity*) override { return true; }
  void ExecuteEntities(std::vector<AudioEntity*>& entities) override;

 private:
  AudioContext& audio_;
};

// Music added: a null clip stops its source, else the source plays the clip.
class MusicSystem final : public ecs::ReactiveSystem<AudioEntity> {
 public:
  explicit MusicSystem(Contexts& contexts);
  bool Filter(AudioEntity* entity) override { return entity->hasMusic(); }
  void ExecuteEntities(std::vector<AudioEntity*>& entities) override;
};

// Plays the requests gathered since its last run, in order: one one-shot per clip per batch
// (one clip on two sources plays once), volume scale = Volume or 1, then the source's pitch
// = Pitch or 1. Requests made while muted are dropped. Initialize sets up AudioSourcePool,
// whose factory copies the game configuration's PooledAudioSource.
class PlayAudioSystem final : public ecs::ReactiveSystem<AudioEntity>, public ecs::IInitializeSystem {
 public:
  explicit PlayAudioSystem(Contexts& contexts);
  void Initialize() override;
  bool Filter(AudioEntity* entity) override;
  void ExecuteEntities(std::vector<AudioEntity*>& entities) override;

 private:
  Contexts& contexts_;
  std::vector<const audio::AudioClip*> played_;
};

// Every frame: each lent source that is no longer playing has its object deactivated, goes
// back to the pool, and its PooledAudioSource entity is destroyed.
class PushPooledAudioSourceToPoolSystem final : public ecs::IExecuteSystem {
 public:
  explicit PushPooledAudioSourceToPoolSystem(Contexts& contexts);
  void Execute() override;

 private:
  AudioContext& audio_;
  ecs::Group<AudioEntity>& lent_;
  std::vector<AudioEntity*> buffer_;
};

class AudioFeature final : public Feature {
 public:
  AudioFeature(Contexts& contexts, engine::SettingsStore* settings);
};
