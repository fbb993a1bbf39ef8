// What the units above the entity layer parse besides the base headers: fmt and the
// generated layer of the six contexts, with the entity framework under it. (fmt stays out of
// the base header: its library's FMT_SHARED must be defined in every unit that uses it.)
#include "entity/game/generated.h"

#include <fmt/format.h>
