// The lifetime-value prediction's values over the app's main list: the conversion-value
// window, the answer's keys and the stored Ltv.
#include "frame/core/time_service.h"
#include "privacy_harness.h"
#include "services/privacy/privacy_service.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

namespace {

using privacy_test::PrivacyHarness;

// One row holds the install's age and the configured window, both in hours, and whether the hook
// is expected. The age must be strictly less than the window: 10 of 24 is inside, 24 of 24 is
// already outside, and a window of 0 lets nothing in, not even a fresh install.
struct WindowCase {
  int hoursSinceInstall;
  int window;
  bool within;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WindowCase. A failing row then reads "10h-of-24h" instead of raw bytes.
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.hoursSinceInstall << "h-of-" << c.window << "h"; }

class ConversionWindowTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(ConversionWindowTest, TheHookIsCalledOnlyInsideTheWindowAndThePredictionIsAlwaysTracked) {
  const WindowCase& c = GetParam();
  PrivacyHarness h;
  h.Start("US");
  h.Config({{"App.ConversionValueTimeWindow", c.window}});
  // Tracking consent is fixed once every service is up.
  ASSERT_TRUE(h.FramesUntil([&h] { return h.app().areAllServicesInitialized(); }, 0.1));
  h.Frames(2);
  // No frame runs from here to Evaluate, so the harness's clock stands still and the age comes out
  // in exact seconds: 10 hours must be tracked as 36000.
  h.app().ReplaceAppInstall(TimeService::Instance->UtcNow() - std::chrono::hours(c.hoursSinceInstall));
  // Only the log is cleared, so the hook's line can come from Evaluate alone. The tracker's
  // journal is kept, so the single entry expected below also shows that the start-up tracked no
  // conversion value.
  h.log.clear();
  UpdateConversionValueSystem system(h.contexts());
  LtvPredictionResponse prediction;
  prediction.conversionValue = 5;
  system.Evaluate(prediction);
  EXPECT_EQ(h.Logged("UpdateConversionValue 5"), c.within);
  const auto tracked = h.Tracked("TrackConversionValue");
  ASSERT_EQ(tracked.size(), 1u);
  EXPECT_EQ(tracked[0], fmt::format("T:TrackConversionValue({}, {}, US, v2)", c.within, c.hoursSinceInstall * 3600));
}

INSTANTIATE_TEST_SUITE_P(Edges, ConversionWindowTest,
                         ::testing::Values(WindowCase{10, 24, true}, WindowCase{30, 24, false},
                                           WindowCase{24, 24, false}, WindowCase{0, 0, false}));

TEST(LtvAnswerTest, KeysAreReadByNameAndAnythingButAnObjectIsNoAnswer) {
  const auto full =
      ParseLtvPredictionResponse(R"({"segment":"whale","conversionValue":5,"predictedLtv":1.5,"modelVersion":"m7"})");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->conversionValue, 5);
  EXPECT_FLOAT_EQ(full->predictedLtv, 1.5f);
  EXPECT_EQ(full->segment, "whale");
  EXPECT_EQ(full->modelVersion, "m7");
  const auto partial = ParseLtvPredictionResponse(R"({"conversionValue":"5"})");
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->conversionValue, 0) << "a value of another type keeps the default";
  // "[]" and "5" are valid JSON and reach the check for an object; the other three already fail to
  // parse.
  for (const char* bad : {"", "[]", "5", "not json", "{\"conversionValue\":"})
    EXPECT_FALSE(ParseLtvPredictionResponse(bad)) << bad;
}

TEST(LtvStoreTest, TheLifetimeRevenueIsStoredAsTheNearestFloatAndReadBack) {
  PrivacyHarness h;
  h.Start("US");
  h.app().ReplaceLtv(0.1234567891);
  h.Frame();
  EXPECT_FLOAT_EQ(h.store.getFloat(LtvUserDataSystem::Key), static_cast<float>(0.1234567891));
  // Stop drops the contexts while the store, a member of the harness, lives on, so the second run
  // can get the value only from there. Widening a float to a double is exact, which is why the
  // last check can use plain equality.
  h.Stop();
  h.Start("US");
  EXPECT_EQ(h.app().ltv().Value, static_cast<double>(static_cast<float>(0.1234567891)));
}

}  // namespace
