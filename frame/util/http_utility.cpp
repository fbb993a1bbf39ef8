/*
 * Turns link text into decoded key-value pairs and pairs back into text. The URI overload of
 * ParseQueryString isolates the query and passes it to the text overload, which cuts it into
 * pieces, decodes both halves and stores them through QueryParameters::Add. Add refuses a repeated
 * key, and that refusal ends the parse.
 */
#include "frame/util/http_utility.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decoding; a "%" not followed by two hex digits stays as written.
std::string Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        // "%4A" gives 4 * 16 + 10 = 74, the letter J.
        out.push_back(static_cast<char>(high * 16 + low));
        // Skips the two digits; the loop's own increment passes the "%".
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Every piece between separators, empty pieces included.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  // The pieces are views into text, so its storage must outlive them.
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      // The remainder is the last piece; empty text yields one empty piece.
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

}  // namespace

// --- QueryParameters ---------------------------------------------------------------------------

QueryParameters::QueryParameters(std::initializer_list<Entry> entries) {
  for (const Entry& entry : entries) Add(entry.first, entry.second);
}

bool QueryParameters::Add(std::string key, std::string value) {
  if (Contains(key)) return false;
  entries_.emplace_back(std::move(key), std::move(value));
  return true;
}

// The pointer refers into entries_, so a later successful Add may invalidate it.
const std::string* QueryParameters::Find(std::string_view key) const {
  for (const Entry& entry : entries_)
    if (entry.first == key) return &entry.second;
  return nullptr;
}

// --- Uri ---------------------------------------------------------------------------------------

std::string Uri::Query() const {
  std::string_view rest = text;
  // The fragment is cut first, so a "?" after the "#" is not taken for the start of a query.
  if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
  const std::size_t question = rest.find('?');
  if (question == std::string_view::npos) return {};
  return std::string(rest.substr(question));
}

// --- HttpUtility -------------------------------------------------------------------------------

namespace HttpUtility {

QueryParseResult ParseQueryString(const Uri& uri) {
  std::string query = uri.Query();
  if (const std::size_t question = query.find('?'); question != std::string::npos) query.erase(0, question + 1);
  return ParseQueryString(std::string_view(query));
}

QueryParseResult ParseQueryString(std::string_view query) {
  QueryParseResult result;
  QueryParameters parameters;
  for (std::string_view piece : Split(query, '&')) {
    const std::vector<std::string_view> parts = Split(piece, '=');
    if (parts.size() != 2) continue;
    // Decoding follows splitting, so "%26" and "%3D" stay data within a key or value. Keys are
    // compared decoded: "a=1&%61=2" counts as a repeat.
    if (!parameters.Add(Decode(parts[0]), Decode(parts[1]))) {
      // The key itself is outside input and stays out of the message.
      result.error = "the query names a key more than once";
      return result;
    }
  }
  result.parameters = std::move(parameters);
  return result;
}

std::string ToString(const QueryParameters& parameters) {
  std::string out;
  for (const auto& [key, value] : parameters.entries()) {
    // Even an empty pair leaves "=" in out, so out is empty only before the first pair.
    if (!out.empty()) out += '&';
    out += key;
    out += '=';
    out += value;
  }
  return out;
}

}  // namespace HttpUtility
