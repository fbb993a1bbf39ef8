#pragma once
// The puzzle's configuration objects, each read from a shipped JSON asset in assets/:
//  - TwinspotConfigAsset ("Twinspot Config"): blocks, boosts, board and tray, the levels;
//  - LevelConfigTemplate ("Twinspot LevelConfig"): level-flow settings, two of them remote;
//  - LightingConfigTemplate ("Twinspot Lighting Config") and PhysicsConfigTemplate
//    ("Twinspot Physics Config");
//  - GameAudioSourceSettings ("Twinspot GameConfig"): the settings of the pooled audio source
//    that the game configuration hands the audio pool.
//
// The JSON keys are the field names without their leading underscore ("blockColors",
// "tileCount", ...). A missing key keeps the field's default; a value of the wrong kind, or a
// value the game cannot run with, refuses the whole asset with an error naming the field
// (std::invalid_argument from from_json; the resources layer logs it and loads nothing).
// Colours are "#RRGGBB" or "#RRGGBBAA" texts, vectors arrays of numbers.
#include "entity/app/config_types.h"
#include "entity/game/types.h"
#include "frame/config/searchable.h"
#include "game/puzzle/config/level_data.h"
#include "platform/render/render_settings.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One configured boost: its type, the icon sprite of its button, and the progress index from
// which it is unlocked.
class BoostData {
 public:
  BoostType Type = BoostType::Match;
  std::string Sprite;
  std::int32_t UnlockLevel = 0;
};

// "Match", "Shuffle", "Same", "Time": the stored and reported name of a boost type.
inline std::string BoostTypeName(BoostType type) {
  switch (type) {
    case BoostType::Match:
      return "Match";
    case BoostType::Shuffle:
      return "Shuffle";
    case BoostType::Same:
      return "Same";
    case BoostType::Time:
      return "Time";
  }
  return std::to_string(static_cast<int>(type));
}

class TwinspotConfigAsset final : public SearchableAsset, public ITwinspotConfig {
 public:
  static constexpr const char* AssetName = "Twinspot Config";
  // The tray rules need the bonus slot (index 7) to be the last slot with a view.
  static constexpr std::int32_t kRequiredTileCount = 8;
  static constexpr std::size_t kMinBlockColors = 3;

  const std::vector<std::string>& BlockIcons() const override { return _blockIcons; }
  const std::vector<math::Color>& BlockColors() const override { return _blockColors; }
  const std::string& SameIcon() const override { return _sameIcon; }
  math::Color SameColor() const override { return _sameColor; }
  const std::vector<std::shared_ptr<BoostData>>& Boosts() const override { return _boosts; }
  float BoostCooldownInSeconds() const override { return _boostCooldownInSeconds; }
  float ZAmount() const override { return _zAmount; }
  float TransitionDuration() const override { return _transitionDuration; }
  float BlockHeight() const override { return _blockHeight; }
  math::Vec2 SpawnArea() const override { return _spawnArea; }
  const std::vector<LevelDataContainer>& Levels() const override { return _levels; }
  const std::string& SelectSound() const override { return _selectSound; }
  const std::string& PlaceSound() const override { return _placeSound; }
  const std::string& MatchSound() const override { return _matchSound; }
  std::int32_t TileCount() const override { return _tileCount; }
  float BonusTileDuration() const override { return _bonusTileDuration; }
  math::Color BonusActiveColor() const override { return _bonusActiveColor; }
  math::Color BonusDeactiveColor() const override { return _bonusDeactiveColor; }
  std::int32_t TutorialLevels() const override { return _tutorialLevels; }

  // Throws std::invalid_argument naming the first field the game cannot run with: fewer than
  // three block colours (the third tints the bonus slot's effect), a tile count other than 8,
  // a spawn area below 1 in either axis, a transition shorter than 1 s (the box doors would
  // get a negative time), or a level whose main or continue ids are empty or hold a type a
  // number of times that is not a multiple of three.
  void Validate() const;

  std::vector<std::string> _blockIcons;
  std::vector<math::Color> _blockColors;
  std::string _sameIcon;
  math::Color _sameColor{1.f, 1.f, 1.f, 1.f};
  std::vector<std::shared_ptr<BoostData>> _boosts;
  float _boostCooldownInSeconds = 0.f;
  float _zAmount = 0.f;
  float _transitionDuration = 0.f;
  float _blockHeight = 0.f;
  math::Vec2 _spawnArea{0.f, 0.f};
  std::vector<LevelDataContainer> _levels;
  std::string _selectSound;
  std::string _placeSound;
  std::string _matchSound;
  std::int32_t _tileCount = 0;
  float _bonusTileDuration = 0.f;
  math::Color _bonusActiveColor{1.f, 1.f, 1.f, 1.f};
  math::Color _bonusDeactiveColor{1.f, 1.f, 1.f, 1.f};
  std::int32_t _tutorialLevels = 0;
};
// Reads and validates; throws std::invalid_argument naming the field.
void from_json(const nlohmann::json& j, TwinspotConfigAsset& asset);

