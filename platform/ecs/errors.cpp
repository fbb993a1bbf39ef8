/*
 * Builds the full error text from message and hint, adding the line break only when a hint exists,
 * and keeps both parts separately too.
 */
#include "platform/ecs/errors.h"

namespace ecs {
namespace {

std::string FullText(const std::string& message, const std::string& hint) {
  std::string out;
  out.reserve(message.size() + 1 + hint.size());
  out.append(message);
  if (!hint.empty()) {
    out.push_back('\n');
    out.append(hint);
  }
  return out;
}

}  // namespace

Error::Error(const std::string& message, const std::string& hint)
    : std::runtime_error(FullText(message, hint)), message_(message), hint_(hint) {}

}  // namespace ecs
