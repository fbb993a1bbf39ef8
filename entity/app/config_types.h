#pragma once
// The configuration interfaces that Config components hold. Each subsystem that owns a
// configuration adds its getters to its interface and implements it; what this layer fixes is
// which of them refresh themselves from the remote values (those deriving from IRemoteConfig).

#include "entity/app/theme_types.h"
#include "platform/math/math.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A configuration object that re-reads its keys from the Config component RemoteConfig.
class IRemoteConfig {
 public:
  virtual ~IRemoteConfig() = default;
  virtual void Update() = 0;
};

// The app's own settings, in slot order. Values come from the shipped asset "App Config";
// those with a remote key ("App." + the property name) may be replaced by the remote values
// while the app runs. A nullable text is empty (std::nullopt) when the asset or a remote
// JSON null leaves it unset; readers refuse to send anything with a null or empty endpoint.
class IAppConfig : public IRemoteConfig {
 public:
  // Advert pacing.
  virtual std::int32_t FirstAdFreeSeconds() const = 0;  // no interstitials this long in the first session
  virtual std::int32_t AdFreeSeconds() const = 0;       // minimum seconds between interstitials
  virtual std::int32_t AdFreeSkips() const = 0;         // skipped requests after which one is allowed anyway
  // Frames per second asked of the engine at start.
  virtual std::int32_t TargetFrameRate() const = 0;
  // Consent alert.
  virtual bool ConsentAlertShowPreConsent() const = 0;
  virtual bool ConsentAlertShowOnAppStart() const = 0;
  virtual bool ConsentAlertShowBeforeAd() const = 0;
  virtual bool ConsentAlertShowAfterLevel() const = 0;
  virtual std::int32_t ConsentAlertLevel() const = 0;
  virtual std::int32_t ConsentAlertPopupType() const = 0;
  virtual const std::vector<std::string>& AssociatedDomains() const = 0;
  virtual bool UseRemoteConfig() const = 0;
  // Personal-data deletion request: endpoint, API key (a secret: never logged or shown) and
  // API version.
  virtual const std::optional<std::string>& GdprDeleteDataUrl() const = 0;
  virtual const std::optional<std::string>& GdprDeleteDataKey() const = 0;
  virtual const std::optional<std::string>& GdprDeleteDataVersion() const = 0;
  // Remote logging.
  virtual const std::optional<std::string>& LoggingHost() const = 0;
  virtual std::int32_t LoggingPort() const = 0;
  // Lifetime-value prediction: URL pattern with "${api_version}", and that version.
  virtual const std::optional<std::string>& LtvPredictionUrlPattern() const = 0;
  virtual const std::optional<std::string>& LtvPredictionApiVersion() const = 0;
  // Hours after install during which the conversion value is updated.
  virtual std::int32_t ConversionValueTimeWindow() const = 0;
  // Reachability probe.
  virtual bool UseReachability() const = 0;
  virtual const std::optional<std::string>& ReachabilityHost() const = 0;
  virtual float ReachabilityOnlineInterval() const = 0;   // seconds between probes while online
  virtual float ReachabilityOfflineInterval() const = 0;  // seconds between probes while offline
  // The UI's reference resolution (width, height).
  virtual math::Vec2 ReferenceResolution() const = 0;
};
// Level-flow settings, in slot order. Sounds are clip names (empty: none).
class ILevelConfig : public IRemoteConfig {
 public:
  virtual std::int32_t RatePopupLevelStart() const = 0;     // remote key "Level.RatePopupLevelStart"
  virtual std::int32_t RatePopupLevelInterval() const = 0;  // remote key "Level.RatePopupLevelInterval"
  virtual std::int32_t MinLevelForAds() const = 0;
  virtual std::int32_t MinLevelForBottomUi() const = 0;
  virtual float RemovedLowerLevels() const = 0;  // share of the levels the repeat cycles leave out
  virtual std::int32_t ShuffleGroups() const = 0;
  virtual float WinAnimationDuration() const = 0;   // seconds
  virtual float FailAnimationDuration() const = 0;  // seconds
  virtual float WinParticlesDelay() const = 0;      // seconds
  virtual const std::string& LevelCompleteSfx() const = 0;
  virtual const std::string& LevelFailedSfx() const = 0;
  virtual const std::string& LevelCompleteConfettiSfx() const = 0;
};

// Defined by the skins layer (meta/skins); the interfaces below only name them.
struct SkinScreenViewConfig;  // skin-screen tile template per unlock type
struct SkinIconMaterial;      // how a skin icon is drawn (locked, unlocked, claimable)
class SkinData;               // one catalogue skin
class SkinPageList;           // the skin screen's pages
namespace Twinspot {
class BlockSkinData;
}
namespace audio {
class AudioClip;
}

