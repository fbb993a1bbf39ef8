/*
 * Turns the text of a deep link's level into a level start: the value is looked up, parsed and
 * range-checked, and reaches LevelService::StartLevel only if it passes. A missing value and a
 * malformed one both become -1, so Execute has a single refusal path, which logs a warning and
 * starts nothing.
 */
#include "game/levels/level_link_processor.h"

#include "game/levels/level_service.h"
#include "platform/ecs/logging.h"

#include <charconv>

int LevelDynamicLinkProcessor::ParseLevel(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // from_chars takes a minus sign but no plus, so "+7" must lose its plus to parse.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return -1;
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return -1;
  if (value < 0 || value > MaxLevel) return -1;
  return static_cast<int>(value);
}

int LevelDynamicLinkProcessor::Level() const {
  const auto found = Data().find("level");
  return found == Data().end() ? -1 : ParseLevel(found->second);
}

void LevelDynamicLinkProcessor::Execute(Contexts&) {
  const int level = Level();
  if (level == -1) {
    ecs::GetLogger("LevelDynamicLinkProcessor")
        .Warn("The deep link's level is not a number from 0 to " + std::to_string(MaxLevel) + "; it is ignored");
    return;
  }
  LevelService::StartLevel(level);
}
