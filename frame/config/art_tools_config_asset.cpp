/*
 * Fills an ArtToolsConfigAsset from JSON and throws std::invalid_argument when a value has the
 * wrong kind. The asset's from_json checks the outer object, then the JSON library calls the
 * platform overload for the items of "platforms", and that one reads the pixel pairs. Fields are
 * written as they are read, so after a throw the target may be partly filled and should be
 * discarded.
 */
#include "frame/config/art_tools_config_asset.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace {

void RequireObject(const nlohmann::json& j, const char* what) {
  if (!j.is_object()) throw std::invalid_argument(std::string(what) + " must be a JSON object");
}

void ReadFloat(const nlohmann::json& j, const char* key, float& field) {
  auto it = j.find(key);
  if (it == j.end()) return;
  // Whole numbers pass as well, so 2 is read as 2.0; a text such as "2" throws.
  if (!it->is_number()) throw std::invalid_argument(std::string("\"") + key + "\" must be a number");
  field = it->get<float>();
}

int ReadPixels(const nlohmann::json& value) {
  if (!value.is_number_integer()) throw std::invalid_argument("a resolution is a pair of whole numbers");
  return value.get<int>();
}

}  // namespace

void from_json(const nlohmann::json& j, PlatformResolutionsConfig& config) {
  RequireObject(j, "a platform's resolutions");
  if (auto it = j.find("platform"); it != j.end()) {
    if (!it->is_number_integer()) throw std::invalid_argument("\"platform\" must be 0 (Android) or 1 (iOS)");
    // Read as 64 bits before the comparison, so that 4294967296 is refused instead of being cut to
    // 0 and taken for Android.
    const auto platform = it->get<long long>();
    if (platform != 0 && platform != 1) throw std::invalid_argument("\"platform\" must be 0 (Android) or 1 (iOS)");
    config.Platform = static_cast<ResolutionPlatform>(platform);
  }
  // Cleared even when the key is missing: an object that is read into twice keeps no old pairs,
  // while Platform keeps its former value.
  config.Resolutions.clear();
  if (auto it = j.find("resolutions"); it != j.end()) {
    if (!it->is_array()) throw std::invalid_argument("\"resolutions\" must be a list of [width, height] pairs");
    for (const auto& pair : *it) {
      if (!pair.is_array() || pair.size() != 2) throw std::invalid_argument("a resolution is a pair of whole numbers");
      config.Resolutions.emplace_back(ReadPixels(pair[0]), ReadPixels(pair[1]));
    }
  }
}

void from_json(const nlohmann::json& j, ArtToolsConfigAsset& asset) {
  RequireObject(j, "the art tools configuration");
  if (auto it = j.find("platforms"); it != j.end()) {
    if (!it->is_array()) throw std::invalid_argument("\"platforms\" must be a list");
    // The new list is built in full before it is assigned, so a bad item leaves platforms_ as it
    // was.
    asset.platforms_ = it->get<std::vector<PlatformResolutionsConfig>>();
  }
  ReadFloat(j, "fingerSize", asset.fingerSize_);
  ReadFloat(j, "fingerRotation", asset.fingerRotation_);
  ReadFloat(j, "fingerDownSize", asset.fingerDownSize_);
  ReadFloat(j, "fingerClickSpeed", asset.fingerClickSpeed_);
  ReadFloat(j, "fingerSmoothTime", asset.fingerSmoothTime_);
}
