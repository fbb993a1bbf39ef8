/*
 * Creates the Bullet world and an audio backend, attaches both to the engine in the constructor
 * and detaches them in reverse order in the destructor.
 */
#include "app/physics_and_sound.h"

#include "frame/audio/audio_systems.h"
#include "platform/audio/audio_backend.h"
#include "platform/audio/sdl_mixer_audio.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/physics/bullet_world.h"

#ifndef TWINSPOT_SOUNDS_DIR
#define TWINSPOT_SOUNDS_DIR "sounds"
#endif

PhysicsAndSound::PhysicsAndSound(engine::Engine& engine, const Options& options) : world_(physics::makeBulletWorld()) {
  world_->attach(engine);
  if (!options.headless) audio_ = audio::SdlMixerAudio::open();
  // Reached in a headless run or when no device could be opened. The null backend keeps `audio_`
  // set, which the calls below and audio() rely on.
  if (!audio_) {
    if (options.headless) engine::logInfo("Audio: headless run, no sound device");
    audio_ = std::make_unique<audio::NullAudio>();
  }
  audio_->setClipFolders(options.clipFolders);
  audio_->attach(engine);
  RegisterAudioSourceTemplates(engine.resources());
}

PhysicsAndSound::~PhysicsAndSound() {
  audio_->detach();
  world_->detach();
}

std::vector<std::filesystem::path> PhysicsAndSound::DefaultClipFolders(const std::filesystem::path& assetsRoot) {
  return {TWINSPOT_SOUNDS_DIR, assetsRoot / "sounds"};
}
