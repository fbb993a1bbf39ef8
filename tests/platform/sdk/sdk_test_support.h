#pragma once
// A set of sandboxes for one test: a fresh data directory, a script given in code, a
// hand-driven UTC clock and a frame pump.
#include "platform/sdk/sandboxes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace sdktest {

inline std::filesystem::path FreshDirectory(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "sdk";
  for (char& c : test) {
    if (c == '/') c = '_';
  }
  auto dir = std::filesystem::temp_directory_path() / "twinspot-sdk-tests" / (test + "-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

class SandboxFixture : public ::testing::Test {
 protected:
  std::filesystem::path dataDir = FreshDirectory("data");
  std::chrono::system_clock::time_point now = std::chrono::sys_days{std::chrono::year{2025} / 1 / 1};

  // Builds the sandboxes with a script (a JSON text) and optional remote-config file.
  sdk::Sandboxes& Make(const std::string& script = "{}", bool windowed = false,
                       std::filesystem::path remoteConfig = {}) {
    std::string error;
    sdk::SandboxOptions options;
    options.dataDirectory = dataDir;
    options.remoteConfigFile = std::move(remoteConfig);
    options.script = sdk::Script::Parse(script, &error);
    EXPECT_EQ(error, "") << script;
    options.windowed = windowed;
    options.utcNow = [this] { return now; };
    options.deviceCountry = "US";
    sandboxes.reset();
    sandboxes = std::make_unique<sdk::Sandboxes>(std::move(options));
    return *sandboxes;
  }

  // One frame of 1/60 s.
  void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) sandboxes->BeginFrame(1.0 / 60.0);
  }

  std::unique_ptr<sdk::Sandboxes> sandboxes;
};

}  // namespace sdktest
