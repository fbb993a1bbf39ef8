/*
 * Cuts the query out of a link and turns it into a key-value map. QueryOf isolates the
 * still-escaped text, and Parse splits it into pieces and decodes each half. Splitting comes
 * before decoding, so an escaped "%26" or "%3D" inside a value cannot act as a separator.
 */
#include "services/tracking/query_string.h"

#include <vector>

namespace QueryString {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both hex digits must exist: "%41" becomes "A", while a trailing "%4" is copied as written.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Always returns at least one piece, and the views point into text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

}  // namespace

std::string QueryOf(std::string_view uri) {
  const std::size_t question = uri.find('?');
  if (question == std::string_view::npos) return {};
  std::string_view query = uri.substr(question + 1);
  const std::size_t hash = query.find('#');
  if (hash != std::string_view::npos) query = query.substr(0, hash);
  return std::string(query);
}

std::optional<std::map<std::string, std::string>> Parse(std::string_view query) {
  std::map<std::string, std::string> pairs;
  for (std::string_view piece : Split(query, '&')) {
    // "a=" passes with an empty value, while "a", "a=b=c" and the empty piece in "x=1&&y=2" are
    // skipped.
    const std::vector<std::string_view> parts = Split(piece, '=');
    if (parts.size() != 2) continue;
    // Keys are compared after decoding, so "a=1&%61=2" counts as a repeat.
    if (!pairs.emplace(Decode(parts[0]), Decode(parts[1])).second) return std::nullopt;
  }
  return pairs;
}

}  // namespace QueryString
