#pragma once
// The start-up systems that load the shipped configuration assets into the Config context,
// and the game configuration template.
#include "entity/app/config_types.h"
#include "frame/config/searchable.h"
#include "platform/ecs/systems.h"

#include <memory>
#include <string>

class Contexts;
class AppConfigAsset;

// A deployment secret kept out of the repository: the environment variable `variable`, or
// the first line of the file named by `fileVariable`; empty when neither gives one (a file
// that cannot be read is logged, naming the variable, never the value).
std::string ReadDeploymentSecret(const char* variable, const char* fileVariable);

// Row 6: loads "App Config" (uncached) and sets it as the Config unique AppConfig. The
// deletion API key is a secret kept out of the shipped asset: it comes from the environment
// variable TWINSPOT_GDPR_DELETE_DATA_KEY, or from the file named by
// TWINSPOT_GDPR_DELETE_DATA_KEY_FILE (its first line); without either it stays empty, and
// the deletion request is then refused by its sender.
class InitAppConfigSystem final : public ecs::IInitializeSystem {
 public:
  static constexpr const char* AssetName = "App Config";
  static constexpr const char* KeyVariable = "TWINSPOT_GDPR_DELETE_DATA_KEY";
  static constexpr const char* KeyFileVariable = "TWINSPOT_GDPR_DELETE_DATA_KEY_FILE";

  explicit InitAppConfigSystem(Contexts& contexts) : contexts_(contexts) {}
  void Initialize() override;

  // The key from the environment as described above; empty when there is none.
  static std::string SecretDeleteDataKey();

 private:
  Contexts& contexts_;
};

// Row 8: loads "Service Config" (uncached) and sets it as the Config unique ServiceConfig.
class InitServiceConfigSystem final : public ecs::IInitializeSystem {
 public:
  static constexpr const char* AssetName = "Service Config";

  explicit InitServiceConfigSystem(Contexts& contexts) : contexts_(contexts) {}
  void Initialize() override;

 private:
  Contexts& contexts_;
};

// The hosted game's configuration: the audio source the pool of audio sources copies.
class GameConfigTemplate : public SearchableBehaviour, public IGameConfig {
 public:
  explicit GameConfigTemplate(std::shared_ptr<audio::AudioSource> pooledAudioSource = nullptr)
      : _pooledAudioSource(std::move(pooledAudioSource)) {}
  std::shared_ptr<audio::AudioSource> PooledAudioSource() const override { return _pooledAudioSource; }

 private:
  std::shared_ptr<audio::AudioSource> _pooledAudioSource;
};
