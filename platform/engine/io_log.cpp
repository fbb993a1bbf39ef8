#include "platform/engine/io_log.h"

#include <cstdio>

namespace engine {

std::string_view toString(IoLogLevel level) {
  switch (level) {
    case IoLogLevel::Info: return "info";
    case IoLogLevel::Warning: return "warning";
    case IoLogLevel::Error: return "error";
  }
  return "unknown";
}

IoLogSink stderrIoLogSink() {
  return [](IoLogLevel level, std::string_view message) {
    const std::string_view name = toString(level);
    std::fprintf(stderr, "[engine] %.*s: %.*s\n", static_cast<int>(name.size()), name.data(),
                 static_cast<int>(message.size()), message.data());
  };
}

}  // namespace engine
