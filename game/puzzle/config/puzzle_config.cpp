/*
 * Turns parsed JSON assets into typed configuration objects and stops with an exception at the
 * first value it refuses. Each from_json checks that the root is an object, then has a Reader look
 * up its keys; Field finds a value and the Read overload for the target's type converts it,
 * calling back into Field for nested objects and into Read for list elements. The dotted path
 * passed down this recursion exists for the error text. Checks on the resulting values run after
 * the fields they concern are read, so they judge defaults left by missing keys as well. Remote
 * refresh is separate: it overwrites two level settings on an existing object and logs failures
 * instead of throwing.
 */
#include "game/puzzle/config/puzzle_config.h"

#include "entity/game/generated.h"
#include "frame/config/remote_config.h"
#include "platform/engine/log.h"
#include "platform/ui/rich_text.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <stdexcept>

namespace {

// Because this never returns, callers go on to use a value straight after their check without an
// else. A tile count of 6 gives "Twinspot Config: tileCount must be 8 (is 6)".
[[noreturn]] void Refuse(const char* asset, const std::string& field, const std::string& why) {
  throw std::invalid_argument(fmt::format("{}: {} {}", asset, field, why));
}

// Typed reads of one asset field; `path` names the field in errors ("levels[3].mainIds").
struct Reader {
  // Not owned; the callers here pass their class's static AssetName, which outlives the reader.
  const char* asset;

  // The result points into `j` and is valid only while `j` lives unchanged. A key present with
  // JSON null is still found, so it reaches Read and is refused rather than treated as missing.
  const nlohmann::json* Find(const nlohmann::json& j, const char* key) const {
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
  }
  void Read(const nlohmann::json& v, const std::string& path, float& out) const {
    if (!v.is_number()) Refuse(asset, path, "must be a number");
    out = v.get<float>();
  }
  void Read(const nlohmann::json& v, const std::string& path, std::int32_t& out) const {
    // The test is on how the number is held, not on its value: 3.0 is a floating-point number in
    // JSON terms and is refused.
    if (!v.is_number_integer()) Refuse(asset, path, "must be a whole number");
    // Read at 64 bits so the range test sees the written value: 3000000000 is refused here, while
    // a direct 32-bit read would turn it into -1294967296.
    const auto wide = v.get<std::int64_t>();
    if (wide < INT32_MIN || wide > INT32_MAX) Refuse(asset, path, "is out of range");
    out = static_cast<std::int32_t>(wide);
  }
  void Read(const nlohmann::json& v, const std::string& path, bool& out) const {
    if (!v.is_boolean()) Refuse(asset, path, "must be true or false");
    out = v.get<bool>();
  }
  void Read(const nlohmann::json& v, const std::string& path, std::string& out) const {
    if (!v.is_string()) Refuse(asset, path, "must be a text");
    out = v.get<std::string>();
  }
  void Read(const nlohmann::json& v, const std::string& path, math::Color& out) const {
    // Stays empty both for a value that is no string and for a text that does not parse, so one
    // refusal covers both.
    std::optional<math::Color> color;
    if (v.is_string()) color = ui::parseHexColor(v.get<std::string>());
    if (!color) Refuse(asset, path, "must be a colour text such as \"#RRGGBBAA\"");
    out = *color;
  }
  // The length must match exactly, with no filling in of missing components. Components share the
  // vector's path, so a text inside gravity3D is reported as "gravity3D must be a number" without
  // an index.
  template <int N>
  void ReadVector(const nlohmann::json& v, const std::string& path, float* out) const {
    if (!v.is_array() || v.size() != N) Refuse(asset, path, fmt::format("must be an array of {} numbers", N));
    for (int i = 0; i < N; ++i) Read(v[i], path, out[i]);
  }
  void Read(const nlohmann::json& v, const std::string& path, math::Vec2& out) const { ReadVector<2>(v, path, &out.x); }
  void Read(const nlohmann::json& v, const std::string& path, math::Vec3& out) const { ReadVector<3>(v, path, &out.x); }
  template <class T>
  void Read(const nlohmann::json& v, const std::string& path, std::vector<T>& out) const {
    if (!v.is_array()) Refuse(asset, path, "must be an array");
    // A configured list replaces what the field held instead of adding to it. Each element then
    // starts from its type's defaults, so keys missing inside an element keep those.
    out.clear();
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) Read(v[i], fmt::format("{}[{}]", path, i), out.emplace_back());
  }
  void Read(const nlohmann::json& v, const std::string& path, engine::FogMode& out) const {
    static const std::map<std::string, engine::FogMode> kModes = {
        {"Linear", engine::FogMode::Linear},
        {"Exponential", engine::FogMode::Exponential},
        {"ExponentialSquared", engine::FogMode::ExponentialSquared}};
    // Testing is_string first keeps get from throwing the JSON library's own exception type
    // instead of std::invalid_argument. Names are matched exactly, so "linear" is refused.
    auto it = v.is_string() ? kModes.find(v.get<std::string>()) : kModes.end();
    if (it == kModes.end()) Refuse(asset, path, "must be \"Linear\", \"Exponential\" or \"ExponentialSquared\"");
    out = it->second;
  }
  void Read(const nlohmann::json& v, const std::string& path, BoostType& out) const {
    static const std::map<std::string, BoostType> kTypes = {{"Match", BoostType::Match},
                                                            {"Shuffle", BoostType::Shuffle},
                                                            {"Same", BoostType::Same},
                                                            {"Time", BoostType::Time}};
    auto it = v.is_string() ? kTypes.find(v.get<std::string>()) : kTypes.end();
    if (it == kTypes.end()) Refuse(asset, path, "must be \"Match\", \"Shuffle\", \"Same\" or \"Time\"");
    out = it->second;
  }
  // Each entry gets a newly allocated object, so a list read here holds no null pointers; a JSON
  // null entry is refused as not being an object.
  void Read(const nlohmann::json& v, const std::string& path, std::shared_ptr<BoostData>& out) const {
    if (!v.is_object()) Refuse(asset, path, "must be an object");
    out = std::make_shared<BoostData>();
    Field(v, path, "type", out->Type);
    Field(v, path, "sprite", out->Sprite);
    Field(v, path, "unlockLevel", out->UnlockLevel);
  }
  void Read(const nlohmann::json& v, const std::string& path, LevelDataContainer& out) const {
    if (!v.is_object()) Refuse(asset, path, "must be an object");
    // The keys must match these spellings, "continuelIdCounts" included: a key spelt otherwise
    // counts as missing and leaves its list empty without an error.
    Field(v, path, "mainIdCounts", out.MainIdCounts);
    Field(v, path, "continuelIdCounts", out.ContinuelIdCounts);
    Field(v, path, "mainIds", out.MainIds);
    Field(v, path, "continueIds", out.ContinueIds);
  }