// Skin economy, progress skin and chests, in slot order. The values come from the shipped
// template "Twinspot SkinConfig"; twelve of them have a remote key ("Skin." + the property
// name) and may be replaced by the remote values while the app runs.
class ISkinConfig : public IRemoteConfig {
 public:
  virtual std::int32_t AdReward() const = 0;           // coins of the skin screen's advert button
  virtual std::int32_t BaseThemeCost() const = 0;      // theme cost with one Money skin unlocked
  virtual std::int32_t ThemeCostIncrease() const = 0;  // cost step per further Money skin
  virtual std::int32_t SkinUnlockLevel() const = 0;    // level from which the skin button shows
  virtual math::Color TileBackgroundColor() const = 0;
  virtual const std::string& SkinUnlockOrder() const = 0;  // comma-separated skin ids
  virtual const std::vector<std::int32_t>& SpecificThemeCost() const = 0;
  virtual const std::vector<SkinScreenViewConfig>& SelectionTemplates() const = 0;
  virtual std::shared_ptr<const SkinIconMaterial> SkinProgressLockedIcon() const = 0;
  virtual std::shared_ptr<const SkinIconMaterial> SkinProgressUnlockedIcon() const = 0;
  virtual std::shared_ptr<const SkinIconMaterial> SkinProgressUnlockableIcon() const = 0;
  virtual std::int32_t MinLevelForProgressSkin() const = 0;
  virtual std::int32_t MinProgress() const = 0;  // least progress per won level (inclusive)
  virtual std::int32_t MaxProgress() const = 0;  // bound of progress per won level (exclusive)
  virtual std::shared_ptr<audio::AudioClip> SkinFull() const = 0;
  virtual bool ChestWithoutSkinsEnabled() const = 0;
  virtual std::int32_t ChestLevelStart() const = 0;
  virtual std::int32_t ChestLevelInterval() const = 0;
  virtual std::int32_t ChestMinCurrency() const = 0;  // inclusive
  virtual std::int32_t ChestMaxCurrency() const = 0;  // exclusive
};
// The currency and its flying coins.
class ICurrencyConfig : public IRemoteConfig {
 public:
  virtual float FlyingMoneyCurveDistance() const = 0;     // sideways spread of the coin paths, per unit distance
  virtual float FlyingMoneyDuration() const = 0;          // seconds of one flight
  virtual float FlyingMoneyDelay() const = 0;             // largest start delay of a coin, seconds
  virtual std::int32_t FlyingMoneyParticles() const = 0;  // most coins one flight shows
  virtual std::int32_t CurrencyFromLevelCompleteMin() const = 0;
  virtual std::int32_t CurrencyFromLevelCompleteMax() const = 0;
  virtual std::int32_t CurrencyMultiplier() const = 0;
  virtual std::int32_t CurrencyMultiplierLevelStart() const = 0;
  virtual std::int32_t CurrencyMultiplierLevelInterval() const = 0;
};

// The attribution SDK's logging threshold.
enum class AdjustLogLevel : std::int32_t {
  Verbose = 1,
  Debug = 2,
  Info = 3,
  Warn = 4,
  Error = 5,
  Assert = 6,
  Suppress = 7,
};

// Where the banner advert sits.
enum class BannerPosition : std::int32_t { Top = 0, Bottom = 1 };

// One cross-promotion record.
struct XpromoEntry {
  std::string Name;             // shown as the title
  std::string AppStoreAppId;    // the other platform's store id (not used)
  std::string GooglePlayAppId;  // the promoted app's package name
  std::string AndroidTracker;   // attribution tracker token of the promoted app
  std::string iOSTracker;       // not used
  std::string VideoClip;        // name of the video clip resource
  bool NonEuOnly = false;       // never shown to users under GDPR
};

