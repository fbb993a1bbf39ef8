// Fog factors of the three modes, the clamping at both ends, and fog switched off.
#include "platform/render/render_settings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace {

// One row of the fog table: the settings to apply, a distance from the camera, and the factor
// expected there, where 1 leaves the colour unfogged and 0 is full fog.
struct FogCase {
  const char* name;
  bool on;
  engine::FogMode mode;
  float start, end, density;
  float distance;
  float expected;
};

const FogCase kFogCases[] = {
    {"Off", false, engine::FogMode::Linear, 0, 1, 1, 50, 1.f},
    {"LinearHalfWay", true, engine::FogMode::Linear, 10, 30, 0, 20, 0.5f},
    {"LinearBeforeStart", true, engine::FogMode::Linear, 10, 30, 0, 5, 1.f},
    {"LinearPastEnd", true, engine::FogMode::Linear, 10, 30, 0, 40, 0.f},
    {"LinearBehindCamera", true, engine::FogMode::Linear, 10, 30, 0, -5, 1.f},
    {"LinearEmptyRangeBefore", true, engine::FogMode::Linear, 20, 20, 0, 10, 1.f},
    {"LinearEmptyRangeAfter", true, engine::FogMode::Linear, 20, 20, 0, 30, 0.f},
    {"Exponential", true, engine::FogMode::Exponential, 0, 0, 0.1f, 10, std::exp(-1.f)},
    {"ExponentialNear", true, engine::FogMode::Exponential, 0, 0, 0.1f, 0, 1.f},
    {"ExponentialSquared", true, engine::FogMode::ExponentialSquared, 0, 0, 0.1f, 5, std::exp(-0.25f)},
    {"ExponentialSquaredFar", true, engine::FogMode::ExponentialSquared, 0, 0, 0.1f, 30, std::exp(-9.f)},
};

class FogFactor : public ::testing::TestWithParam<FogCase> {};

TEST_P(FogFactor, MatchesTheMode) {
  const FogCase& c = GetParam();
  // A local object, so no case changes the shared current settings.
  engine::RenderSettings s;
  s.fog = c.on;
  s.fogMode = c.mode;
  s.fogStartDistance = c.start;
  s.fogEndDistance = c.end;
  s.fogDensity = c.density;
  EXPECT_NEAR(engine::fogFactor(s, c.distance), c.expected, 1e-5f);
}

// Row names become test names, so keep them unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Cases, FogFactor, ::testing::ValuesIn(kFogCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(RenderPipelineAsset, ReadsAndRefusesOutOfRangeValues) {
  engine::RenderPipelineAsset a =
      nlohmann::json{{"renderScale", 0.5}, {"msaaSamples", 2}}.get<engine::RenderPipelineAsset>();
  EXPECT_FLOAT_EQ(a.renderScale, 0.5f);
  EXPECT_EQ(a.msaaSamples, 2);
  // The library's own exceptions do not derive from std::invalid_argument, so a mere JSON type
  // error would fail here.
  EXPECT_THROW((void)nlohmann::json({{"msaaSamples", 3}}).get<engine::RenderPipelineAsset>(), std::invalid_argument);
  EXPECT_THROW((void)nlohmann::json({{"renderScale", 9}}).get<engine::RenderPipelineAsset>(), std::invalid_argument);
}

}  // namespace
