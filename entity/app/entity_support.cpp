/*
 * Builds the message and hint for setting a unique component that already has a holder, then
 * throws them, so control never returns to the caller.
 */
#include "entity/app/entity_support.h"

#include <cctype>

namespace entitygen {

void ThrowSecondHolder(std::string_view context, std::string_view component, std::string_view className) {
  std::string name(component);
  std::string lower = name;
  // Only the first letter changes: "GameState" gives "gameStateEntity" in the hint. The cast
  // matters because tolower is undefined for negative char values.
  if (!lower.empty()) lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
  throw UniqueComponentError("Could not set " + name + "!\n" + std::string(context) + " already has an entity with " +
                                 std::string(className) + "!",
                             "You should check if the context already has a " + lower +
                                 "Entity before setting it or use context.Replace" + name + "().");
}

}  // namespace entitygen
