#pragma once
// Lookups through the entity indices that Contexts installs (ContextsExtensions), generated
// from the catalogues: a component marked `index` gets one lookup per context that holds
// it. Each lookup goes through the context's typed index, not a search by name.

#include "entity/game/generated.h"
#include "entity/game/generated/EntityIndices.h"
