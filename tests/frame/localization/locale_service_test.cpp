// Region lookup against the loopback server, its fallbacks, and the privacy questions.
#include "frame/localization/locale_service.h"

#include "support/loopback_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using test_support::LoopbackServer;
using test_support::RefusingPort;
using test_support::ScriptedResponse;

// The address ends at the server's root. The tests route and expect "/b.txt", so the service adds
// that path itself.
std::string BaseUrl(const LoopbackServer& server) { return server.url(""); }

// Each test builds its services over one web client, one store and one counted device reader. What
// a lookup stores stays in the store for the next service of the same test.
class LocaleLookupTest : public ::testing::Test {
 protected:
  // The body is the same in every answer, so only the status and the headers can decide a result.
  ScriptedResponse Answer(int status, std::vector<std::pair<std::string, std::string>> headers) {
    ScriptedResponse r;
    r.status = status;
    r.headers = std::move(headers);
    r.body = "ignored";
    return r;
  }

  LocaleService Lookup(const std::string& baseUrl, std::chrono::milliseconds timeout = 3000ms) {
    RegionLookupSettings settings;
    settings.baseUrl = baseUrl;
    settings.timeout = timeout;
    // The callback reads deviceCountry when it is called, so a test may change the field before it
    // builds a service. It captures the fixture, which the service must not outlive.
    return LocaleService(settings, web, store, [this] {
      ++deviceReads;
      return deviceCountry;
    });
  }

  LoopbackServer server;
  engine::WebClient web{engine::WebClientSettings{}, [](engine::IoLogLevel, std::string_view) {}};
  engine::MemorySettingsStore store;
  // The device says JP, the server DE and the store FR, so the returned code alone shows which
  // source served it.
  std::string deviceCountry = "JP";
  int deviceReads = 0;
};

TEST_F(LocaleLookupTest, TakesTheHeaderAndStoresIt) {
  server.route("GET", "/b.txt", Answer(200, {{"X-Client-Region", "DE"}}));
  const LocaleService service = Lookup(BaseUrl(server));
  EXPECT_EQ(service.CountryCode(), "DE");
  EXPECT_EQ(store.getString(LocaleService::Key), "DE");
  EXPECT_EQ(deviceReads, 0);
  // An assertion that ends the test, because the next two lines index the first request.
  ASSERT_EQ(server.requestCount(), 1u);
  EXPECT_EQ(server.requests()[0].method, "GET");
  EXPECT_EQ(server.requests()[0].path, "/b.txt");
}

TEST_F(LocaleLookupTest, KeepsTheValueAsGiven) {
  // The header name is in lower case here and in mixed case in the test above. Both are found, so
  // names match without regard to case, while the value keeps its own.
  server.route("GET", "/b.txt", Answer(200, {{"x-client-region", "de"}}));
  const LocaleService service = Lookup(BaseUrl(server));
  EXPECT_EQ(service.CountryCode(), "de");  // neither upper-cased nor matched to a list
  EXPECT_FALSE(LocaleService::NeedsGdprConsent(service.CountryCode()));
}

TEST_F(LocaleLookupTest, WithoutAHostNothingIsAskedAndTheStoreThenTheDeviceServe) {
  // A code taken from the device is returned but not stored, so it cannot later pass for a region
  // that a lookup found.
  EXPECT_EQ(Lookup("").CountryCode(), "JP");
  EXPECT_EQ(deviceReads, 1);
  EXPECT_FALSE(store.hasKey(LocaleService::Key));
  store.setString(LocaleService::Key, "FR");
  EXPECT_EQ(Lookup("").CountryCode(), "FR");
  EXPECT_EQ(server.requestCount(), 0u);
}

