#pragma once
// The configuration interfaces that Config components hold. Each subsystem that owns a
// configuration adds its getters to its interface and implements it; what this layer fixes is
// which of them refresh themselves from the remote values (those deriving from IRemoteConfig).

#include <memory>

#include <nlohmann/json_fwd.hpp>

// A configuration object that re-reads its keys from the Config component RemoteConfig.
class IRemoteConfig {
 public:
  virtual ~IRemoteConfig() = default;
  virtual void Update() = 0;
};

// App settings. The app configuration adds its other getters with its own issue.
class IAppConfig : public IRemoteConfig {
 public:
  // Frames per second asked of the engine at start.
  virtual int TargetFrameRate() const = 0;
};
class ILevelConfig : public IRemoteConfig {};     // level-flow settings
class ISkinConfig : public IRemoteConfig {};      // skin economy, chests, progress skin
class ICurrencyConfig : public IRemoteConfig {};  // currency and flying coins

#define ENTITY_CONFIG_INTERFACE(Name) \
  class Name {                        \
   public:                            \
    virtual ~Name() = default;        \
  };
ENTITY_CONFIG_INTERFACE(IServiceConfig)   // SDK settings
ENTITY_CONFIG_INTERFACE(ISkinsConfig)     // skin catalogue
ENTITY_CONFIG_INTERFACE(IThemeConfig)     // one UI theme
ENTITY_CONFIG_INTERFACE(ILightingConfig)  // the game's lighting and fog
ENTITY_CONFIG_INTERFACE(IPhysicsConfig)   // the game's gravity
ENTITY_CONFIG_INTERFACE(ITwinspotConfig)  // the puzzle's settings
#undef ENTITY_CONFIG_INTERFACE

namespace audio {
class AudioSource;
}
// The hosted game's configuration.
class IGameConfig {
 public:
  virtual ~IGameConfig() = default;
  // The audio source that the frame's pool of audio sources copies for each new source.
  virtual std::shared_ptr<audio::AudioSource> PooledAudioSource() const = 0;
};

class ITwinspotSkinsConfig : public ISkinsConfig {};  // adds the block skins

// The range of scene indices to preload.
class ISceneConfig {
 public:
  virtual ~ISceneConfig() = default;
  virtual int StartIndex() const = 0;
  virtual int EndIndex() const = 0;
};

// The parsed remote-configuration value "config": a JSON object, text keys to any value.
// Shared and never changed in place; a new fetch replaces the whole object.
using RemoteConfigValues = std::shared_ptr<const nlohmann::json>;
