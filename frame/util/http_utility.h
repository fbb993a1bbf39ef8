#pragma once
// Query strings of links: the query of a URI read into key-value pairs, and pairs written
// back as query text. Deep-link processors and the link tracking read a link's keys with it.
//
// Reading splits the query at every "&" and keeps a piece only when it splits at "=" into
// exactly two parts (so "flag", "a=b=c" and empty pieces are skipped); key and value are
// percent-decoded ("+" stays a "+", a malformed escape stays as written). Keys compare
// exactly. A key that occurs in two kept pieces fails the whole parse: the result then holds
// an error and no pairs. Nothing here throws on any input.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Key-value pairs in the order of their pieces, one value per key.
class QueryParameters {
 public:
  using Entry = std::pair<std::string, std::string>;

  QueryParameters() = default;
  QueryParameters(std::initializer_list<Entry> entries);

  // False (and nothing changes) when the key is there already.
  bool Add(std::string key, std::string value);
  // The value of a key; null when it is absent.
  const std::string* Find(std::string_view key) const;
  bool Contains(std::string_view key) const { return Find(key) != nullptr; }

  const std::vector<Entry>& entries() const noexcept { return entries_; }
  std::size_t size() const noexcept { return entries_.size(); }
  bool empty() const noexcept { return entries_.empty(); }
  friend bool operator==(const QueryParameters&, const QueryParameters&) = default;

 private:
  std::vector<Entry> entries_;
};

// A parse: the pairs, or the reason there are none.
struct QueryParseResult {
  std::optional<QueryParameters> parameters;
  std::string error;  // set when `parameters` is empty

  bool ok() const noexcept { return parameters.has_value(); }
};

// An absolute URI as text, to tell it apart from a bare query.
struct Uri {
  std::string text;

  // The query component in its escaped form: "?" and what follows up to a "#"; empty when the
  // URI has no query.
  std::string Query() const;
};

namespace HttpUtility {

// The pairs of the URI's query: its query component with everything up to and including the
// first "?" cut off. A URI without a query gives no pairs.
QueryParseResult ParseQueryString(const Uri& uri);
// The pairs of a query text without its leading "?".
QueryParseResult ParseQueryString(std::string_view query);
// "key=value" for every pair in order, joined by "&"; keys and values as they are, unencoded.
std::string ToString(const QueryParameters& parameters);

}  // namespace HttpUtility
