#pragma once
// PropertiesTable: the key=value text format of the text resources, and reads with "${name}"
// substitution.
//
// Parsing: CR LF and lone CR become LF; the text is split into lines and empty ones dropped;
// leading spaces (U+0020 only) are removed; lines starting with "#" are comments; a line
// ending in a backslash continues on the next one (the backslash is dropped, nothing is put
// in between; a continuation still open after the last line is lost). Each logical line is
// split at its first "=": key and value are trimmed of white space, then "\n" and "\t" in
// the value become a line feed and a tab. A line without "=" fails the whole parse with
// PropertiesParseError("Invalid key: " + line). A later duplicate key replaces the value and
// keeps its first position.
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class PropertiesParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PropertiesTable {
 public:
  PropertiesTable() = default;
  // Throws PropertiesParseError on a line without "=".
  static PropertiesTable Parse(std::string_view text);

  bool Has(std::string_view key) const { return values_.count(std::string(key)) > 0; }
  // The stored value with each "${name}" replaced by the stored value of name in this table
  // (not substituted again); unknown names stay as written. Empty when the key is absent.
  std::string Get(std::string_view key) const;
  // The stored value as parsed, or null.
  const std::string* Raw(std::string_view key) const;
  // Keys in the order of their first appearance.
  const std::vector<std::string>& Keys() const { return keys_; }
  std::size_t size() const { return keys_.size(); }

  void Set(std::string key, std::string value);

 private:
  std::string Substitute(const std::string& value) const;

  std::vector<std::string> keys_;
  std::unordered_map<std::string, std::string> values_;
};
