/*
 * Exercises the services that stand between game code and the platform: calls by class and method
 * name, device facts and requests, screen geometry and the log. Many of the tests keep a
 * LogCapture beside the object under test, so a refusal shows both in the returned value and in
 * the level and text that were logged. Where time matters a ManualEngine is stepped by hand, and
 * where files matter a TempDir gives the test or the single case a folder of its own.
 */
#include "engine_test_util.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

using engine::LogLevel;
using engine::PluginValue;
using enginetest::LogCapture;
using enginetest::ManualEngine;
using ::testing::ElementsAre;

namespace {

class PluginsTest : public ::testing::Test {
 protected:
  engine::Plugins plugins;
  LogCapture logs;
  std::vector<std::int64_t> vibrations;

  void SetUp() override {
    const std::string taptic = "com.example.nativeplugins.TapticFeedback";
    // The handler checks nothing itself: args.at(0) throws std::out_of_range on an empty list and
    // std::get throws std::bad_variant_access on another type. The test of failing calls depends
    // on both, so a tolerant handler here would break it.
    plugins.registerMethod(taptic, "vibrate", [this](const std::vector<PluginValue>& args) {
      vibrations.push_back(std::get<std::int64_t>(args.at(0)));
      return PluginValue{};
    });
    plugins.registerMethod("Locale", "getCountry",
                           [](const std::vector<PluginValue>&) { return PluginValue{std::string("FR")}; });
  }
};

TEST_F(PluginsTest, CallsRegisteredStaticMethods) {
  // The argument is spelled as std::int64_t because the handler reads exactly that alternative of
  // the variant.
  auto r = plugins.callStatic("com.example.nativeplugins.TapticFeedback", "vibrate", {std::int64_t{20}});
  EXPECT_TRUE(r.ok);
  EXPECT_THAT(vibrations, ElementsAre(20));
  EXPECT_EQ(plugins.callStatic("Locale", "getCountry").as<std::string>(), "FR");
  const engine::PluginClass locale = plugins.getClass("Locale");
  EXPECT_EQ(locale.callStatic("getCountry").as<std::string>(), "FR");
  // Asking a string result for a bool gives nullopt, with no conversion, and the count below shows
  // that this is not logged as an error.
  EXPECT_EQ(plugins.callStatic("Locale", "getCountry").as<bool>(), std::nullopt);
  EXPECT_EQ(logs.count(LogLevel::Error), 0u);
}

TEST_F(PluginsTest, UnknownClassMethodOrFailingCallIsAnErrorResult) {
  struct Case {
    const char* what;
    const char* cls;
    const char* method;
    std::vector<PluginValue> args;
    const char* error;
  };
  // The first two rows expect full messages that name the class or method, the last two only a
  // piece of an exception name, which is why the comparison below is by substring.
  const Case cases[] = {
      {"unknown class", "com.example.Nothing", "vibrate", {}, "class not found: com.example.Nothing"},
      {"unknown method", "Locale", "getLanguage", {}, "method not found: Locale.getLanguage"},
      {"missing argument", "com.example.nativeplugins.TapticFeedback", "vibrate", {}, "out_of_range"},
      {"wrong argument type",
       "com.example.nativeplugins.TapticFeedback",
       "vibrate",
       {std::string("20")},
       "bad_variant_access"},
  };
  for (const auto& c : cases) {
    const auto r = plugins.callStatic(c.cls, c.method, c.args);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_FALSE(bool(r)) << c.what;
    EXPECT_THAT(r.error, ::testing::HasSubstr(c.error)) << c.what;
    EXPECT_TRUE(std::holds_alternative<std::monostate>(r.value)) << c.what;
    // The captured log is not cleared between rows, so a count of 1 holds only while every row has
    // its own error text. A new row that repeats a text would find 2.
    EXPECT_EQ(logs.count(LogLevel::Error, {c.error}), 1u) << c.what;
  }
  EXPECT_TRUE(vibrations.empty());
  // This comes after the loop because the "unknown method" row needs Locale to be registered;
  // otherwise it would fail with "class not found".
  plugins.unregisterClass("Locale");
  EXPECT_FALSE(plugins.hasClass("Locale"));
  EXPECT_FALSE(plugins.callStatic("Locale", "getCountry").ok);
}

TEST(DeviceTest, AdvertisingIdIsAnsweredInALaterFrame) {
  ManualEngine m;
  std::vector<std::string> answers;
  // Folds the three callback arguments into one string, so "ad-123|on|" stands for an id, tracking
  // allowed and an empty error.
  auto record = [&](const std::string& id, bool tracking, const std::string& error) {
    answers.push_back(id + "|" + (tracking ? "on" : "off") + "|" + error);
  };
  // The last value, 2, is the delay in frames: the request itself and the first frame bring
  // nothing, and the second frame brings the answer.
  m.engine.device().setAdvertisingIdAnswer({"ad-123", true, "", 2});
  EXPECT_TRUE(m.engine.device().requestAdvertisingId(record));
  EXPECT_TRUE(answers.empty()) << "never inside the request";
  m.frame();
  EXPECT_TRUE(answers.empty());
  m.frame();
  EXPECT_THAT(answers, ElementsAre("ad-123|on|"));

  engine::AdvertisingIdAnswer never;
  never.never = true;
  m.engine.device().setAdvertisingIdAnswer(never);
  // The request is still accepted although no answer will come, so a true return is no promise
  // that the callback runs.
  EXPECT_TRUE(m.engine.device().requestAdvertisingId(record));
  for (int i = 0; i < 5; ++i) m.frame();
  EXPECT_EQ(answers.size(), 1u);

  m.engine.device().setAdvertisingIdAnswer({});  // the desktop default: not available
  m.engine.device().requestAdvertisingId(record);
  m.frame();
  // ASSERT rather than EXPECT, because the next line reads answers[1] and must not run on a
  // shorter vector.
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_THAT(answers[1], ::testing::StartsWith("|off|advertising id is not available"));
}

TEST(DeviceTest, OpenUrlIsRecordedAndHandedToTheOpener) {
  LogCapture logs;
  engine::Device device;
  // No opener is set yet, so this URL is only recorded. Setting an opener afterwards does not
  // replay it, which is why opened ends up with one entry and openedUrls() with two.
  device.openUrl("market://details?id=org.example.app");
  std::vector<std::string> opened;
  device.setUrlOpener([&](const std::string& url) { opened.push_back(url); });
  device.openUrl("https://example.org/privacy");
  // An empty URL is neither recorded nor handed on; the warning is its only trace.
  device.openUrl("");
  EXPECT_THAT(device.openedUrls(), ElementsAre("market://details?id=org.example.app", "https://example.org/privacy"));
  EXPECT_THAT(opened, ElementsAre("https://example.org/privacy"));
  EXPECT_EQ(logs.count(LogLevel::Warning, {"empty URL"}), 1u);
}

TEST(DeviceTest, LanguageAndCountryFromLocale) {
  struct Case {
    const char* locale;
    const char* language;
    const char* country;
  };
  // The encoding after the dot and the modifier after the @ do not count: "sr_RS@latin" gives RS.
  // For zh the region also picks the language, TW the traditional and CN the simplified form. The
  // two parts are otherwise judged apart, so "xx_YY" still yields the country YY, and "C" yields
  // English with an empty country.
  const Case cases[] = {
      {"de_DE.UTF-8", "German", "DE"},
      {"en_US", "English", "US"},
      {"pt_BR.utf8", "Portuguese", "BR"},
      {"zh_TW.UTF-8", "ChineseTraditional", "TW"},
      {"zh_CN", "ChineseSimplified", "CN"},
      {"nb_NO.UTF-8", "Norwegian", "NO"},
      {"C", "English", ""},
      {"C.UTF-8", "English", ""},
      {"xx_YY", "Unknown", "YY"},
      {"hi_IN.UTF-8", "Unknown", "IN"},  // not one of the 43 names
      {"fr", "French", ""},
      {"sr_RS@latin", "SerboCroatian", "RS"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine::systemLanguageFromLocale(c.locale), c.language) << c.locale;
    EXPECT_EQ(engine::countryFromLocale(c.locale), c.country) << c.locale;
  }
}

TEST(DeviceTest, DesktopUniqueIdIsMadeOnceAndKeptAcrossRuns) {
  enginetest::TempDir dir;
  LogCapture logs;
  // Nothing has created the data folder at this point, so the first call has to make both the
  // folder and the id, and the second has to read that id back.
  const auto first = engine::detectDesktopDevice(dir.path() / "data");
  const auto second = engine::detectDesktopDevice(dir.path() / "data");
  EXPECT_EQ(first.uniqueId.size(), 32u);
  EXPECT_EQ(first.uniqueId, second.uniqueId);
  EXPECT_GT(first.systemMemoryMb, 0);
  EXPECT_EQ(logs.count(LogLevel::Warning) + logs.count(LogLevel::Error), 0u) << "a first run makes its id quietly";
}

// What an existing id file holds: a good id (with the line end an editor leaves) is kept;
// anything else is replaced by a new id, with a warning naming the file.
TEST(DeviceTest, AnIdFileIsKeptWhenItHoldsAnIdAndReplacedWithAWarningWhenNot) {
  const std::string good = "0123456789abcdef0123456789ABCDEF";
  struct Case {
    std::string stored;
    bool kept;
  };
  // White space at the end is dropped before the length is judged: good plus "\r\n" is 34
  // characters and still gives the 32-character id, with its mixed case untouched. The 5000
  // letters are all hexadecimal digits, so only their number rules them out.
  for (const Case& c : {Case{good + "\n", true}, Case{good + "\r\n", true}, Case{good + " \n", true}, Case{good, true},
                        Case{"garbage", false}, Case{"", false}, Case{good.substr(0, 16), false},
                        Case{std::string(5000, 'a'), false}}) {
    SCOPED_TRACE(c.stored.substr(0, 40));
    enginetest::TempDir dir;
    std::filesystem::create_directories(dir.path() / "data");
    // The stream is a temporary that is closed at the end of this statement, so the text is on
    // file before detectDesktopDevice reads it.
    std::ofstream(dir.path() / "data" / "device-id") << c.stored;
    LogCapture logs;
    const std::string id = engine::detectDesktopDevice(dir.path() / "data").uniqueId;
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id == good, c.kept);
    EXPECT_EQ(logs.count(LogLevel::Warning, {"holds no device id", "device-id"}), c.kept ? 0u : 1u);
    EXPECT_EQ(engine::detectDesktopDevice(dir.path() / "data").uniqueId, id) << "the new id is kept";
  }
}

