#pragma once
// Records what the named loggers write, in order, while it exists.
#include "platform/ecs/logging.h"

#include <string>
#include <vector>

namespace facade_test {

struct FacadeLog {
  struct Line {
    std::string logger;
    ecs::LogLevel level;
    std::string message;
  };

  FacadeLog() {
    ecs::SetLogAppender([this](const ecs::Logger& logger, ecs::LogLevel level, const std::string& message) {
      lines.push_back({logger.name(), level, message});
    });
  }
  ~FacadeLog() { ecs::ResetLogAppender(); }
  FacadeLog(const FacadeLog&) = delete;
  FacadeLog& operator=(const FacadeLog&) = delete;

  // The messages of one logger.
  std::vector<std::string> Of(const std::string& logger) const {
    std::vector<std::string> out;
    for (const auto& line : lines)
      if (line.logger == logger) out.push_back(line.message);
    return out;
  }

  std::vector<Line> lines;
};

}  // namespace facade_test
