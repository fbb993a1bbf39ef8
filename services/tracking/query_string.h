#pragma once
// The query of a link as key-value pairs, for the link tracking: pieces split at "&", each
// kept only when it splits at "=" into exactly two parts, both percent-decoded ("+" stays a
// "+"; a malformed escape stays as written). A key that occurs twice makes the whole parse
// fail: none is returned.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace QueryString {

// The query text of a URI in its escaped form: what follows the first "?", up to a "#";
// empty when there is none.
std::string QueryOf(std::string_view uri);
// The pairs of a query text without its leading "?"; none when a key repeats.
std::optional<std::map<std::string, std::string>> Parse(std::string_view query);

}  // namespace QueryString
