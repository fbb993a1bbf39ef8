/*
 * Forwards to LevelService, with the completed-level count as the zero-based progress index.
 */
#include "app/bot_levels.h"

#include "game/levels/level_service.h"

int BotLevelProgress() { return LevelService::CompletedLevels(); }

void BotStartLevel(int progress) { LevelService::StartLevel(progress); }
