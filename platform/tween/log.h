#pragma once
// Where the tween library reports misuse and failing callbacks. The library never throws
// at its callers; it logs and carries on. The engine routes this to its own log; tests
// install a recording handler.
#include <functional>
#include <string_view>

namespace tween {

enum class LogLevel { Warning, Error };

using LogHandler = std::function<void(LogLevel, std::string_view)>;

// Installs the handler for all managers; an empty handler restores the default, which
// writes to standard error.
void setLogHandler(LogHandler handler);

// Sends one message to the installed handler.
void log(LogLevel level, std::string_view message);

}  // namespace tween