  // The field `key` of the object `j` when present.
  template <class T>
  void Field(const nlohmann::json& j, const std::string& parent, const char* key, T& out) const {
    // Paths grow by one step per level: "levels" becomes "levels[3]" in the list read, then
    // "levels[3].mainIds" here, and "levels[3].mainIds[5]" for a single id.
    if (const nlohmann::json* v = Find(j, key)) Read(*v, parent.empty() ? key : parent + "." + key, out);
  }
  template <class T>
  void Field(const nlohmann::json& j, const char* key, T& out) const {
    Field(j, std::string(), key, out);
  }
};

// The JSON library's find reports "not found" on anything but an object, so without this check an
// asset holding, say, an array would pass as one with every key missing.
void RequireObject(const nlohmann::json& j, const char* asset) {
  if (!j.is_object()) throw std::invalid_argument(fmt::format("{}: the asset must be a JSON object", asset));
}

// Every type id in `ids` occurs a multiple of three times; the first that does not, or -1.
std::optional<std::int32_t> TypeNotInTriples(const std::vector<std::int32_t>& ids) {
  // The map is ordered, so the smallest offending id is the one returned. For 5, 5, 5, 2, 2 the
  // counts are 2 for type 2 and 3 for type 5, and the result is 2.
  std::map<std::int32_t, int> counts;
  for (std::int32_t id : ids) ++counts[id];
  for (const auto& [id, count] : counts)
    if (count % 3 != 0) return id;
  return std::nullopt;
}

