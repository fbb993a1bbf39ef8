#pragma once
// What the advertising facade reads of the configuration: the pacing values of the app
// configuration and two values of the active theme. Each reader gives a neutral value while
// its configuration is not loaded (pacing 0, no fade-in, no banner colour).
#include "entity/app/generated/Config.h"
#include "platform/math/math.h"

#include <memory>
#include <optional>

struct AdPacing {
  int FirstAdFreeSeconds = 0;
  int AdFreeSeconds = 0;
  int AdFreeSkips = 0;
};

AdPacing ReadAdPacing(ConfigContext& config);
float ReadAsyncLoadingFadeInDuration(ConfigContext& config);
std::optional<math::Color> ReadBannerBackgroundColor(ConfigContext& config);
std::optional<math::Color> BannerBackgroundColorOf(const std::shared_ptr<IThemeConfig>& theme);
