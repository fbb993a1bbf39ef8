#pragma once
// The scene's render settings: ambient light, fog and the active render pipeline asset. Game
// code sets them at run time (the lighting configuration does); the renderer reads them every
// frame. One instance for the process, on the main thread; tests reset it.
#include "platform/math/math.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>

namespace engine {

enum class FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

// Quality settings the renderer honours.
struct RenderPipelineAsset {
  std::string name;
  float renderScale = 1.f;  // picture resolution relative to the screen, 0.25 to 2
  int msaaSamples = 4;      // 1 (off), 2, 4 or 8
};
// {"renderScale": 1.0, "msaaSamples": 4}; both optional, out-of-range values are an error.
void from_json(const nlohmann::json& j, RenderPipelineAsset& asset);

class RenderSettings {
 public:
  static RenderSettings& current();
  // Back to the defaults (tests, a fresh start).
  static void Reset();

  math::Color ambientLight{0.212f, 0.227f, 0.259f, 1.f};
  bool fog = false;
  math::Color fogColor{0.5f, 0.5f, 0.5f, 1.f};
  FogMode fogMode = FogMode::ExponentialSquared;
  float fogDensity = 0.01f;
  float fogStartDistance = 0.f;
  float fogEndDistance = 300.f;

  // Null: the defaults of RenderPipelineAsset.
  std::shared_ptr<const RenderPipelineAsset> renderPipeline;
};

// How much of an object's own colour is left at `distance` in front of the camera: 1 clear,
// 0 all fog colour. Always 1 with fog off. The shaders compute the same.
float fogFactor(const RenderSettings& settings, float distance);

}  // namespace engine