class LevelConfigTemplate final : public SearchableBehaviour, public ILevelConfig {
 public:
  static constexpr const char* AssetName = "Twinspot LevelConfig";

  std::int32_t RatePopupLevelStart() const override { return _ratePopupLevelStart; }
  std::int32_t RatePopupLevelInterval() const override { return _ratePopupLevelInterval; }
  std::int32_t MinLevelForAds() const override { return _minLevelForAds; }
  std::int32_t MinLevelForBottomUi() const override { return _minLevelForBottomUi; }
  float RemovedLowerLevels() const override { return _removedLowerLevels; }
  std::int32_t ShuffleGroups() const override { return _shuffleGroups; }
  float WinAnimationDuration() const override { return _winAnimationDuration; }
  float FailAnimationDuration() const override { return _failAnimationDuration; }
  float WinParticlesDelay() const override { return _winParticlesDelay; }
  const std::string& LevelCompleteSfx() const override { return _levelCompleteSfx; }
  const std::string& LevelFailedSfx() const override { return _levelFailedSfx; }
  const std::string& LevelCompleteConfettiSfx() const override { return _levelCompleteConfettiSfx; }

  // Re-reads "Level.RatePopupLevelStart" and "Level.RatePopupLevelInterval" from the Config
  // context's RemoteConfig (the shared contexts'), each on its own: a missing key or a value
  // that is no whole number logs "<field> could not be loaded from Firebase. ..." and keeps
  // the field.
  void Update() override;
  // The same against a given dictionary (null: no remote value).
  void UpdateFrom(const nlohmann::json* remote);

  std::int32_t _ratePopupLevelStart = 0;
  std::int32_t _ratePopupLevelInterval = 0;
  std::int32_t _minLevelForAds = 0;
  std::int32_t _minLevelForBottomUi = 0;
  float _removedLowerLevels = 0.f;
  std::int32_t _shuffleGroups = 1;
  float _winAnimationDuration = 0.f;
  float _failAnimationDuration = 0.f;
  float _winParticlesDelay = 0.f;
  std::string _levelCompleteSfx;
  std::string _levelFailedSfx;
  std::string _levelCompleteConfettiSfx;
};
void from_json(const nlohmann::json& j, LevelConfigTemplate& config);

class LightingConfigTemplate final : public SearchableBehaviour, public ILightingConfig {
 public:
  static constexpr const char* AssetName = "Twinspot Lighting Config";

  bool UseDirectionalLight() const override { return _useDirectionalLight; }
  math::Color AmbientColor() const override { return _ambientColor; }
  bool Fog() const override { return _fog; }
  math::Color FogColor() const override { return _fogColor; }
  engine::FogMode FogMode() const override { return _fogMode; }
  float Density() const override { return _density; }
  float FogStart() const override { return _fogStart; }
  float FogEnd() const override { return _fogEnd; }

  bool _useDirectionalLight = false;
  math::Color _ambientColor{0.212f, 0.227f, 0.259f, 1.f};
  bool _fog = false;
  math::Color _fogColor{0.5f, 0.5f, 0.5f, 1.f};
  engine::FogMode _fogMode = engine::FogMode::ExponentialSquared;
  float _density = 0.01f;
  float _fogStart = 0.f;
  float _fogEnd = 300.f;
};
// fogMode is "Linear", "Exponential" or "ExponentialSquared".
void from_json(const nlohmann::json& j, LightingConfigTemplate& config);

class PhysicsConfigTemplate final : public SearchableBehaviour, public IPhysicsConfig {
 public:
  static constexpr const char* AssetName = "Twinspot Physics Config";

  math::Vec3 Gravity3D() const override { return _gravity3D; }
  math::Vec2 Gravity2D() const override { return _gravity2D; }

  math::Vec3 _gravity3D{0.f, -9.81f, 0.f};
  math::Vec2 _gravity2D{0.f, -9.81f};
};
void from_json(const nlohmann::json& j, PhysicsConfigTemplate& config);

// The pooled audio source's settings in "Twinspot GameConfig" ({"pooledAudioSource":
// {"volume": 1, "pitch": 1}}); the game's start-up builds the source from them.
struct GameAudioSourceSettings {
  static constexpr const char* AssetName = "Twinspot GameConfig";
  float volume = 1.f;
  float pitch = 1.f;
};
void from_json(const nlohmann::json& j, GameAudioSourceSettings& settings);
