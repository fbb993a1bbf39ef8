#pragma once
// What a context tells about itself: its name and its component tables. The context keeps
// pointers to the tables it is given (the generated lookup's static tables), not copies.

#include "platform/ecs/component.h"

#include <string>
#include <vector>

namespace ecs {

struct ContextInfo {
  std::string name;
  const std::vector<std::string>* componentNames = nullptr;    // one name per index
  const std::vector<ComponentType>* componentTypes = nullptr;  // one type per index, or none
};

}  // namespace ecs
