#pragma once
// The deep link "level": a link whose query holds "level" starts that progress index on a
// fresh board (the level shown is one more). The value is outside input: only a decimal
// number from 0 to MaxLevel is taken; anything else is ignored (the link is still consumed).
#include "frame/core/link_processors.h"

#include <string>
#include <string_view>
#include <vector>

class LevelDynamicLinkProcessor final : public AbstractDynamicLinkProcessor {
 public:
  // Far beyond any player's progress, and far from the limits of the stored level counters.
  static constexpr int MaxLevel = 1000000;

  std::vector<std::string> RequiredKeys() const override { return {"level"}; }
  // Data["level"] as a progress index, or -1 when it is not one.
  int Level() const;
  // Starts the level unless Level() is -1.
  void Execute(Contexts& contexts) override;

  // A decimal integer with an optional sign and surrounding blanks, from 0 to MaxLevel; -1
  // for any other text.
  static int ParseLevel(std::string_view text);
};
