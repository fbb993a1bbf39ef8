/*
 * Writes each message to standard error as one line, clamping levels outside 0 to 2.
 */
#include "platform/ui/log.h"

#include <cstdio>

namespace ui {

void logMessage(int level, const std::string& message) {
  static const char* const kNames[] = {"Debug", "Warning", "Error"};
  std::fprintf(stderr, "[ui] %s: %s\n", kNames[level < 0 ? 0 : level > 2 ? 2 : level], message.c_str());
}

}  // namespace ui