// Every way the lookup can fail falls back to the stored region when there is one, else to
// the device; a failed lookup never overwrites what is stored.
struct FailureCase {
  const char* name;
  int status;
  std::vector<std::pair<std::string, std::string>> headers;
  bool stall = false;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
// messages, where it would otherwise dump the struct's bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class LocaleLookupFailureTest : public LocaleLookupTest, public ::testing::WithParamInterface<FailureCase> {};

// Each case runs twice, first with an empty store, where the device serves, then with FR stored,
// where the store serves and the device is not read.
TEST_P(LocaleLookupFailureTest, FallsBackToTheStoreThenTheDevice) {
  const FailureCase& c = GetParam();
  ScriptedResponse answer = Answer(c.status, c.headers);
  answer.stall = c.stall;
  server.route("GET", "/b.txt", answer);
  // A stalled answer costs the whole timeout, and the test asks twice, so 200 ms keeps that case
  // near 0.4 s instead of 6 s.
  const auto timeout = c.stall ? 200ms : 3000ms;

  {
    const LocaleService service = Lookup(BaseUrl(server), timeout);
    EXPECT_EQ(service.CountryCode(), "JP");
    EXPECT_EQ(deviceReads, 1);
    EXPECT_FALSE(store.hasKey(LocaleService::Key));
  }
  // The first stalled answer is let go, after its service has ended with the block, before the
  // second lookup asks the same route.
  server.releaseStalls();

  store.setString(LocaleService::Key, "FR");
  // Counting starts again, so the zero below shows that a stored region spares the device read.
  deviceReads = 0;
  const LocaleService service = Lookup(BaseUrl(server), timeout);
  EXPECT_EQ(service.CountryCode(), "FR");
  EXPECT_EQ(deviceReads, 0);
  EXPECT_EQ(store.getString(LocaleService::Key), "FR");
  server.releaseStalls();
}

// HttpError and TimeOut carry a valid DE, so only the status or the delay can reject them. The
// other cases answer 200 and fail on the header: "ABCDEFGHI" has nine letters, one more than the
// longest accepted code. The names become test name suffixes, so they must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Failures, LocaleLookupFailureTest,
                         ::testing::Values(FailureCase{"HeaderAbsent", 200, {}},
                                           FailureCase{"HttpError", 503, {{"x-client-region", "DE"}}},
                                           FailureCase{"HeaderEmpty", 200, {{"x-client-region", ""}}},
                                           FailureCase{"HeaderTooLong", 200, {{"x-client-region", "ABCDEFGHI"}}},
                                           FailureCase{"HeaderNotLetters", 200, {{"x-client-region", "D3"}}},
                                           FailureCase{"HeaderMarkup", 200, {{"x-client-region", "<script>"}}},
                                           FailureCase{"HeaderSpaces", 200, {{"x-client-region", "D E"}}},
                                           FailureCase{"TimeOut", 200, {{"x-client-region", "DE"}}, true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(LocaleLookupTest, RefusedConnectionUsesTheDevice) {
  RefusingPort refusing;
  const LocaleService service = Lookup(refusing.url(""));
  EXPECT_EQ(service.CountryCode(), "JP");
  EXPECT_FALSE(store.hasKey(LocaleService::Key));
}

TEST_F(LocaleLookupTest, AnUntrustedCertificateIsAFailedLookup) {
  LoopbackServer tlsServer(test_support::Transport::SelfSignedTls);
  // Status and header would both pass over a plain connection, which leaves the self-signed
  // certificate as the one cause of the fallback.
  tlsServer.route("GET", "/b.txt", Answer(200, {{"x-client-region", "DE"}}));
  const LocaleService service = Lookup(tlsServer.url(""));
  EXPECT_EQ(service.CountryCode(), "JP");  // the answer of an unverified peer is not taken
  EXPECT_FALSE(store.hasKey(LocaleService::Key));
}

TEST_F(LocaleLookupTest, NoSourceLeavesTheCodeEmpty) {
  RefusingPort refusing;
  deviceCountry = "";
  const LocaleService service = Lookup(refusing.url(""));
  EXPECT_EQ(service.CountryCode(), "");
  // An empty code matches no consent list, yet it counts as limited tracking: an unknown country
  // asks for no consent and still gets the restricted mode.
  EXPECT_FALSE(LocaleService::NeedsGdprConsent(service.CountryCode()));
  EXPECT_FALSE(LocaleService::NeedsCcpaConsent(service.CountryCode()));
  EXPECT_TRUE(LocaleService::IsLimitedAdjustTracking(service.CountryCode()));
}

TEST(LocaleServiceTest, PrivacyQuestions) {
  struct Case {
    const char* code;
    bool gdpr, ccpa, limited;
  };
  // Only the US row is not limited. "DEU" shows that the whole code is compared, not its first two
  // letters.
  const Case cases[] = {
      {"DE", true, false, true},  {"GB", true, false, true},  {"LI", true, false, true},
      {"US", false, true, false}, {"de", false, false, true},  // exact comparison, case included
      {"CH", false, false, true}, {"", false, false, true},   {"DEU", false, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LocaleService::NeedsGdprConsent(c.code), c.gdpr) << c.code;
    EXPECT_EQ(LocaleService::NeedsCcpaConsent(c.code), c.ccpa) << c.code;
    EXPECT_EQ(LocaleService::IsLimitedAdjustTracking(c.code), c.limited) << c.code;
  }
  // Pins the length of the list, so adding or dropping a country also means changing this number.
  EXPECT_EQ(LocaleService::GdprCountryCodes.size(), 31u);
}

TEST(LocaleServiceTest, PlausibleRegionCodes) {
  struct Case {
    const char* code;
    bool ok;
  };
  // The check is on shape alone: one to eight ASCII letters in either case. "X" and "ABCDEFGH" are
  // the two limits. "us" passes here although the consent questions, which compare exactly, would
  // not take it for "US".
  const Case cases[] = {
      {"DE", true},   {"us", true},      {"X", true},   {"ABCDEFGH", true}, {"", false},          {"ABCDEFGHI", false},
      {"D E", false}, {"DE\r\n", false}, {"1A", false}, {"<b>", false},     {"D\xC3\x9C", false},
  };
  for (const auto& c : cases) EXPECT_EQ(LocaleService::IsPlausibleRegionCode(c.code), c.ok) << c.code;
}

}  // namespace
