#pragma once
// The UI layer's log lines go to the "ui" logger.
#include <fmt/format.h>

#include <string>

namespace ui {

void logMessage(int level, const std::string& message);  // 0 debug, 1 warning, 2 error

template <class... A>
void logWarning(fmt::format_string<A...> f, A&&... args) {
  logMessage(1, fmt::format(f, std::forward<A>(args)...));
}
template <class... A>
void logError(fmt::format_string<A...> f, A&&... args) {
  logMessage(2, fmt::format(f, std::forward<A>(args)...));
}

}  // namespace ui
