// The random streams: exact sequences of the subtractive generator and the ranges of the
// derived draws.
#include "frame/util/random_service.h"

#include "frame/util/collection_extensions.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Expected values were worked out by tests/frame/util/subtractive_reference.py, a separate
// Python transcription of the generator's definition (run it to reproduce them).
struct SeedCase {
  int32_t seed;
  // Five values are compared because neighbouring states can agree for a while: seeds 0 and
  // 2147483647 differ below only in the third value, 1649316166 against 1649316172.
  std::vector<int32_t> firstFive;
};

const SeedCase kSeedCases[] = {
    {0, {1559595546, 1755192844, 1649316166, 1198642031, 442452829}},
    {1, {534011718, 237820880, 1002897798, 1657007234, 1412011072}},
    {42, {1434747710, 302596119, 269548474, 1122627734, 361709742}},
    {161803398, {1639093931, 386245568, 1693263304, 12808401, 104424774}},
    // Seeds above the seed constant drive the state through 32-bit wrap-around.
    {2147483647, {1559595546, 1755192844, 1649316172, 1198642031, 442452829}},
    // The most negative seed has no absolute value; it counts as the largest positive one.
    {-2147483648, {1559595546, 1755192844, 1649316172, 1198642031, 442452829}},
    {-7, {822959691, 1871007331, 1419354884, 112231158, 786909589}},
};

TEST(RandomServiceTest, RawSamplesMatchTheGeneratorDefinition) {
  for (const auto& c : kSeedCases) {
    // Each seed gets a fresh generator, as every draw moves the state on and the table holds the
    // first values after seeding.
    RandomService random(c.seed);
    std::vector<int32_t> got;
    for (int i = 0; i < 5; ++i) got.push_back(random.Int());
    EXPECT_EQ(got, c.firstFive) << "seed " << c.seed;
  }
}

// These sequences pin how each derived draw uses the raw samples. Changing the scaling, the
// alphabet order or the number of samples per draw alters them, and with them whatever is replayed
// from a stored seed.
TEST(RandomServiceTest, DerivedDrawsMatchTheReference) {
  RandomService bounded(12345);
  std::vector<int32_t> tenths;
  for (int i = 0; i < 8; ++i) tenths.push_back(bounded.Int(10));
  EXPECT_EQ(tenths, (std::vector<int32_t>{0, 0, 7, 5, 7, 8, 1, 7}));

  // Uses the seed of the draws above on purpose. Int(-5, 5) spans 10 values, so it gives the same
  // sequence shifted down by 5: 0, 0, 7, 5 becomes -5, -5, 2, 0.
  RandomService ranged(12345);
  std::vector<int32_t> signedRange;
  for (int i = 0; i < 8; ++i) signedRange.push_back(ranged.Int(-5, 5));
  EXPECT_EQ(signedRange, (std::vector<int32_t>{-5, -5, 2, 0, 2, 3, -4, 2}));

  RandomService text(99);
  EXPECT_EQ(text.String(12), "b18q3EQGNwOu");

  RandomService shuffler(7);
  std::vector<int> items{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  // The result depends on the order in which the shuffle visits the items as well as on the draws,
  // so running its loop the other way would break this line.
  IListExtensions::Shuffle(items, &shuffler);
  EXPECT_EQ(items, (std::vector<int>{4, 1, 8, 6, 9, 2, 0, 5, 7, 3}));
}

TEST(RandomServiceTest, SameSeedSameValuesForTheSameCalls) {
  RandomService a(2024), b(2024);
  // The kinds of draw are mixed so that a call using up a different number of samples in one
  // object would put all later ones out of step.
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(a.Int(), b.Int());
    ASSERT_EQ(a.Float(-3.f, 9.f), b.Float(-3.f, 9.f));
    ASSERT_EQ(a.Sign(), b.Sign());
    ASSERT_EQ(a.Bool(0.3f), b.Bool(0.3f));
    ASSERT_EQ(a.String(3), b.String(3));
    ASSERT_EQ(a.Vector3({0, 0, 0}, {1, 2, 3}), b.Vector3({0, 0, 0}, {1, 2, 3}));
  }
  RandomService c(2025);
  // A new object is needed because a has already moved far along its sequence.
  RandomService d(2024);
  bool differs = false;
  // Different seeds may still agree on single values, so one difference among five draws is
  // enough.
  for (int i = 0; i < 5; ++i) differs |= c.Int() != d.Int();
  EXPECT_TRUE(differs);
}

