#include "app/bot_policy.h"

#include <map>

namespace bot_policy {

namespace {

// A rule: blocks of the type already in the tray, blocks of it tappable now (at least), and
// the usable slots that must be free.
struct Rule {
  int inTray, tappable, free;
};
constexpr Rule kRules[] = {
    {2, 1, 1},  // completes a pair
    {1, 2, 2},  // extends a single to a triple that can be finished now
    {0, 3, 3},  // a new type whose triple is all tappable now
    {1, 1, 3},  // extends a single, with room to spare
    {0, 2, 4},  // a new type with two tappable, with room to spare
    {0, 1, 5},  // a new type, with the tray nearly empty
};

}  // namespace

Choice Choose(const Situation& s) {
  std::map<int, int> inTray, onBoard;
  for (int type : s.tray) ++inTray[type];
  for (const Candidate& c : s.tappable) ++onBoard[c.type];
  const int free = s.usable - s.occupied;

  // The best candidate among the accepted types: most tappable of its type, then nearest.
  auto pick = [&](auto&& accept) {
    int best = -1;
    for (int i = 0; i < static_cast<int>(s.tappable.size()); ++i) {
      const Candidate& c = s.tappable[i];
      if (!accept(c.type)) continue;
      if (best < 0) {
        best = i;
        continue;
      }
      const Candidate& b = s.tappable[best];
      if (onBoard[c.type] > onBoard[b.type] || (onBoard[c.type] == onBoard[b.type] && c.depth < b.depth)) best = i;
    }
    return best;
  };
  for (const Rule& rule : kRules) {
    if (free < rule.free) continue;
    const int i = pick([&](int type) { return inTray[type] == rule.inTray && onBoard[type] >= rule.tappable; });
    if (i >= 0) return {Action::Tap, i};
  }
  if (!s.settled || s.tappable.empty()) return {};
  if (free < 3 && s.bonusSlotOffered) return {Action::OpenBonusSlot, -1};
  if (free >= 1) return {Action::Tap, pick([](int) { return true; })};
  return {};
}

}  // namespace bot_policy