// SDK settings, in slot order. Tokens, keys and the app secret are deployment settings that
// are never logged.
class IServiceConfig {
 public:
  virtual ~IServiceConfig() = default;
  // Attribution event tokens and the app token and secret.
  virtual const std::string& AdjustSkinUnlocked() const = 0;
  virtual const std::string& AdjustSkinSelected() const = 0;
  virtual const std::string& AdjustAppToken() const = 0;
  virtual std::int64_t AdjustSecretId() const = 0;
  virtual std::int64_t AdjustSecretInfo1() const = 0;
  virtual std::int64_t AdjustSecretInfo2() const = 0;
  virtual std::int64_t AdjustSecretInfo3() const = 0;
  virtual std::int64_t AdjustSecretInfo4() const = 0;
  virtual ::AdjustLogLevel AdjustLogLevel() const = 0;
  virtual const std::string& AdjustAdClicked() const = 0;
  virtual const std::string& AdjustLevelComplete() const = 0;
  virtual const std::string& AdjustNotificationOpen() const = 0;
  virtual const std::string& AdjustDeeplinkOpen() const = 0;
  virtual const std::string& IosAppId() const = 0;
  // Ad mediation: SDK key, banner position and the ad units.
  virtual const std::string& MaxSdkKey() const = 0;
  virtual ::BannerPosition BannerPosition() const = 0;
  virtual const std::string& AndroidBannerAdUnitId() const = 0;
  virtual const std::string& AndroidInterstitialAdUnitId() const = 0;
  virtual const std::string& AndroidRewardedAdUnitId() const = 0;
  virtual const std::string& IosBannerAdUnitId() const = 0;
  virtual const std::string& IosInterstitialAdUnitId() const = 0;
  virtual const std::string& IosRewardedAdUnitId() const = 0;
  virtual const std::string& AdjustNotificationPermission() const = 0;
  virtual const std::string& AdjustConversionValue() const = 0;
  virtual const std::vector<XpromoEntry>& XpromoEntries() const = 0;
};

#define ENTITY_CONFIG_INTERFACE(Name) \
  class Name {                        \
   public:                            \
    virtual ~Name() = default;        \
  };
#undef ENTITY_CONFIG_INTERFACE

namespace engine {
enum class FogMode;  // platform/render/render_settings.h
}
// The hosted game's lighting and fog, in slot order.
class ILightingConfig {
 public:
  virtual ~ILightingConfig() = default;
  virtual bool UseDirectionalLight() const = 0;
  virtual math::Color AmbientColor() const = 0;
  virtual bool Fog() const = 0;
  virtual math::Color FogColor() const = 0;
  virtual engine::FogMode FogMode() const = 0;
  virtual float Density() const = 0;   // exponential modes
  virtual float FogStart() const = 0;  // linear fog
  virtual float FogEnd() const = 0;    // linear fog
};

// The hosted game's gravity.
class IPhysicsConfig {
 public:
  virtual ~IPhysicsConfig() = default;
  virtual math::Vec3 Gravity3D() const = 0;
  virtual math::Vec2 Gravity2D() const = 0;
};

class BoostData;           // one configured boost (game/puzzle)
class LevelDataContainer;  // one configured level (game/puzzle)
// The puzzle's settings, in slot order. Icons are sprite names, sounds clip names (empty:
// none).
class ITwinspotConfig {
 public:
  virtual ~ITwinspotConfig() = default;
  virtual const std::vector<std::string>& BlockIcons() const = 0;
  virtual const std::vector<math::Color>& BlockColors() const = 0;
  virtual const std::string& SameIcon() const = 0;
  virtual math::Color SameColor() const = 0;
  virtual const std::vector<std::shared_ptr<BoostData>>& Boosts() const = 0;
  virtual float BoostCooldownInSeconds() const = 0;
  virtual float ZAmount() const = 0;             // world units the board moves back per next level
  virtual float TransitionDuration() const = 0;  // seconds of that move
  virtual float BlockHeight() const = 0;         // z distance of two spawn layers
  virtual math::Vec2 SpawnArea() const = 0;      // columns and rows of a spawn layer
  virtual const std::vector<LevelDataContainer>& Levels() const = 0;
  virtual const std::string& SelectSound() const = 0;
  virtual const std::string& PlaceSound() const = 0;
  virtual const std::string& MatchSound() const = 0;
  virtual std::int32_t TileCount() const = 0;   // tray slots with a view
  virtual float BonusTileDuration() const = 0;  // seconds the bonus slot stays open
  virtual math::Color BonusActiveColor() const = 0;
  virtual math::Color BonusDeactiveColor() const = 0;
  virtual std::int32_t TutorialLevels() const = 0;
};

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

// The skin catalogue: the skins in catalogue order and the skin screen's pages.
class ISkinsConfig {
 public:
  virtual ~ISkinsConfig() = default;
  virtual std::vector<std::shared_ptr<SkinData>> GetSkins() const = 0;
  virtual const SkinPageList& SkinPages() const = 0;
};
// The puzzle's catalogue: its skins are all block skins.
class ITwinspotSkinsConfig : public ISkinsConfig {
 public:
  virtual const std::vector<std::shared_ptr<Twinspot::BlockSkinData>>& BlockSkins() const = 0;
};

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