TEST(RandomServiceTest, DrawsStayInTheirDocumentedRanges) {
  RandomService random(31337);
  std::set<int32_t> signs, smallInts;
  std::set<char> chars;
  for (int i = 0; i < 5000; ++i) {
    const int32_t raw = random.Int();
    ASSERT_GE(raw, 0);
    // The largest raw sample is one below INT32_MAX.
    ASSERT_LE(raw, 2147483646);
    const int32_t bounded = random.Int(7);
    ASSERT_GE(bounded, 0);
    ASSERT_LT(bounded, 7);
    smallInts.insert(bounded);
    const int32_t ranged = random.Int(-3, 4);
    ASSERT_GE(ranged, -3);
    ASSERT_LT(ranged, 4);
    signs.insert(random.Sign());
    const float f = random.Float();
    ASSERT_GE(f, 0.f);
    // Float ranges are checked with both ends included, unlike the integer ones, whose upper bound
    // is excluded.
    ASSERT_LE(f, 1.f);
    const float g = random.Float(2.f, 5.f);
    ASSERT_GE(g, 2.f);
    ASSERT_LE(g, 5.f);
    const math::Vec2 v = random.Vector2({-1.f, 10.f}, {1.f, 20.f});
    ASSERT_TRUE(v.x >= -1.f && v.x <= 1.f && v.y >= 10.f && v.y <= 20.f);
    // Gives 10000 characters in all, about 160 for each of the 62 in the alphabet. As the seed is
    // fixed, the sets come out the same on every run.
    for (char ch : random.String(2)) chars.insert(ch);
  }
  EXPECT_EQ(signs, (std::set<int32_t>{-1, 1}));
  EXPECT_EQ(smallInts.size(), 7u);  // every value of 0..6 is reached
  EXPECT_EQ(chars.size(), 62u);     // and every character of the alphabet
  // The cast matters because isalnum is undefined for a negative char.
  for (char ch : chars) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch))) << ch;
}

TEST(RandomServiceTest, EdgeCasesOfTheOperations) {
  RandomService random(5);
  // Equal bounds are allowed and give that bound, although the upper one is excluded otherwise. In
  // the same spirit a count of zero or less gives an empty string and does not throw.
  EXPECT_EQ(random.Int(5, 5), 5);
  EXPECT_EQ(random.Int(0), 0);
  EXPECT_EQ(random.String(0), "");
  EXPECT_EQ(random.String(-4), "");
  EXPECT_FALSE(random.Bool(0.f));
  // A range wider than 32 bits does not overflow.
  const int32_t wide = random.Int(INT32_MIN, INT32_MAX);
  // The width is 4294967295, which does not fit in 32 signed bits, so it has to be computed in a
  // wider type. The upper bound stays excluded here too.
  EXPECT_GE(wide, INT32_MIN);
  EXPECT_LT(wide, INT32_MAX);

  // A negative limit or reversed bounds count as out of range, while an empty list is an invalid
  // argument; callers can tell the two by exception type.
  EXPECT_THROW(random.Int(-1), std::out_of_range);
  EXPECT_THROW(random.Int(3, 2), std::out_of_range);
  EXPECT_THROW(random.Element(std::vector<int>{}), std::invalid_argument);
  const std::vector<int> one{42};
  EXPECT_EQ(random.Element(one), 42);
}

TEST(RandomServiceTest, ElementDrawsOneIntOverTheWholeList) {
  RandomService a(77), b(77);
  const std::vector<std::string> names{"a", "b", "c", "d"};
  // Replays the index with a twin generator. If Element took more than one draw, the two would
  // drift apart after the first round.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(a.Element(names), names[static_cast<size_t>(b.Int(0, 4))]);
}

}  // namespace
