#pragma once
// Helpers shared by the web client's tests: a recording log sink, request building and a
// bounded wait for a request's end.
#include "platform/engine/web.h"
#include "support/loopback_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace webtest {

using namespace std::chrono_literals;
using engine::HttpMethod;
using engine::IoLogLevel;
using engine::WebClient;
using engine::WebRequest;
using engine::WebResult;
using test_support::ScriptedResponse;

struct RecordingLog {
  std::vector<std::string> messages;
  engine::IoLogSink sink() {
    return [this](IoLogLevel, std::string_view message) { messages.emplace_back(message); };
  }
  std::string all() const {
    std::string text;
    for (const auto& m : messages) text += m + "\n";
    return text;
  }
};

inline WebRequest request(HttpMethod method, std::string url) {
  WebRequest r;
  r.method = method;
  r.url = std::move(url);
  return r;
}

inline ScriptedResponse stalling() {
  ScriptedResponse script;
  script.stall = true;
  return script;
}

// Polls until the request completes. The bound only keeps a broken client from hanging the run.
inline WebResult runToEnd(WebClient& client, WebRequest r) {
  std::optional<WebResult> result;
  int completions = 0;
  client.send(std::move(r), [&](WebResult done) {
    ++completions;
    result = std::move(done);
  });
  const auto giveUp = std::chrono::steady_clock::now() + 20s;
  while (!result && std::chrono::steady_clock::now() < giveUp) client.poll(50ms);
  if (!result) {
    ADD_FAILURE() << "the request never completed";
    return {};
  }
  client.poll();
  EXPECT_EQ(completions, 1);
  return *result;
}

}  // namespace webtest
