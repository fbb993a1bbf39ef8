/*
 * Reads a render pipeline asset from JSON, holds the process-wide render settings and works out
 * how much of a surface's colour survives the fog. Keys absent from the JSON leave the asset's
 * fields as they were, while out-of-range values throw.
 */
#include "platform/render/render_settings.h"

#include "platform/engine/json_reader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace engine {

void from_json(const nlohmann::json& j, RenderPipelineAsset& asset) {
  if (!j.is_object()) throw std::invalid_argument("a render pipeline asset is a JSON object");
  if (j.contains("name")) asset.name = j.at("name").get<std::string>();
  if (j.contains("renderScale")) {
    const float s = j.at("renderScale").get<float>();
    if (!(s >= 0.25f && s <= 2.f)) throw std::invalid_argument("renderScale must lie between 0.25 and 2");
    asset.renderScale = s;
  }
  if (j.contains("msaaSamples")) {
    // Checked before it is taken as an int: a number beyond one would not convert.
    const std::optional<int> n = jsonNumber<int>(j.at("msaaSamples"));
    if (!n || (*n != 1 && *n != 2 && *n != 4 && *n != 8))
      throw std::invalid_argument("msaaSamples must be 1, 2, 4 or 8");
    asset.msaaSamples = *n;
  }
}

RenderSettings& RenderSettings::current() {
  // Made on the first call. Reset assigns into this same object, so references handed out earlier
  // stay valid and see the defaults.
  static RenderSettings settings;
  return settings;
}

void RenderSettings::Reset() { current() = RenderSettings{}; }

float fogFactor(const RenderSettings& s, float distance) {
  if (!s.fog) return 1.f;
  const float d = std::max(distance, 0.f);
  float f = 1.f;
  switch (s.fogMode) {
    case FogMode::Linear: {
      const float range = s.fogEndDistance - s.fogStartDistance;
      // With start 10 and end 30, a distance of 15 gives 15 / 20 = 0.75. Equal start and end would
      // divide by zero, so they become a hard step at the end distance.
      f = range != 0.f ? (s.fogEndDistance - d) / range : (d < s.fogEndDistance ? 1.f : 0.f);
      break;
    }
    case FogMode::Exponential:
      f = std::exp(-s.fogDensity * d);
      break;
    case FogMode::ExponentialSquared: {
      const float k = s.fogDensity * d;
      f = std::exp(-k * k);
      break;
    }
  }
  // The linear ramp leaves the range outside its two distances: at distance 5 the same example
  // gives 1.25.
  return std::clamp(f, 0.f, 1.f);
}

}  // namespace engine
