#pragma once
// The bot's choice of what to tap next, from what a player sees: the block types in the tray,
// the free usable slots and the blocks on the board a tap would take. No engine state: the
// bot (bot.h) fills a Situation from the game and carries the choice out through the input.
//
// Rules, in order (types with more tappable blocks first, then the block nearest the camera,
// whose removal uncovers the most):
//   1. a block that completes a pair in the tray;
//   2. one that extends a single to a triple that can be finished now (two tappable);
//   3. a new type whose whole triple is tappable now, with three slots free;
//   4. one that extends a single while three slots are free;
//   5. a new type with two tappable while four slots are free, or with one tappable while
//      five are free;
//   6. else, once nothing moves and fewer than three slots are free, the closed bonus slot
//      (its advert opens one more usable slot), when the bot may still ask for it;
//   7. else, once nothing moves, any tappable block while a slot is free.
// Otherwise it waits: a landing, a match or the pile settling may change the picture.
#include <vector>

namespace bot_policy {

struct Candidate {
  int type = 0;
  float depth = 0.f;  // distance from the camera of the point a tap would hit
};

struct Situation {
  std::vector<int> tray;  // the types of the tray's blocks that are not merging, slot order
  int occupied = 0;       // occupied slots, merging blocks included
  int usable = 7;         // usable slot count
  std::vector<Candidate> tappable;
  bool settled = true;            // nothing flies, slides or merges
  bool bonusSlotOffered = false;  // the closed bonus slot can be tapped, and may be asked for
};

enum class Action { Wait, Tap, OpenBonusSlot };

struct Choice {
  Action action = Action::Wait;
  int candidate = -1;  // for Tap: the index in Situation::tappable
};

Choice Choose(const Situation& situation);

}  // namespace bot_policy
