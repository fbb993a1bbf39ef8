#pragma once
// Where the bot starts levels itself: when a finished level shows no popup with a button to
// go on, and when a check plays chosen levels directly. Every start goes through these two
// functions, so the level service behind them can change in one place.

// The progress index (0 for the first level) of the level being played.
int BotLevelProgress();
// Starts progress index `progress` on a fresh board.
void BotStartLevel(int progress);
