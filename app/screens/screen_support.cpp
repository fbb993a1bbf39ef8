/*
 * Stateless helpers for screens: a link must pass the scheme check before the platform gets it,
 * and the tracking service and text table are looked up at each call rather than kept, so a
 * missing one means no call or a null result.
 */
#include "app/screens/screen_support.h"

#include "entity/game/contexts.h"
#include "frame/facades/tracking_service.h"
#include "frame/localization/localization.h"
#include "frame/ui/ui_labels.h"
#include "platform/ecs/logging.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"

#include <cctype>

namespace ScreenSupport {

bool IsHttpsUrl(const std::string& url) {
  if (!UiLabelLink::IsOpenableUrl(url)) return false;
  std::string scheme;
  for (char c : url.substr(0, 8)) scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return scheme == "https://";
}

bool OpenHttpsUrl(const std::string& url, std::string_view logger) {
  if (!IsHttpsUrl(url)) {
    ecs::GetLogger(logger).Warn("Refused to open a link that is not an https address");
    return false;
  }
  engine::Engine* engine = engine::Engine::current();
  if (engine == nullptr) return false;
  engine->device().openUrl(url);
  return true;
}

void TrackButtonClicked(const std::string& button, const std::string& value) {
  if (TrackingService::Instance) TrackingService::Instance->TrackButtonClicked(button, value);
}

const Localization* Texts() {
  AppContext& app = Contexts::sharedInstance().app();
  return app.hasLocalization() ? app.localization().value.get() : nullptr;
}

}  // namespace ScreenSupport
