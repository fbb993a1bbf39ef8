#include "frame/util/collection_extensions.h"

#include "frame/util/int_extensions.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Counts draws so a test can tell that a shuffle drew nothing.
class CountingRandom : public RandomService {
 public:
  using RandomService::RandomService;
  int draws = 0;
  int32_t Int(int32_t maxValue) override {
    ++draws;
    return RandomService::Int(maxValue);
  }
};

TEST(IListExtensionsTest, ShuffleOfFewerThanTwoDrawsNothing) {
  CountingRandom random(1);
  std::vector<int> empty, one{9};
  IListExtensions::Shuffle(empty, &random);
  IListExtensions::Shuffle(one, &random);
  EXPECT_EQ(random.draws, 0);
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(one, std::vector<int>{9});
}

TEST(IListExtensionsTest, ShuffleDrawsOncePerStepAndKeepsTheElements) {
  CountingRandom random(3);
  std::vector<int> items{1, 2, 3, 4, 5, 6};
  IListExtensions::Shuffle(items, &random);
  EXPECT_EQ(random.draws, 5);
  std::vector<int> sorted = items;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST(IListExtensionsTest, ShuffleWithoutAStreamUsesTheGameStream) {
  auto saved = RandomService::Game;
  RandomService::Game = std::make_shared<RandomService>(7);
  std::vector<int> items{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  IListExtensions::Shuffle(items);
  // The seed-7 order of the reference script (see random_service_test.cpp).
  EXPECT_EQ(items, (std::vector<int>{4, 1, 8, 6, 9, 2, 0, 5, 7, 3}));
  RandomService::Game.reset();
  EXPECT_THROW(IListExtensions::Shuffle(items), std::logic_error);
  RandomService::Game = saved;
}

TEST(IListExtensionsTest, WrappedAndClampedIndexing) {
  const std::vector<std::string> abc{"a", "b", "c"};
  struct Case {
    int32_t index;
    const char* wrapped;
    const char* clamped;
  };
  const Case cases[] = {
      {0, "a", "a"}, {2, "c", "c"}, {3, "a", "c"}, {5, "c", "c"}, {-1, "c", "a"}, {-3, "a", "a"}, {-4, "c", "a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IListExtensions::GetAtIndexWrapped(abc, c.index), c.wrapped) << c.index;
    EXPECT_EQ(IListExtensions::GetAtIndexClamped(abc, c.index), c.clamped) << c.index;
  }
  const std::vector<math::Color> none;
  EXPECT_EQ(IListExtensions::GetAtIndexWrapped(none, 4), math::Color::clear());
  EXPECT_EQ(IListExtensions::GetAtIndexClamped(std::vector<int>{}, -2), 0);
}

TEST(ArrayExtensionTest, CopyOnChange) {
  const ArrayExtension::Array<int> source = std::make_shared<const std::vector<int>>(std::vector<int>{4, 5, 4, 6});

  const auto added = ArrayExtension::Add(source, 7);
  EXPECT_EQ(*added, (std::vector<int>{4, 5, 4, 6, 7}));
  EXPECT_EQ(*source, (std::vector<int>{4, 5, 4, 6}));
  EXPECT_EQ(*ArrayExtension::Add<int>(nullptr, 1), std::vector<int>{1});

  const auto removed = ArrayExtension::Remove(source, 4);
  EXPECT_EQ(*removed, (std::vector<int>{5, 4, 6}));  // only the first equal element goes
  EXPECT_NE(removed, source);
  EXPECT_EQ(ArrayExtension::Remove(source, 9), source);  // absent: the very same array

  EXPECT_EQ(*ArrayExtension::RemoveAt(source, 3), (std::vector<int>{4, 5, 4}));
  EXPECT_EQ(*ArrayExtension::RemoveAt(source, 0), (std::vector<int>{5, 4, 6}));
  EXPECT_THROW(ArrayExtension::RemoveAt(source, 4), std::out_of_range);
  EXPECT_THROW(ArrayExtension::RemoveAt(source, -1), std::out_of_range);
}

TEST(IEnumerableExtensionsTest, DistinctByKeyIsLazyAndRestartsPerEnumeration) {
  std::vector<std::string> words{"apple", "avocado", "banana", "blueberry", "cherry", "apricot"};
  int keyCalls = 0;
  auto firstLetter = IEnumerableExtensions::Distinct(words, [&](const std::string& w) {
    ++keyCalls;
    return w[0];
  });
  EXPECT_EQ(keyCalls, 0);  // nothing is read before the enumeration
  auto it = firstLetter.begin();
  EXPECT_EQ(*it, "apple");
  EXPECT_EQ(keyCalls, 1);  // one element read for the first result

  const std::vector<std::string> expected{"apple", "banana", "cherry"};
  EXPECT_EQ(std::vector<std::string>(firstLetter.begin(), firstLetter.end()), expected);
  EXPECT_EQ(std::vector<std::string>(firstLetter.begin(), firstLetter.end()), expected);  // again from scratch
}

TEST(DictionaryExtensionsTest, CombineJoinsAndRefusesSharedKeys) {
  const std::map<std::string, int> a{{"x", 1}, {"y", 2}}, b{{"z", 3}}, c{{"y", 9}};
  EXPECT_EQ(DictionaryExtensions::Combine(a, b), (std::map<std::string, int>{{"x", 1}, {"y", 2}, {"z", 3}}));
  EXPECT_THROW(DictionaryExtensions::Combine(a, c), std::invalid_argument);
  EXPECT_EQ(a.size(), 2u);
}

TEST(IntExtensionsTest, Mod) {
  struct Case {
    int32_t x, m, expected;
  };
  const Case cases[] = {
      {7, 3, 1},
      {-7, 3, 2},
      {-1, 3, 2},
      {6, 3, 0},
      {-6, 3, 0},
      {7, 0, 0},
      {0, 5, 0},
      // A negative modulus: a negative remainder still gets m added.
      {7, -3, 1},
      {-7, -3, -4},
      {INT32_MIN, -1, 0},
      {INT32_MIN, 7, 5},
  };
  for (const auto& c : cases) EXPECT_EQ(IntExtensions::Mod(c.x, c.m), c.expected) << c.x << " mod " << c.m;
}

TEST(IntExtensionsTest, IntervalSequences) {
  struct Case {
    int32_t n, start, interval;
    bool in;
    int32_t index;
  };
  const Case cases[] = {
      {4, 4, 3, true, 0},      {7, 4, 3, true, 1},    {10, 4, 3, true, 2},  {9, 4, 3, false, -1},
      {3, 4, 3, false, -1},    {4, 4, 0, true, 0},    {5, 4, 0, false, -1}, {4, 4, -1, true, 0},
      {100, 4, -1, true, -96}, {3, 4, -1, false, -1}, {0, 0, 1, true, 0},   {INT32_MAX, INT32_MIN, 1, true, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IntExtensions::IsInIntervalSequence(c.n, c.start, c.interval), c.in)
        << c.n << " " << c.start << " " << c.interval;
    if (c.n == INT32_MAX) continue;  // the index of that last case does not fit in 32 bits
    EXPECT_EQ(IntExtensions::GetIndexInIntervalSequence(c.n, c.start, c.interval), c.index)
        << c.n << " " << c.start << " " << c.interval;
  }
}

}  // namespace
