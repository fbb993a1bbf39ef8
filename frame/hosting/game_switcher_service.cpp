/*
 * Stores the parameters before raising the request, so whoever reacts to it finds them.
 */
#include "frame/hosting/game_switcher_service.h"

#include "entity/game/contexts.h"
#include "entity/game/generated.h"

void GameSwitcherService::SwitchGame(const std::string& name, Parameters parameters) {
  parameters_ = std::move(parameters);
  contexts_.app().ReplaceRequestGameSwitch(name);
}
