#pragma once
// ArtToolsConfigAsset: settings of the art tools used when the app is built (the target
// screen resolutions per platform, and the look and motion of the pointer finger drawn in
// recorded play). The running app neither loads nor reads it.
//
// JSON keys are the setting names with a lower-case first letter: "platforms" (a list of
// {"platform": 0 Android or 1 iOS, "resolutions": [[width, height], ...]}), "fingerSize",
// "fingerRotation", "fingerDownSize", "fingerClickSpeed" and "fingerSmoothTime". A missing
// key keeps the default; a key of the wrong type, an unknown platform or a resolution that is
// not a pair of whole numbers fails the whole load.
#include "frame/config/searchable.h"

#include <nlohmann/json_fwd.hpp>

#include <utility>
#include <vector>

enum class ResolutionPlatform { Android = 0, iOS = 1 };

struct PlatformResolutionsConfig {
  ResolutionPlatform Platform = ResolutionPlatform::Android;
  // Width and height in pixels.
  std::vector<std::pair<int, int>> Resolutions;

  friend void from_json(const nlohmann::json& j, PlatformResolutionsConfig& config);
};

class ArtToolsConfigAsset final : public SearchableAsset {
 public:
  const std::vector<PlatformResolutionsConfig>& Platforms() const { return platforms_; }
  void Platforms(std::vector<PlatformResolutionsConfig> value) { platforms_ = std::move(value); }
  float FingerSize() const { return fingerSize_; }
  void FingerSize(float value) { fingerSize_ = value; }
  float FingerRotation() const { return fingerRotation_; }
  void FingerRotation(float value) { fingerRotation_ = value; }
  float FingerDownSize() const { return fingerDownSize_; }
  void FingerDownSize(float value) { fingerDownSize_ = value; }
  float FingerClickSpeed() const { return fingerClickSpeed_; }
  void FingerClickSpeed(float value) { fingerClickSpeed_ = value; }
  float FingerSmoothTime() const { return fingerSmoothTime_; }
  void FingerSmoothTime(float value) { fingerSmoothTime_ = value; }

  friend void from_json(const nlohmann::json& j, ArtToolsConfigAsset& asset);

 private:
  std::vector<PlatformResolutionsConfig> platforms_;
  float fingerSize_ = 0.f;
  float fingerRotation_ = 0.f;
  float fingerDownSize_ = 0.f;
  float fingerClickSpeed_ = 0.f;
  float fingerSmoothTime_ = 0.f;
};
