#include "platform/engine/io_log.h"

#include <gtest/gtest.h>

#include <string>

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
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogSafe, AMegabyteBecomesOneBoundedLine) {
  const std::string logged = engine::logSafe(std::string(1 << 20, '\n'));
  EXPECT_LE(logged.size(), 4 * engine::kLogSafeMaxBytes + 32);
  EXPECT_EQ(logged.find('\n'), std::string::npos);
  EXPECT_NE(logged.find("(1048576 bytes)"), std::string::npos);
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
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
