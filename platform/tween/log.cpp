#include "platform/tween/log.h"

#include <fmt/core.h>

#include <cstdio>
#include <utility>

namespace tween {
namespace {

LogHandler& handler() {
  static LogHandler h;
  return h;
}

}  // namespace

void setLogHandler(LogHandler h) { handler() = std::move(h); }

void log(LogLevel level, std::string_view message) {
  if (const auto& h = handler()) {
    try {
      h(level, message);
      return;
    } catch (...) {
      // A failing handler must not take the caller down; fall through to stderr.
    }
  }
  fmt::print(stderr, "[tween] {}: {}\n", level == LogLevel::Error ? "error" : "warning", message);
}

}  // namespace tween
