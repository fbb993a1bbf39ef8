#pragma once
// Test helpers: a recording behaviour, a log capture, a temporary folder and a fixture
// that records lifecycle callbacks.
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace enginetest {

// Ordered record of what happened, as "tag:event" lines.
struct Journal {
  std::vector<std::string> lines;
  void add(const std::string& line) { lines.push_back(line); }
  void clear() { lines.clear(); }
};

// A behaviour that writes every lifecycle callback to a journal; each callback can also run
// an action (to throw, destroy, add components...).
class Recorder : public engine::Behaviour {
 public:
  Recorder(std::shared_ptr<Journal> journal, std::string tag) : journal_(std::move(journal)), tag_(std::move(tag)) {}

  std::function<void(Recorder&)> onAwakeDo, onEnableDo, onStartDo, onUpdateDo, onDisableDo, onDestroyDo;
  int updates = 0;
  const std::string& tag() const { return tag_; }

 protected:
  void awake() override { note("awake", onAwakeDo); }
  void onEnable() override { note("onEnable", onEnableDo); }
  void start() override { note("start", onStartDo); }
  void update() override {
    ++updates;
    note("update", onUpdateDo);
  }
  void lateUpdate() override { note("lateUpdate", nullptr); }
  void onDisable() override { note("onDisable", onDisableDo); }
  void onDestroy() override { note("onDestroy", onDestroyDo); }
  void onApplicationPause(bool paused) override { note(paused ? "pause" : "resume", nullptr); }
  void onApplicationQuit() override { note("quit", nullptr); }

 private:
  void note(const char* what, const std::function<void(Recorder&)>& action) {
    journal_->add(tag_ + ":" + what);
    if (action) action(*this);
  }
  std::shared_ptr<Journal> journal_;
  std::string tag_;
};

// Captures engine log lines while alive and keeps them off stderr.
class LogCapture {
 public:
  LogCapture() {
    engine::Log::setStderr(false);
    id_ = engine::Log::addListener([this](engine::LogLevel level, std::string_view msg) {
      entries.push_back({level, std::string(msg)});
    });
  }
  ~LogCapture() {
    engine::Log::removeListener(id_);
    engine::Log::setStderr(true);
  }
  struct Entry {
    engine::LogLevel level;
    std::string message;
  };
  std::vector<Entry> entries;

  // Lines at `level` that contain every one of `parts`.
  std::size_t count(engine::LogLevel level, std::initializer_list<std::string_view> parts) const {
    std::size_t n = 0;
    for (const auto& e : entries) {
      if (e.level != level) continue;
      bool all = true;
      for (auto p : parts) all = all && e.message.find(p) != std::string::npos;
      if (all) ++n;
    }
    return n;
  }
  std::size_t count(engine::LogLevel level) const {
    std::size_t n = 0;
    for (const auto& e : entries) n += e.level == level;
    return n;
  }

 private:
  engine::Log::ListenerId id_ = 0;
};

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "engine-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  void write(const std::filesystem::path& relative, const std::string& content) const {
    const auto full = path_ / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << content;
  }

 private:
  std::filesystem::path path_;
};

// An engine on a manual clock, for frame-driven tests.
struct ManualEngine {
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  engine::Engine engine{engine::EngineOptions{clock, "assets"}};

  // Advances the clock by `seconds`, then runs one frame.
  void frame(double seconds = 1.0 / 60.0) {
    clock->advance(seconds);
    engine.frame();
  }
};

// An engine on a manual clock, a journal for Recorders and a log capture.
class JournalFixture : public ::testing::Test {
 protected:
  ManualEngine m;
  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  LogCapture logs;

  // The lines written since the last call; the journal starts over.
  std::vector<std::string> take() {
    auto out = journal->lines;
    journal->clear();
    return out;
  }
};

}  // namespace enginetest
