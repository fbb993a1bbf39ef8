#include "frame/facades/ad_service_config.h"
// interim (uncommitted): neutral values until the configuration interfaces have their getters
AdPacing ReadAdPacing(ConfigContext&) { return {}; }
float ReadAsyncLoadingFadeInDuration(ConfigContext&) { return 0.f; }
std::optional<math::Color> ReadBannerBackgroundColor(ConfigContext&) { return std::nullopt; }
std::optional<math::Color> BannerBackgroundColorOf(const std::shared_ptr<IThemeConfig>&) { return std::nullopt; }
