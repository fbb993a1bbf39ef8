#pragma once
// SkinConfigTemplate: the skin economy, progress-skin and chest settings as shipped in
// "Twinspot SkinConfig" (a JSON asset in assets/), and their refresh from the remote values.
//
// The asset's JSON keys are the field names (the property name with a lower-case first
// letter: "adReward", "chestMaxCurrency", ...). A missing key keeps the field's default; a
// key of the wrong type fails the whole load, so a broken asset is reported instead of half
// read.
#include "entity/app/config_types.h"
#include "entity/game/types.h"
#include "frame/config/searchable.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The skin-screen tile template used for skins of one unlock type.
struct SkinScreenViewConfig {
  SkinUnlockType Type = SkinUnlockType::Money;
  std::string _base;  // the tile view template's name
};

// How a skin icon is drawn: a tint over the icon sprite.
struct SkinIconMaterial {
  std::string name;
  math::Color tint = math::Color::white();
};

// The twelve remotely set settings in refresh order: property, field, remote key.
#define SKIN_CONFIG_REMOTE_INTS(X)                                  \
  X(AdReward, adReward, "Skin.AdReward")                            \
  X(BaseThemeCost, baseThemeCost, "Skin.BaseThemeCost")             \
  X(ThemeCostIncrease, themeCostIncrease, "Skin.ThemeCostIncrease") \
  X(SkinUnlockLevel, skinUnlockLevel, "Skin.SkinUnlockLevel")
#define SKIN_CONFIG_REMOTE_INTS_AFTER_ORDER(X)                                        \
  X(MinLevelForProgressSkin, minLevelForProgressSkin, "Skin.MinLevelForProgressSkin") \
  X(MinProgress, minProgress, "Skin.MinProgress")                                     \
  X(MaxProgress, maxProgress, "Skin.MaxProgress")                                     \
  X(ChestLevelStart, chestLevelStart, "Skin.ChestLevelStart")                         \
  X(ChestLevelInterval, chestLevelInterval, "Skin.ChestLevelInterval")                \
  X(ChestMinCurrency, chestMinCurrency, "Skin.ChestMinCurrency")                      \
  X(ChestMaxCurrency, chestMaxCurrency, "Skin.ChestMaxCurrency")

class SkinConfigTemplate final : public SearchableBehaviour, public ISkinConfig {
 public:
  static constexpr const char* AssetName = "Twinspot SkinConfig";

  // The error logged for a remote key that could not be read into `field`.
  static std::string RemoteError(const std::string& field);

#define SKIN_CONFIG_INT_GETTER(Property, field, remote) \
  std::int32_t Property() const override { return field##_; }
  SKIN_CONFIG_REMOTE_INTS(SKIN_CONFIG_INT_GETTER)
  SKIN_CONFIG_REMOTE_INTS_AFTER_ORDER(SKIN_CONFIG_INT_GETTER)
#undef SKIN_CONFIG_INT_GETTER
  math::Color TileBackgroundColor() const override { return tileBackgroundColor_; }
  const std::string& SkinUnlockOrder() const override { return skinUnlockOrder_; }
  const std::vector<std::int32_t>& SpecificThemeCost() const override { return specificThemeCost_; }
  const std::vector<SkinScreenViewConfig>& SelectionTemplates() const override { return selectionTemplates_; }
  std::shared_ptr<const SkinIconMaterial> SkinProgressLockedIcon() const override { return skinProgressLockedIcon_; }
  std::shared_ptr<const SkinIconMaterial> SkinProgressUnlockedIcon() const override {
    return skinProgressUnlockedIcon_;
  }
  std::shared_ptr<const SkinIconMaterial> SkinProgressUnlockableIcon() const override {
    return skinProgressUnlockableIcon_;
  }
  // The clip named by the asset's "skinFull", from the live engine's audio backend (loaded
  // on first use); null without an engine or clip.
  std::shared_ptr<audio::AudioClip> SkinFull() const override;
  bool ChestWithoutSkinsEnabled() const override { return chestWithoutSkinsEnabled_; }

  // The tile template for an unlock type; empty when none is configured.
  std::string SelectionTemplate(SkinUnlockType type) const;

  // Re-reads the twelve remote keys from the shared contexts' RemoteConfig, each on its own;
  // a key that cannot be read keeps the field and logs RemoteError.
  void Update() override;
  // The same against a given dictionary (null: no remote value yet).
  void UpdateFrom(const nlohmann::json* remote);

  // Setters for tests and tools that build a template in code.
  void SetSkinUnlockOrder(std::string order) { skinUnlockOrder_ = std::move(order); }
  void SetSpecificThemeCost(std::vector<std::int32_t> costs) { specificThemeCost_ = std::move(costs); }
  void SetThemeCost(std::int32_t base, std::int32_t increase) {
    baseThemeCost_ = base;
    themeCostIncrease_ = increase;
  }
  void SetProgressRange(std::int32_t min, std::int32_t max) {
    minProgress_ = min;
    maxProgress_ = max;
  }

  friend void from_json(const nlohmann::json& j, SkinConfigTemplate& config);

 private:
#define SKIN_CONFIG_INT_FIELD(Property, field, remote) std::int32_t field##_ = 0;
  SKIN_CONFIG_REMOTE_INTS(SKIN_CONFIG_INT_FIELD)
  SKIN_CONFIG_REMOTE_INTS_AFTER_ORDER(SKIN_CONFIG_INT_FIELD)
#undef SKIN_CONFIG_INT_FIELD
  math::Color tileBackgroundColor_ = math::Color::white();
  std::string skinUnlockOrder_;
  std::vector<std::int32_t> specificThemeCost_;
  std::vector<SkinScreenViewConfig> selectionTemplates_;
  std::shared_ptr<const SkinIconMaterial> skinProgressLockedIcon_;
  std::shared_ptr<const SkinIconMaterial> skinProgressUnlockedIcon_;
  std::shared_ptr<const SkinIconMaterial> skinProgressUnlockableIcon_;
  std::string skinFull_;
  mutable std::shared_ptr<audio::AudioClip> skinFullClip_;
  bool chestWithoutSkinsEnabled_ = false;
};
