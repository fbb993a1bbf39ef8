#pragma once
// The puzzle's level records and the small types of the level import and of recorded input.
// Only LevelDataContainer is used by the running game; the others are kept for the tools that
// produce and replay levels.
#include "platform/math/math.h"

#include <cstdint>
#include <string>
#include <vector>

// One configured level: the block type ids it spawns on a fresh board (MainIds) and when it
// continues the board of the previous level (ContinueIds), in spawn order, with the per-type
// counts kept beside them. Type ids index the configured block colours and icons.
class LevelDataContainer {
 public:
  std::vector<std::int32_t> MainIdCounts;
  std::vector<std::int32_t> ContinuelIdCounts;
  std::vector<std::int32_t> MainIds;
  std::vector<std::int32_t> ContinueIds;
};

// The number of levels an import produced.
struct LevelInfo {
  explicit LevelInfo(std::int32_t levelCount) : LevelCount(levelCount) {}
  std::int32_t LevelCount;
};

// Names the level import gives its assets.
struct LevelImportTags {
  static constexpr const char* GeneratedLevel = "Twinspot GeneratedLevel_";
  static constexpr const char* LevelInfo = "Twinspot LevelInfo";
  // "Twinspot GeneratedLevel_" followed by the level in decimal.
  static std::string GetLevelName(int level) { return std::string(GeneratedLevel) + std::to_string(level); }
};

// The level import's settings asset; it has no fields.
class LevelImportConfig {};

// Recorded input: one gesture per record.
enum class InputType : std::int32_t { Move = 0, Click = 1, DragAndDrop = 2 };
struct SingleInputData {
  ::InputType InputType = ::InputType::Move;
  float Interval = 0.f;
  std::vector<math::Vec2> Positions;
};
class InputDataContainer {
 public:
  std::vector<SingleInputData> InputData;
};