// Emptiness needs its own test because an empty list has no counts to fail the multiple-of-three
// check. The second test asks whether the optional is set, not what it holds, so block type 0 is
// reported like any other.
void ValidateIds(const char* asset, const std::string& path, const std::vector<std::int32_t>& ids) {
  if (ids.empty()) Refuse(asset, path, "must not be empty");
  if (auto type = TypeNotInTriples(ids))
    Refuse(asset, path, fmt::format("holds block type {} a number of times that is not a multiple of three", *type));
}

}  // namespace

void TwinspotConfigAsset::Validate() const {
  if (_blockColors.size() < kMinBlockColors)
    Refuse(AssetName, "blockColors",
           fmt::format("needs at least {} colours (has {})", kMinBlockColors, _blockColors.size()));
  if (_tileCount != kRequiredTileCount)
    Refuse(AssetName, "tileCount", fmt::format("must be {} (is {})", kRequiredTileCount, _tileCount));
  // Written as a negated >= so that a NaN, which fails every ordered comparison, is refused too;
  // `< 1.f` would let it through. The transition check below has the same form.
  if (!(_spawnArea.x >= 1.f) || !(_spawnArea.y >= 1.f))
    Refuse(AssetName, "spawnArea",
           fmt::format("must be at least 1 in both axes (is {}, {})", _spawnArea.x, _spawnArea.y));
  if (!(_transitionDuration >= 1.f))
    Refuse(AssetName, "transitionDuration", fmt::format("must be at least 1 second (is {})", _transitionDuration));
  // An empty level list passes, since the loop has nothing to check.
  for (std::size_t i = 0; i < _levels.size(); ++i) {
    ValidateIds(AssetName, fmt::format("levels[{}].mainIds", i), _levels[i].MainIds);
    ValidateIds(AssetName, fmt::format("levels[{}].continueIds", i), _levels[i].ContinueIds);
  }
}

// The JSON library finds this overload through the asset's type. Fields are written in place as
// they are read, so after an exception the asset may be partly filled and must not be used.
void from_json(const nlohmann::json& j, TwinspotConfigAsset& asset) {
  const char* name = TwinspotConfigAsset::AssetName;
  RequireObject(j, name);
  const Reader r{name};
  r.Field(j, "blockIcons", asset._blockIcons);
  r.Field(j, "blockColors", asset._blockColors);
  r.Field(j, "sameIcon", asset._sameIcon);
  r.Field(j, "sameColor", asset._sameColor);
  r.Field(j, "boosts", asset._boosts);
  r.Field(j, "boostCooldownInSeconds", asset._boostCooldownInSeconds);
  r.Field(j, "zAmount", asset._zAmount);
  r.Field(j, "transitionDuration", asset._transitionDuration);
  r.Field(j, "blockHeight", asset._blockHeight);
  r.Field(j, "spawnArea", asset._spawnArea);
  r.Field(j, "levels", asset._levels);
  r.Field(j, "selectSound", asset._selectSound);
  r.Field(j, "placeSound", asset._placeSound);
  r.Field(j, "matchSound", asset._matchSound);
  r.Field(j, "tileCount", asset._tileCount);
  r.Field(j, "bonusTileDuration", asset._bonusTileDuration);
  r.Field(j, "bonusActiveColor", asset._bonusActiveColor);
  r.Field(j, "bonusDeactiveColor", asset._bonusDeactiveColor);
  r.Field(j, "tutorialLevels", asset._tutorialLevels);
  // Must follow the reads. It also makes some keys mandatory in effect: without "tileCount" the
  // field stays 0, which is not 8, and the asset is refused; "blockColors", "spawnArea" and
  // "transitionDuration" behave alike.
  asset.Validate();
}

// The fetched result lives until this statement ends, which covers the whole call; UpdateFrom does
// not keep the pointer.
void LevelConfigTemplate::Update() { UpdateFrom(FetchedRemoteConfig().get()); }

