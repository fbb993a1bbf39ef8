#pragma once
// The generated layer of all six contexts in one include.
#include "entity/app/generated/App.h"
#include "entity/app/generated/Audio.h"
#include "entity/app/generated/Config.h"
#include "entity/app/generated/GameState.h"
#include "entity/app/generated/Input.h"
#include "entity/game/generated/Game.h"
