#pragma once
// The engine log: one process-wide sink for plain messages with a level.
// Lines go to stderr and, once a file is set, to a log file; listeners see every message
// (tests capture with them, the debug console mirrors them). Safe to call from any thread;
// listeners run on the thread that logged.
#include <fmt/format.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

std::string_view logLevelName(LogLevel level);  // "Debug", "Info", "Warning", "Error"

class Log {
 public:
  using Listener = std::function<void(LogLevel, std::string_view message)>;
  using ListenerId = std::uint64_t;

  static void write(LogLevel level, std::string_view message);

  // Lines below this level are not written to stderr or the file (listeners still get them).
  static void setMinLevel(LogLevel level);
  static LogLevel minLevel();
  static void setStderr(bool enabled);
  // Appends to the file from now on; an empty path closes it. A new file is readable by its
  // owner only, and a symbolic link in the file's place is refused. False when it cannot be
  // opened (the failure is also written to stderr). A file that has reached `keepBelow` bytes
  // is first moved aside to "<name>.1" (replacing an older one), so the log of many runs stays
  // within about twice that size.
  static constexpr std::uintmax_t kKeepBelow = 8u << 20;
  static bool setFile(const std::filesystem::path& path, std::uintmax_t keepBelow = kKeepBelow);

  static ListenerId addListener(Listener listener);
  static void removeListener(ListenerId id);
};

template <class... Args>
void logDebug(fmt::format_string<Args...> f, Args&&... args) {
  Log::write(LogLevel::Debug, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void logInfo(fmt::format_string<Args...> f, Args&&... args) {
  Log::write(LogLevel::Info, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void logWarning(fmt::format_string<Args...> f, Args&&... args) {
  Log::write(LogLevel::Warning, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void logError(fmt::format_string<Args...> f, Args&&... args) {
  Log::write(LogLevel::Error, fmt::format(f, std::forward<Args>(args)...));
}

// "<demangled type>: <what()>" for the exception in flight or the given one;
// "unknown exception" for something that is not a std::exception.
std::string describeException(std::exception_ptr error);
std::string describeException(const std::exception& error);

// Demangled name of a type (for messages).
std::string typeName(const std::type_info& type);

}  // namespace engine