void LevelConfigTemplate::UpdateFrom(const nlohmann::json* remote) {
  // A whole number (held as a 64-bit integer) gives its low 32 bits; anything else is refused.
  const auto refresh = [remote](const char* key, const char* fieldName, std::int32_t& field) {
    // A missing value is tested first so that it is never dereferenced; both failures end in the
    // same log line.
    const nlohmann::json* value = RemoteValue(remote, key);
    if (!value || !ReadRemoteInt32(*value, field)) engine::logError("{}", RemoteConfigError(fieldName));
  };
  refresh("Level.RatePopupLevelStart", "ratePopupLevelStart", _ratePopupLevelStart);
  refresh("Level.RatePopupLevelInterval", "ratePopupLevelInterval", _ratePopupLevelInterval);
}

// Unlike the block configuration, an empty object is accepted: removedLowerLevels then stays 0,
// which passes the check at the end, and shuffleGroups stays 1.
void from_json(const nlohmann::json& j, LevelConfigTemplate& config) {
  const char* name = LevelConfigTemplate::AssetName;
  RequireObject(j, name);
  const Reader r{name};
  r.Field(j, "ratePopupLevelStart", config._ratePopupLevelStart);
  r.Field(j, "ratePopupLevelInterval", config._ratePopupLevelInterval);
  r.Field(j, "minLevelForAds", config._minLevelForAds);
  r.Field(j, "minLevelForBottomUi", config._minLevelForBottomUi);
  r.Field(j, "removedLowerLevels", config._removedLowerLevels);
  r.Field(j, "shuffleGroups", config._shuffleGroups);
  r.Field(j, "winAnimationDuration", config._winAnimationDuration);
  r.Field(j, "failAnimationDuration", config._failAnimationDuration);
  r.Field(j, "winParticlesDelay", config._winParticlesDelay);
  r.Field(j, "levelCompleteSfx", config._levelCompleteSfx);
  r.Field(j, "levelFailedSfx", config._levelFailedSfx);
  r.Field(j, "levelCompleteConfettiSfx", config._levelCompleteConfettiSfx);
  // The repeat cycles replay the levels above this share; at 1 or more none is left to
  // replay (and below 0 more than all would be).
  if (!(config._removedLowerLevels >= 0.f && config._removedLowerLevels < 1.f))
    Refuse(name, "removedLowerLevels",
           fmt::format("must be at least 0 and below 1, leaving levels to replay (is {})", config._removedLowerLevels));
}

// Only the kind of each value is checked. With just {"fog": true}, fog is on with the default
// ExponentialSquared mode, grey colour and density 0.01.
void from_json(const nlohmann::json& j, LightingConfigTemplate& config) {
  const char* name = LightingConfigTemplate::AssetName;
  RequireObject(j, name);
  const Reader r{name};
  r.Field(j, "useDirectionalLight", config._useDirectionalLight);
  r.Field(j, "ambientColor", config._ambientColor);
  r.Field(j, "fog", config._fog);
  r.Field(j, "fogColor", config._fogColor);
  r.Field(j, "fogMode", config._fogMode);
  r.Field(j, "density", config._density);
  r.Field(j, "fogStart", config._fogStart);
  r.Field(j, "fogEnd", config._fogEnd);
}

void from_json(const nlohmann::json& j, PhysicsConfigTemplate& config) {
  const char* name = PhysicsConfigTemplate::AssetName;
  RequireObject(j, name);
  const Reader r{name};
  r.Field(j, "gravity3D", config._gravity3D);
  r.Field(j, "gravity2D", config._gravity2D);
}

void from_json(const nlohmann::json& j, GameAudioSourceSettings& settings) {
  const char* name = GameAudioSourceSettings::AssetName;
  RequireObject(j, name);
  const Reader r{name};
  // The settings sit one level down, so the object is looked up by hand and its name passed as the
  // parent path. Without it both values stay 1, and other keys of the asset are ignored.
  if (const nlohmann::json* source = r.Find(j, "pooledAudioSource")) {
    if (!source->is_object()) Refuse(name, "pooledAudioSource", "must be an object");
    r.Field(*source, "pooledAudioSource", "volume", settings.volume);
    r.Field(*source, "pooledAudioSource", "pitch", settings.pitch);
  }
  // Both ends are allowed, so 0 is a valid volume; pitch has no range check.
  if (settings.volume < 0.f || settings.volume > 1.f) Refuse(name, "pooledAudioSource.volume", "must lie in 0 .. 1");
}
