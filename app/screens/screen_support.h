#pragma once
// What the app's screens share: opening web addresses from texts, button tracking, the
// texts of the run and listener entities of any context.
#include <string>
#include <string_view>

class Localization;

namespace ScreenSupport {

// Whether an address taken from texts may be opened: an https URL with a host.
bool IsHttpsUrl(const std::string& url);
// Opens url through the platform when it is https; anything else is refused with a warning
// on logger. True when it was handed to the platform.
bool OpenHttpsUrl(const std::string& url, std::string_view logger);
// TrackButtonClicked on the tracking facade, when there is one.
void TrackButtonClicked(const std::string& button, const std::string& value);
// The run's text table; null before the texts are loaded.
const Localization* Texts();

}  // namespace ScreenSupport
