/*
 * Takes values out of the app and theme configuration components on each call and caches nothing,
 * so the next read sees a changed configuration. A component can be present with a null value, so
 * both are checked before anything is dereferenced.
 */
#include "frame/facades/ad_service_config.h"

AdPacing ReadAdPacing(ConfigContext& config) {
  AdPacing pacing;
  if (!config.hasAppConfig() || !config.appConfig().value) return pacing;
  const IAppConfig& app = *config.appConfig().value;
  pacing.FirstAdFreeSeconds = app.FirstAdFreeSeconds();
  pacing.AdFreeSeconds = app.AdFreeSeconds();
  pacing.AdFreeSkips = app.AdFreeSkips();
  return pacing;
}

float ReadAsyncLoadingFadeInDuration(ConfigContext& config) {
  if (!config.hasThemeConfig() || !config.themeConfig().value) return 0.f;
  return config.themeConfig().value->AsyncLoadingFadeInDuration();
}

std::optional<math::Color> ReadBannerBackgroundColor(ConfigContext& config) {
  // Only the component is checked here; BannerBackgroundColorOf handles a null theme.
  return config.hasThemeConfig() ? BannerBackgroundColorOf(config.themeConfig().value) : std::nullopt;
}

std::optional<math::Color> BannerBackgroundColorOf(const std::shared_ptr<IThemeConfig>& theme) {
  if (!theme) return std::nullopt;
  return theme->BannerBackgroundColor();
}
