#pragma once
// The puzzle's icon pictures, made at build time by tools/icons/make_icons.cpp (colour emoji
// for the block types; drawn symbols for the Same boost, the boost buttons and the tutorial's
// finger): kSize x kSize straight-alpha RGBA bytes each, rows from the bottom.
#include <array>

namespace PuzzleIconArt {

inline constexpr int kSize = 128;
inline constexpr int kBlockIconCount = 16;

struct Art {
  const char* what;  // what the picture shows, in English
  const char* rgba;  // kSize * kSize * 4 bytes
};

extern const std::array<Art, kBlockIconCount> kBlockIcons;
extern const Art kSameIcon;
extern const std::array<Art, 3> kBoostIcons;  // Match, Shuffle, Same
extern const std::array<Art, 2> kFingers;     // up, pressed

}  // namespace PuzzleIconArt
