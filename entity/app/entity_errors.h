#pragma once
// Errors of the entity layer's own accessors; everything else is the framework's (ecs::Error).

#include "platform/ecs/errors.h"

// Set<Name> of a unique component while a holder exists. The text is the message, a line
// break and the hint.
class UniqueComponentError : public ecs::Error {
 public:
  using ecs::Error::Error;
};
