/*
 * Keeps the first failure reason recorded; later ones are dropped until Reset.
 */
#include "frame/core/app_failure.h"

#include <utility>

namespace AppFailure {
namespace {

std::string& Recorded() {
  static std::string reason;
  return reason;
}

}  // namespace

void Record(std::string reason) {
  // Empty text means that nothing is recorded, so an empty reason is replaced by a general one.
  if (Recorded().empty()) Recorded() = reason.empty() ? std::string("the app cannot go on") : std::move(reason);
}

const std::string& Reason() { return Recorded(); }

void Reset() { Recorded().clear(); }

}  // namespace AppFailure
