#pragma once
// Error families of the entity framework. Every failure of the framework is one of these
// exceptions; the text names what failed (component by its name, entity, owner, key).

#include <stdexcept>
#include <string>

namespace ecs {

// Base of every framework error. The full text (what()) is the message, and when a hint is
// given, a line break and the hint.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message, const std::string& hint = {});
  const std::string& message() const noexcept { return message_; }
  const std::string& hint() const noexcept { return hint_; }

 private:
  std::string message_;
  std::string hint_;
};

// Reading, setting or removing through a context a unique component that nobody holds.
class NullReferenceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

#define ECS_ERROR_FAMILY(Name) \
  class Name : public Error {  \
   public:                     \
    using Error::Error;        \
  };

// Entity side.
ECS_ERROR_FAMILY(EntityIsNotEnabledError)          // write to, or destroy, a destroyed entity
ECS_ERROR_FAMILY(EntityAlreadyHasComponentError)   // add at an occupied index
ECS_ERROR_FAMILY(EntityDoesNotHaveComponentError)  // get or remove at an empty index
ECS_ERROR_FAMILY(EntityIsAlreadyRetainedByOwnerError)
ECS_ERROR_FAMILY(EntityIsNotRetainedByOwnerError)
ECS_ERROR_FAMILY(EntityIsNotDestroyedError)  // releasing the last owner of a live entity
ECS_ERROR_FAMILY(ComponentIndexError)        // an index outside the context's components
// Context side.
ECS_ERROR_FAMILY(ContextInfoError)  // names table of the wrong length
ECS_ERROR_FAMILY(ContextEntityIndexDoesAlreadyExistError)
ECS_ERROR_FAMILY(ContextEntityIndexDoesNotExistError)
ECS_ERROR_FAMILY(ContextEntityIndexTypeError)       // index of another kind or key type
ECS_ERROR_FAMILY(ContextDoesNotContainEntityError)  // an entity of another context
// Groups, matchers, collectors, indices.
ECS_ERROR_FAMILY(GroupSingleEntityError)
ECS_ERROR_FAMILY(MatcherError)
ECS_ERROR_FAMILY(CollectorError)
ECS_ERROR_FAMILY(EntityIndexError)  // a second entity under a primary key

#undef ECS_ERROR_FAMILY

}  // namespace ecs
