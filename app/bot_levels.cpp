#include "app/bot_levels.h"

#include "game/puzzle/systems/level_start.h"

int BotLevelProgress() { return LevelService::CompletedLevels(); }

void BotStartLevel(int progress) { LevelService::StartLevel(progress); }
