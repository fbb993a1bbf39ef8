// Query strings of links: the table of queries and what they give, URIs with and without a
// query, and writing pairs back as text.
#include "frame/util/http_utility.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

using P = QueryParameters;

struct QueryCase {
  std::string query;
  // Present but empty means the parse succeeded and kept nothing. A piece without exactly one "="
  // is dropped quietly, so "k=1=2" gives an empty set, while a key kept twice fails the whole
  // query.
  std::optional<QueryParameters> parameters;  // none: the parse fails
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the case in its output,
// so it has to stay in the namespace of QueryCase. The quotes keep an empty query visible.
void PrintTo(const QueryCase& c, std::ostream* os) { *os << '"' << c.query << '"'; }

class ParseQueryStringTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(ParseQueryStringTest, GivesThePairsOrFails) {
  // The explicit string_view picks the text overload; there is also one that takes a Uri.
  const QueryParseResult result = HttpUtility::ParseQueryString(std::string_view(GetParam().query));
  EXPECT_EQ(result.parameters, GetParam().parameters);
  // The three parts of the result must agree: parameters are set exactly when ok() is true, and
  // the error text is empty exactly then.
  EXPECT_EQ(result.ok(), GetParam().parameters.has_value());
  EXPECT_EQ(result.error.empty(), result.ok());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseQueryStringTest,
    ::testing::Values(QueryCase{"", P{}}, QueryCase{"level=5&id=x%20y", P{{"level", "5"}, {"id", "x y"}}},
                      QueryCase{"a&b=1", P{{"b", "1"}}}, QueryCase{"a=1&&b=2", P{{"a", "1"}, {"b", "2"}}},
                      QueryCase{"a=1&a=2", std::nullopt}, QueryCase{"k=1=2", P{}},
                      // A repeat counts only among kept pieces; it is found after percent-decoding.
                      QueryCase{"a&a=1", P{{"a", "1"}}}, QueryCase{"%61=1&a=2", std::nullopt},
                      // Empty parts, "+" kept, malformed and truncated escapes kept as written.
                      QueryCase{"a=&=v&p=1+2&bad=%zz%4", P{{"a", ""}, {"", "v"}, {"p", "1+2"}, {"bad", "%zz%4"}}},
                      QueryCase{"e=%", P{{"e", "%"}}}, QueryCase{"k=%4A%4a", P{{"k", "JJ"}}},
                      // Keys compare exactly.
                      QueryCase{"Level=1&level=2", P{{"Level", "1"}, {"level", "2"}}}));

// Pairs keep the order in which they were read and are not sorted by key, so plain text like this
// comes back unchanged when written out.
TEST(ParseQueryString, KeepsThePiecesOrder) {
  const QueryParseResult result = HttpUtility::ParseQueryString(std::string_view("z=1&a=2&m=3"));
  ASSERT_TRUE(result.ok());
  ASSERT_EQ(result.parameters->size(), 3u);
  EXPECT_EQ(result.parameters->entries()[0].first, "z");
  EXPECT_EQ(result.parameters->entries()[2].first, "m");
  EXPECT_EQ(HttpUtility::ToString(*result.parameters), "z=1&a=2&m=3");
}

struct UriCase {
  std::string uri;
  // Holds the leading "?" when there is a query and is empty otherwise. The parser has to strip
  // that mark, or the first key of the second case would read "?level".
  std::string query;  // the escaped query component
  QueryParameters parameters;
};

void PrintTo(const UriCase& c, std::ostream* os) { *os << c.uri; }

class UriQueryTest : public ::testing::TestWithParam<UriCase> {};

TEST_P(UriQueryTest, ReadsTheQueryComponent) {
  const Uri uri{GetParam().uri};
  EXPECT_EQ(uri.Query(), GetParam().query);
  const QueryParseResult result = HttpUtility::ParseQueryString(uri);
  // Has to stop the test here, since the next line dereferences the optional, which is undefined
  // when the parse failed.
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(*result.parameters, GetParam().parameters);
}

INSTANTIATE_TEST_SUITE_P(Uris, UriQueryTest,
                         ::testing::Values(UriCase{"https://h/p", "", P{}},
                                           UriCase{"twinspot://open?level=12&id=abc", "?level=12&id=abc",
                                                   P{{"level", "12"}, {"id", "abc"}}},
                                           // Only the first "?" starts the query; the fragment is not part of it.
                                           UriCase{"https://h/p?a=1?b#frag", "?a=1?b", P{{"a", "1?b"}}},
                                           UriCase{"https://h/p#frag?level=3", "", P{}},
                                           UriCase{"https://h/p?level=%33", "?level=%33", P{{"level", "3"}}}));

TEST(ParseQueryString, AUriWhoseQueryRepeatsAKeyFails) {
  // The failure comes back as a result with a message, not as an exception, just as with plain
  // text.
  const QueryParseResult result = HttpUtility::ParseQueryString(Uri{"https://h/?id=a&id=b"});
  EXPECT_FALSE(result.ok());
  EXPECT_FALSE(result.error.empty());
}

TEST(HttpUtilityToString, WritesPairsUnencoded) {
  // Writing is not the inverse of parsing: "x%20y" is read as "x y" and then written with the bare
  // space, so a value with special characters may not survive a round trip.
  EXPECT_EQ(HttpUtility::ToString(P{{"a", "x y"}}), "a=x y");
  EXPECT_EQ(HttpUtility::ToString(P{{"a", "1"}, {"b", ""}}), "a=1&b=");
  EXPECT_EQ(HttpUtility::ToString(P{}), "");
}

TEST(QueryParametersAdd, RefusesARepeatedKeyAndKeepsTheFirstValue) {
  P parameters;
  EXPECT_TRUE(parameters.Add("k", "1"));
  EXPECT_FALSE(parameters.Add("k", "2"));
  // Find gives a pointer, null for an absent key, so this check must end the test before the
  // pointer is dereferenced.
  ASSERT_NE(parameters.Find("k"), nullptr);
  EXPECT_EQ(*parameters.Find("k"), "1");
  // Lookup compares case exactly, in line with the parser, which keeps "Level" and "level" apart.
  EXPECT_EQ(parameters.Find("K"), nullptr);
}

}  // namespace
