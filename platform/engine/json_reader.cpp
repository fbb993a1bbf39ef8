/*
 * Bounds the work and memory that JSON from outside can cost. A caller typically loads a file with
 * readTextFile, which caps its size, and hands the text to readJson, which runs the flat bracket
 * scan before nlohmann builds anything. Values assembled in code have no text to scan, so
 * jsonDepth measures them with its own stack of open nodes. Failures come back as nullopt, and
 * only readJson gives a reason.
 */
#include "platform/engine/json_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <utility>
#include <vector>

namespace engine {

std::size_t jsonNestingDepth(std::string_view text, std::size_t stopAbove) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;  // the escaped character cannot end the string
      else if (c == '"')
        inString = false;
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > deepest) {
          deepest = depth;
          // With stopAbove 64 the 65th open bracket returns 65, so a result past the limit means
          // "too deep" and not the true depth.
          if (deepest > stopAbove) return deepest;
        }
        break;
      case ']':
      case '}':
        // A stray closing bracket must not wrap the unsigned depth; mismatched pairs are left for
        // the parser to refuse.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return deepest;
}

std::size_t jsonDepth(const nlohmann::json& value, std::size_t stopAbove) {
  std::size_t deepest = 0;
  // Pairs hold a node and the number of containers around it. For [[1]] the root goes in with 0
  // and gives 1, the inner array gives 2, and the scalar is never pushed.
  std::vector<std::pair<const nlohmann::json*, std::size_t>> open{{&value, 0}};
  while (!open.empty()) {
    const auto [node, depth] = open.back();
    open.pop_back();
    if (!node->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    if (deepest > stopAbove) return deepest;
    for (const auto& child : *node)
      if (child.is_structured()) open.emplace_back(&child, depth + 1);
  }
  return deepest;
}

std::optional<std::string> readTextFile(const std::filesystem::path& path, std::size_t maxBytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  char chunk[65536];
  // The last, short read sets the stream's fail state but still delivers bytes, so gcount keeps
  // the loop going for them.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
    // Checked after every chunk, so an endless source is dropped at most one chunk past the limit.
    if (text.size() > maxBytes) return std::nullopt;
  }
  if (in.bad()) return std::nullopt;
  return text;
}

std::optional<nlohmann::json> readJson(std::string_view text, std::string* error, std::size_t maxDepth,
                                       const nlohmann::json::parser_callback_t& callback) {
  const auto refuse = [&](std::string reason) -> std::optional<nlohmann::json> {
    if (error) *error = std::move(reason);
    return std::nullopt;
  };
  if (jsonNestingDepth(text, maxDepth) > maxDepth)
    return refuse(fmt::format("the JSON nests deeper than {} levels", maxDepth));
  try {
    nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), callback);
    if (value.is_discarded()) return refuse("the JSON holds no value");
    // Clears a reason left from an earlier call, so one string can serve several reads.
    if (error) error->clear();
    return value;
  } catch (const nlohmann::json::exception& e) {
    // Parse errors and out_of_range (a number beyond a double) alike.
    return refuse(e.what());
  } catch (const std::exception& e) {
    return refuse(e.what());
  }
}

}  // namespace engine
