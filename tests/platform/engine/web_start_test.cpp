// The web client starts the network layer on its first request, not before. This program
// stands in front of libcurl's global start-up and counts the calls; it holds no other test,
// because the start-up happens once per process.
#include "platform/engine/web.h"
#include "support/loopback_server.h"
#include "web_test_util.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>

namespace {
std::atomic<int> gGlobalInits{0};
std::atomic<int> gMultiInits{0};

template <class Fn>
Fn next(const char* name) {
  return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" CURLcode curl_global_init(long flags) {
  ++gGlobalInits;
  static const auto real = next<CURLcode (*)(long)>("curl_global_init");
  return real ? real(flags) : CURLE_FAILED_INIT;
}

extern "C" CURLM* curl_multi_init() {
  ++gMultiInits;
  static const auto real = next<CURLM* (*)()>("curl_multi_init");
  return real ? real() : nullptr;
}

namespace {

using namespace webtest;

TEST(WebClientStart, TheNetworkLayerStartsWithTheFirstRequest) {
  auto quiet = [](IoLogLevel, std::string_view) {};
  {
    // A client that is made, polled and dropped without a request costs nothing.
    WebClient idle(engine::WebClientSettings{}, quiet);
    for (int frame = 0; frame < 3; ++frame) idle.poll();
    EXPECT_EQ(idle.pendingCount(), 0u);
  }
  EXPECT_EQ(gGlobalInits.load(), 0);
  EXPECT_EQ(gMultiInits.load(), 0);

  test_support::LoopbackServer server;
  server.route("GET", "/b.txt", {200, {{"x-client-region", "DE"}}, "", "text/plain"});
  WebClient client(engine::WebClientSettings{}, quiet);
  const WebResult first = runToEnd(client, request(HttpMethod::Get, server.url("/b.txt")));
  EXPECT_TRUE(first.ok()) << first.errorText;
  EXPECT_EQ(first.headers.value("x-client-region"), "DE");
  EXPECT_EQ(gGlobalInits.load(), 1);
  EXPECT_EQ(gMultiInits.load(), 1);

  // Later requests and clients reuse what was started; a blocking request needs no multi.
  EXPECT_TRUE(runToEnd(client, request(HttpMethod::Get, server.url("/b.txt"))).ok());
  WebClient other(engine::WebClientSettings{}, quiet);
  EXPECT_TRUE(other.sendBlocking(request(HttpMethod::Get, server.url("/b.txt"))).ok());
  EXPECT_EQ(gGlobalInits.load(), 1);
  EXPECT_EQ(gMultiInits.load(), 1);
}

}  // namespace
