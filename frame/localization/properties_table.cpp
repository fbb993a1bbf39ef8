/*
 * Turns key=value text into a table and expands "${name}" references when a value is read. Parse
 * first reduces the text to relevant physical lines, then joins continuations, splits each result
 * and stores it through Set. Values are kept unexpanded, so Get sees the table as it is at the
 * time of the call, and a reference may name a key defined further down.
 */
#include "frame/localization/properties_table.h"

#include <algorithm>
#include <utility>

namespace {

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string Trim(std::string_view s) {
  std::size_t begin = 0, end = s.size();
  while (begin < end && IsWhiteSpace(s[begin])) ++begin;
  while (end > begin && IsWhiteSpace(s[end - 1])) --end;
  return std::string(s.substr(begin, end - begin));
}

// Replaces every occurrence, left to right, without looking into what was put in. Built by
// appending rather than std::string::replace, which GCC's optimiser misreads as an overlap.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  // start marks the first character not yet copied to out. The search text must not be empty, or
  // start would stop advancing and the loop would not end.
  std::size_t start = 0;
  std::size_t at = s.find(from);
  if (at == std::string::npos) return;
  std::string out;
  out.reserve(s.size());
  for (; at != std::string::npos; at = s.find(from, start)) {
    out.append(s, start, at - start);
    out.append(to);
    start = at + from.size();
  }
  out.append(s, start, std::string::npos);
  s = std::move(out);
}

}  // namespace

PropertiesTable PropertiesTable::Parse(std::string_view text) {
  std::string normalised(text);
  ReplaceAll(normalised, "\r\n", "\n");
  for (char& c : normalised)
    if (c == '\r') c = '\n';

  std::vector<std::string> lines;
  std::size_t start = 0;
  // The <= still lets an empty remainder through; start then becomes size + 1, which ends the
  // loop. A last line without a line feed is handled by taking the text's end as its end.
  while (start <= normalised.size()) {
    std::size_t end = normalised.find('\n', start);
    if (end == std::string::npos) end = normalised.size();
    if (end > start) {
      std::string_view line(normalised.data() + start, end - start);
      std::size_t spaces = 0;
      while (spaces < line.size() && line[spaces] == ' ') ++spaces;
      line.remove_prefix(spaces);
      // Comments go before continuations are joined, so a comment between two halves doesn't break
      // them: "a=1\", "# x", "2" gives a the value "12".
      if (line.empty() || line.front() != '#') lines.emplace_back(line);
    }
    start = end + 1;
  }

  PropertiesTable table;
  std::string buffer;
  for (const std::string& line : lines) {
    buffer += line;
    if (!buffer.empty() && buffer.back() == '\\') {
      buffer.pop_back();
      continue;
    }
    // Only the first "=" splits, so "a = b=c" gives key "a" and value "b=c".
    const std::size_t eq = buffer.find('=');
    if (eq == std::string::npos) throw PropertiesParseError("Invalid key: " + buffer);
    std::string key = Trim(std::string_view(buffer).substr(0, eq));
    std::string value = Trim(std::string_view(buffer).substr(eq + 1));
    // Escapes are decoded after trimming, so a line feed written as "\n" at either end of a value
    // survives.
    ReplaceAll(value, "\\n", "\n");
    ReplaceAll(value, "\\t", "\t");
    table.Set(std::move(key), std::move(value));
    buffer.clear();
  }
  return table;  // a continuation still open here is dropped
}

void PropertiesTable::Set(std::string key, std::string value) {
  // The key is copied into the map, which leaves the original intact to be moved into keys_. Only
  // a new key is appended, so keys_ holds no duplicates.
  auto [it, inserted] = values_.insert_or_assign(key, std::move(value));
  if (inserted) keys_.push_back(std::move(key));
}

const std::string* PropertiesTable::Raw(std::string_view key) const {
  auto it = values_.find(std::string(key));
  return it == values_.end() ? nullptr : &it->second;
}

std::string PropertiesTable::Get(std::string_view key) const {
  const std::string* raw = Raw(key);
  return raw ? Substitute(*raw) : std::string();
}

// In "Hi ${name}!" the name runs from index 5 up to the brace at 9; with name stored as "Bo" the
// result is "Hi Bo!". Inserted text is not scanned, so values that refer to themselves or to each
// other can't loop.
std::string PropertiesTable::Substitute(const std::string& value) const {
  std::string out;
  std::size_t at = 0;
  while (at < value.size()) {
    const std::size_t open = value.find("${", at);
    if (open == std::string::npos) break;
    // The shortest name of at least one character, no line feeds, followed by "}".
    const std::size_t nameStart = open + 2;
    std::size_t close = nameStart < value.size() ? value.find('}', nameStart + 1) : std::string::npos;
    const std::size_t lineFeed = value.find('\n', nameStart);
    if (close == std::string::npos || (lineFeed != std::string::npos && lineFeed < close)) {
      // No usable closing brace: the "${" is copied as plain text and the scan goes on right
      // behind it, so a later reference is still found.
      out.append(value, at, nameStart - at);
      at = nameStart;
      continue;
    }
    out.append(value, at, open - at);
    const std::string name = value.substr(nameStart, close - nameStart);
    if (const std::string* found = Raw(name))
      out += *found;
    else
      out.append(value, open, close + 1 - open);
    at = close + 1;
  }
  out.append(value, std::min(at, value.size()), std::string::npos);
  return out;
}
