#include "platform/ecs/errors.h"

namespace ecs {

Error::Error(const std::string& message, const std::string& hint)
    : std::runtime_error(hint.empty() ? message : message + "\n" + hint), message_(message), hint_(hint) {}

}  // namespace ecs
