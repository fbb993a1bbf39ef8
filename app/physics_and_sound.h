#pragma once
// The physics world and the audio backend of one run, hooked into its engine for as long as
// this object lives (create it after the engine, destroy it before).
//
// Physics: a Bullet world in every mode (headless runs simulate too), stepped in the engine's
// physics stage. Sound: windowed runs open the sound device through SDL_mixer (silent, with a
// warning, when there is none); headless runs use the null backend and touch no sound device.
// Clips load from the synthesised clip folder and from "<assets>/sounds". The frame's audio
// source templates are registered with the engine's resources.
#include <filesystem>
#include <memory>
#include <vector>

namespace audio {
class AudioBackend;
}
namespace engine {
class Engine;
}
namespace physics {
class World;
}

class PhysicsAndSound {
 public:
  struct Options {
    bool headless = true;
    std::vector<std::filesystem::path> clipFolders;
  };

  PhysicsAndSound(engine::Engine& engine, const Options& options);
  ~PhysicsAndSound();
  PhysicsAndSound(const PhysicsAndSound&) = delete;
  PhysicsAndSound& operator=(const PhysicsAndSound&) = delete;

  physics::World& world() { return *world_; }
  audio::AudioBackend& audio() { return *audio_; }

  // The clip folders of the app: the build's synthesised clips, then the assets' own.
  static std::vector<std::filesystem::path> DefaultClipFolders(const std::filesystem::path& assetsRoot);

 private:
  std::unique_ptr<physics::World> world_;
  std::unique_ptr<audio::AudioBackend> audio_;
};
