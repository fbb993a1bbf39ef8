// The one reader of outside JSON: nesting refused before a tree is built, every fault a
// reason instead of an exception, and numbers taken only where their type holds them.
#include "platform/engine/json_reader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <string>

namespace {

std::string Nested(std::size_t depth, char open = '[', char close = ']') {
  return std::string(depth, open) + std::string(depth, close);
}

TEST(JsonReaderTest, RefusesTextsItCannotReadWithAReason) {
  struct Case {
    std::string text;
    const char* says;
  };
  std::string deepObjects;
  for (int i = 0; i < 100'000; ++i) deepObjects += "{\"a\":";
  deepObjects += "1" + std::string(100'000, '}');
  const Case cases[] = {
      {"{\"ads\": " + Nested(20'000) + "}", "nests deeper than 64 levels"},
      {deepObjects, "nests deeper than 64 levels"},
      {Nested(65), "nests deeper than 64 levels"},
      {R"({"x": 1e400, "config": "{}"})", "number overflow"},
      {"-1e400", "number overflow"},
      {"{ not json", "parse error"},
      {"", "parse error"},
      {"[1] [2]", "parse error"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(engine::readJson(c.text, &error)) << c.text.substr(0, 80);
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text.substr(0, 80) << " gave: " << error;
  }
}

TEST(JsonReaderTest, ReadsWhatStaysWithinTheLimitAndBracketsInTextsDoNotCount) {
  std::string error = "stale";
  const auto atLimit = engine::readJson(Nested(64), &error);
  ASSERT_TRUE(atLimit) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(engine::jsonDepth(*atLimit), 64u);

  // Brackets and escaped quotes inside strings are text, not nesting.
  const std::string text = R"({"a": ")" + std::string(10'000, '[') + R"(\"[[[", "b": [1, {"c": -1e300}]})";
  const auto read = engine::readJson(text, &error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(engine::jsonNestingDepth(text), 3u);
  EXPECT_EQ((*read)["b"][1]["c"], -1e300);
  EXPECT_FALSE(engine::readJson(Nested(3), nullptr, 2)) << "a smaller limit of the caller's";
}

TEST(JsonReaderTest, DepthOfAValueBuiltInCodeIsMeasuredWithoutRecursion) {
  nlohmann::json deep = 1;
  for (int i = 0; i < 100'000; ++i) deep = nlohmann::json::array({std::move(deep)});
  EXPECT_GT(engine::jsonDepth(deep), engine::kJsonMaxDepth);
  EXPECT_EQ(engine::jsonDepth(nlohmann::json{{"a", {1, 2, {{"b", nlohmann::json::array()}}}}}), 4u);
  EXPECT_EQ(engine::jsonDepth(7), 0u);
}

TEST(JsonReaderTest, NumbersAreTakenOnlyWhereTheirTypeHoldsThem) {
  const auto asInt = [](const char* text) { return engine::jsonNumber<int>(nlohmann::json::parse(text)); };
  EXPECT_EQ(asInt("-1e300"), std::nullopt);
  EXPECT_EQ(asInt("1e300"), std::nullopt);
  EXPECT_EQ(asInt("2147483648.0"), std::nullopt);
  EXPECT_EQ(asInt("2147483647.9"), 2147483647);
  EXPECT_EQ(asInt("-2147483648.0"), std::numeric_limits<int>::min());
  EXPECT_EQ(asInt("-2147483649"), std::nullopt);
  EXPECT_EQ(asInt("18446744073709551615"), std::nullopt);
  EXPECT_EQ(asInt("3.7"), 3) << "cut toward zero";
  EXPECT_EQ(asInt("-5001"), -5001);
  EXPECT_EQ(asInt("true"), std::nullopt);
  EXPECT_EQ(asInt("\"12\""), std::nullopt);
  EXPECT_EQ(engine::jsonNumber<unsigned>(nlohmann::json(-1.0)), std::nullopt);
  EXPECT_EQ(engine::jsonNumber<unsigned>(nlohmann::json(-0.5)), 0u);
  EXPECT_EQ(engine::jsonNumber<std::int64_t>(nlohmann::json(9.3e18)), std::nullopt);
  EXPECT_EQ(engine::jsonNumber<std::int64_t>(nlohmann::json(-9223372036854775808.0)),
            std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(engine::jsonNumber<float>(nlohmann::json(1e300)), std::nullopt);
  EXPECT_EQ(engine::jsonNumber<float>(nlohmann::json(0.25)), 0.25f);
  EXPECT_EQ(engine::jsonNumber<double>(nlohmann::json(-1e300)), -1e300);
}

}  // namespace
