/*
 * Fills a SkinConfigTemplate in two stages. from_json reads the shipped asset and throws on a
 * setting of the wrong shape, so a bad asset stops the load; UpdateFrom later lays remote values
 * over the same fields and only logs what it cannot read. Both stages expand the same lists of
 * settings from the header, so a number added there is declared, loaded and refreshed together.
 * The audio clip belongs to neither stage and is loaded when first asked for.
 */
#include "meta/skins/skin_config.h"

#include "frame/config/asset_fields.h"
#include "frame/config/remote_config.h"
#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_clip.h"
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"
#include "platform/engine/json_reader.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace {

ecs::Logger& SkinConfigLog() {
  static ecs::Logger& logger = ecs::GetLogger("SkinConfigTemplate");
  return logger;
}

// The remote unlock order: a text; a JSON null clears it.
bool ReadRemoteText(const nlohmann::json& value, std::string& field) {
  if (value.is_null()) {
    field.clear();
    return true;
  }
  if (!value.is_string()) return false;
  field = value.get<std::string>();
  return true;
}

// `key` serves only the error text. The components are taken as stored, without scaling or
// clamping: [1, 0.5, 0, 1] gives r = 1, g = 0.5, b = 0, a = 1.
math::Color ReadColor(const nlohmann::json& j, const char* key) {
  if (!j.is_array() || j.size() != 4) throw std::invalid_argument(std::string(key) + " must be [r, g, b, a]");
  return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
}

std::shared_ptr<const SkinIconMaterial> ReadMaterial(const nlohmann::json& j, const char* key) {
  if (!j.is_object()) throw std::invalid_argument(std::string(key) + " must be an object");
  auto material = std::make_shared<SkinIconMaterial>();
  // An unnamed material takes its own key as its name; a missing tint leaves the default white.
  material->name = j.value("name", std::string(key));
  if (auto it = j.find("tint"); it != j.end()) material->tint = ReadColor(*it, key);
  return material;
}

}  // namespace

std::string SkinConfigTemplate::RemoteError(const std::string& field) { return RemoteConfigError(field); }

std::shared_ptr<audio::AudioClip> SkinConfigTemplate::SkinFull() const {
  // The cache is mutable so that this const getter can fill it. A null result is not remembered:
  // without a current engine, or after a load that gave null, the next call tries again.
  if (!skinFullClip_ && !skinFull_.empty()) {
    if (engine::Engine* engine = engine::Engine::current())
      skinFullClip_ = audio::AudioBackend::of(engine).loadClip(skinFull_);
  }
  return skinFullClip_;
}

std::string SkinConfigTemplate::SelectionTemplate(SkinUnlockType type) const {
  // The first entry wins when a type is configured more than once.
  for (const auto& entry : selectionTemplates_)
    if (entry.Type == type) return entry._base;
  return {};
}

void SkinConfigTemplate::Update() { UpdateFrom(FetchedRemoteConfig().get()); }

void SkinConfigTemplate::UpdateFrom(const nlohmann::json* remote) {
  // `read` returns whether it wrote the field, so an absent key and a value of the wrong type
  // share one error path and one bad key does not stop the others.
  const auto refresh = [remote](const char* key, const char* fieldName, auto& field, auto read) {
    const nlohmann::json* value = RemoteValue(remote, key);
    if (!value || !read(*value, field)) SkinConfigLog().Error(RemoteError(fieldName));
  };
// For AdReward this becomes refresh("Skin.AdReward", "adReward", adReward_, ReadRemoteInt32), so
// the log names the asset's key and not the remote one.
#define SKIN_CONFIG_REFRESH(Property, field, remote) refresh(remote, #field, field##_, ReadRemoteInt32);
  SKIN_CONFIG_REMOTE_INTS(SKIN_CONFIG_REFRESH)
  refresh("Skin.SkinUnlockOrder", "skinUnlockOrder", skinUnlockOrder_, ReadRemoteText);
  SKIN_CONFIG_REMOTE_INTS_AFTER_ORDER(SKIN_CONFIG_REFRESH)
#undef SKIN_CONFIG_REFRESH
}

void from_json(const nlohmann::json& j, SkinConfigTemplate& config) {
  if (!j.is_object()) throw std::invalid_argument("the skin configuration must be a JSON object");
#define SKIN_CONFIG_READ(Property, field, remote) ReadNumber(j, #field, config.field##_);
  SKIN_CONFIG_REMOTE_INTS(SKIN_CONFIG_READ)
  SKIN_CONFIG_REMOTE_INTS_AFTER_ORDER(SKIN_CONFIG_READ)
#undef SKIN_CONFIG_READ
  if (auto it = j.find("tileBackgroundColor"); it != j.end())
    config.tileBackgroundColor_ = ReadColor(*it, "tileBackgroundColor");
  // A missing order is assigned as empty text, while a missing background colour above leaves the
  // field alone.
  config.skinUnlockOrder_ = j.value("skinUnlockOrder", std::string());
  if (auto costs = j.find("specificThemeCost"); costs != j.end()) {
    if (!costs->is_array()) throw std::invalid_argument("specificThemeCost must be a list of whole numbers");
    // The list is replaced, not extended. A bad entry throws with the earlier ones already stored,
    // so a config whose read threw is only partly filled.
    config.specificThemeCost_.clear();
    for (const auto& cost : *costs) {
      const std::optional<std::int32_t> value = engine::jsonNumber<std::int32_t>(cost);
      if (!value) throw std::invalid_argument("specificThemeCost must be a list of whole numbers");
      config.specificThemeCost_.push_back(*value);
    }
  }
  if (auto it = j.find("selectionTemplates"); it != j.end()) {
    for (const auto& entry : *it) {
      SkinScreenViewConfig view;
      const std::optional<std::int32_t> type = engine::jsonNumber<std::int32_t>(entry.at("type"));
      if (!type) throw std::invalid_argument("a selection template's type must be a whole number");
      view.Type = static_cast<SkinUnlockType>(*type);
      view._base = entry.at("base").get<std::string>();
      config.selectionTemplates_.push_back(std::move(view));
    }
  }
  // A missing key still gives a material, white and unnamed, so the three icon getters are
  // non-null after a load; before one they return null.
  const auto material = [&j](const char* key) -> std::shared_ptr<const SkinIconMaterial> {
    auto it = j.find(key);
    return it == j.end() ? std::make_shared<SkinIconMaterial>() : ReadMaterial(*it, key);
  };
  config.skinProgressLockedIcon_ = material("skinProgressLockedIcon");
  config.skinProgressUnlockedIcon_ = material("skinProgressUnlockedIcon");
  config.skinProgressUnlockableIcon_ = material("skinProgressUnlockableIcon");
  config.skinFull_ = j.value("skinFull", std::string());
  config.chestWithoutSkinsEnabled_ = j.value("chestWithoutSkinsEnabled", false);
}
