#include "platform/engine/io_log.h"

#include "platform/engine/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SafeCase {
  const char* name;
  std::string text;
  std::size_t maxBytes;
  std::string logged;
};

class LogSafe : public ::testing::TestWithParam<SafeCase> {};

TEST_P(LogSafe, EscapesControlsAndCaps) {
  EXPECT_EQ(engine::logSafe(GetParam().text, GetParam().maxBytes), GetParam().logged);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LogSafe,
    ::testing::Values(
        SafeCase{"Plain", "/home/player/.local/share/twinspot", 512, "/home/player/.local/share/twinspot"},
        SafeCase{"LineBreakCannotForgeALine", "dir\n[Error] forged", 512, "dir\\x0a[Error] forged"},
        SafeCase{"CarriageReturnAndNul", std::string("a\r\0b", 4), 512, "a\\x0d\\x00b"},
        SafeCase{"TerminalEscape", "\x1b[2J\x1b]0;title\x07", 512, "\\x1b[2J\\x1b]0;title\\x07"},
        SafeCase{"Delete", "a\x7f", 512, "a\\x7f"}, SafeCase{"Utf8Stays", "Grüße, 世界", 512, "Grüße, 世界"},
        SafeCase{"C1ControlIsEscaped",
                 "a\xc2\x9b"
                 "31m",
                 512, "a\\xc2\\x9b31m"},
        SafeCase{"InvalidUtf8IsEscaped", "a\xff\xc3", 512, "a\\xff\\xc3"},
        SafeCase{"OverlongUtf8IsEscaped", "\xc0\xaf", 512, "\\xc0\\xaf"},
        SafeCase{"BackslashIsDoubled", "a\\x0a", 512, "a\\\\x0a"},
        SafeCase{"CutAtTheCap", "abcdef", 4, "abcd...(6 bytes)"},
        SafeCase{"CutBeforeAWholeCharacter", "aaé", 3, "aa...(4 bytes)"}, SafeCase{"ExactlyTheCap", "aé", 3, "aé"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(LogSafe, AMegabyteBecomesOneBoundedLine) {
  const std::string logged = engine::logSafe(std::string(1 << 20, '\n'));
  EXPECT_LE(logged.size(), 4 * engine::kLogSafeMaxBytes + 32);
  EXPECT_EQ(logged.find('\n'), std::string::npos);
  EXPECT_NE(logged.find("(1048576 bytes)"), std::string::npos);
}

TEST(LogSafeLine, EveryMessageIsOneLineAndKeepsWhatLogSafeWrote) {
  const std::string piece = engine::logSafe("a\\b\nc");
  EXPECT_EQ(engine::logSafeLine("id=" + piece), "id=a\\\\b\\x0ac") << "no second escaping";
  EXPECT_EQ(engine::logSafeLine("abc\n2026-12-19T00:00:00.000Z [Error] Forged\x1b[2J"),
            "abc\\x0a2026-12-19T00:00:00.000Z [Error] Forged\\x1b[2J");
  EXPECT_EQ(engine::logSafeLine("Grüße\r\xff"), "Grüße\\x0d\\xff");
  EXPECT_TRUE(engine::isLogSafeLine("plain [Info] text"));
  EXPECT_FALSE(engine::isLogSafeLine("tab\there"));
  const std::string huge = engine::logSafeLine(std::string(1 << 20, 'x'));
  EXPECT_LT(huge.size(), engine::kLogLineMaxBytes + 32);
  EXPECT_NE(huge.find("(1048576 bytes)"), std::string::npos);
}

TEST(LogSafeLine, TheEngineLogWritesEveryMessageEscaped) {
  std::vector<std::string> seen;
  const auto id = engine::Log::addListener([&](engine::LogLevel, std::string_view m) { seen.emplace_back(m); });
  engine::Log::setStderr(false);
  engine::logError("Cannot read {}", "/tmp/a\nb\x1b]0;x\x07");
  engine::Log::setStderr(true);
  engine::Log::removeListener(id);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "Cannot read /tmp/a\\x0ab\\x1b]0;x\\x07");
}

struct UrlCase {
  const char* name;
  std::string url;
  std::string logged;
};

class LogSafeUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(LogSafeUrl, KeepsNoCredentialsQueryOrFragment) {
  EXPECT_EQ(engine::logSafeUrl(GetParam().url), GetParam().logged);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, LogSafeUrl,
    ::testing::Values(UrlCase{"Plain", "https://region.example/b.txt", "https://region.example/b.txt"},
                      UrlCase{"QueryAndFragment", "https://h.example:8443/gdpr/delete?token=t0ken#frag",
                              "https://h.example:8443/gdpr/delete"},
                      UrlCase{"UserInfo", "http://user:pw@h.example/x", "http://h.example/x"},
                      UrlCase{"AtInPassword", "http://user:p@w@h.example/x", "http://h.example/x"},
                      UrlCase{"SlashInPassword", "http://user:Sw0rd/fish@h.example/x", "http://(address withheld)"},
                      UrlCase{"QuestionMarkInPassword", "http://user:Sw0rd?fish@h.example/x",
                              "http://(address withheld)"},
                      UrlCase{"HashInPassword", "http://user:Sw0rd#fish@h.example/x", "http://(address withheld)"},
                      UrlCase{"AtInQueryMayHideAPassword", "http://h.example/x?mail=a@b.example&token=t",
                              "http://(address withheld)"},
                      UrlCase{"NoScheme", "user:pw@h.example/x?q", "h.example/x"},
                      UrlCase{"ControlCharacters", "http://h.example/a\nb\x1b[2J", "http://h.example/a\\x0ab\\x1b[2J"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
