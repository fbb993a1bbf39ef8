// The entity layer's part that nearly every unit above it parses: fmt and the five contexts
// of the app frame (App, Audio, Config, GameState, Input), with the entity framework under
// them. GCC builds take this header instead of entity.h (cmake/Precompiled.cmake says why).
#include "entity/app/generated/App.h"
#include "entity/app/generated/Audio.h"
#include "entity/app/generated/Config.h"
#include "entity/app/generated/GameState.h"
#include "entity/app/generated/Input.h"

#include <fmt/format.h>