TEST(ScreenTest, RefusesBadSizesAndClipsTheSafeArea) {
  LogCapture logs;
  engine::Screen screen;
  EXPECT_EQ(screen.safeArea(), (math::Rect{0, 0, 1080, 1920}));
  EXPECT_FALSE(screen.setSize(0, 100));
  EXPECT_EQ(screen.width(), 1080);
  ASSERT_TRUE(screen.setSize(1080, 2400));
  EXPECT_EQ(screen.safeArea(), (math::Rect{0, 0, 1080, 2400})) << "no insets by default";
  ASSERT_TRUE(screen.setSafeArea({0, 40, 1080, 2280}));
  EXPECT_EQ(screen.safeArea().yMax(), 2320.f);
  // Clipping works on the edges: x from -10 to 1990 becomes 0 to 1080, and y from 40 to 3040
  // becomes 40 to 2400, which leaves a height of 2360.
  EXPECT_TRUE(screen.setSafeArea({-10, 40, 2000, 3000}));
  EXPECT_EQ(screen.safeArea(), (math::Rect{0, 40, 1080, 2360}));
  // This area starts at y 3000, below a screen 2400 high, so nothing of it is left after clipping
  // and it is refused.
  EXPECT_FALSE(screen.setSafeArea({0, 3000, 100, 100}));
  EXPECT_EQ(screen.safeArea(), (math::Rect{0, 40, 1080, 2360})) << "the last good one stays";
  // The two warnings are the zero width and the area off the screen. The area that was merely
  // clipped logs none.
  EXPECT_EQ(logs.count(LogLevel::Warning), 2u);
}

TEST(LogTest, ListenersFileAndExceptionText) {
  enginetest::TempDir dir;
  LogCapture logs;
  const auto file = dir.path() / "logs" / "engine.log";
  // The logs folder does not exist yet; setFile has to create it for this to succeed.
  ASSERT_TRUE(engine::Log::setFile(file));
  engine::logWarning("disk at {}%", 93);
  engine::logDebug("not in the file at the default level");
  engine::Log::setFile({});
  ASSERT_EQ(logs.entries.size(), 2u) << "listeners hear every level";
  EXPECT_EQ(logs.entries[0].message, "disk at 93%");

  std::ifstream in(file);
  std::string all((std::istreambuf_iterator<char>(in)), {});
  EXPECT_THAT(all, ::testing::HasSubstr("[Warning] disk at 93%"));
  EXPECT_THAT(all, ::testing::Not(::testing::HasSubstr("not in the file")));

  EXPECT_EQ(engine::describeException(std::make_exception_ptr(std::invalid_argument("bad"))),
            "std::invalid_argument: bad");
  // An int has no type name or what() text to read through std::exception, so a fixed text stands
  // in.
  EXPECT_EQ(engine::describeException(std::make_exception_ptr(7)), "unknown exception");
}

}  // namespace
