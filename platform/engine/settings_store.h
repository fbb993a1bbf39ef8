#pragma once
// The key-value settings store: integers, floats and texts under text keys.
//
// Every key holds one typed value. Reading a key with the getter of another type gives the
// caller's default, as does reading a missing key; setting a key replaces its value and type.
// Stores are used from the main thread only.
#include "platform/engine/io_log.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  virtual int getInt(std::string_view key, int defaultValue = 0) const = 0;
  virtual float getFloat(std::string_view key, float defaultValue = 0.f) const = 0;
  virtual std::string getString(std::string_view key, std::string_view defaultValue = {}) const = 0;

  virtual void setInt(std::string_view key, int value) = 0;
  virtual void setFloat(std::string_view key, float value) = 0;
  virtual void setString(std::string_view key, std::string_view value) = 0;

  virtual bool hasKey(std::string_view key) const = 0;
  virtual void deleteKey(std::string_view key) = 0;
  virtual void deleteAll() = 0;

  // Writes are durable as they happen (see SqliteSettingsStore); save() is the point where a
  // store may tidy its files. Calling it is never needed to keep a value.
  virtual void save() = 0;

  // Marks a key rewritten so often (a counter stored every second) that waiting for the disk
  // at each write would stall frames: its writes are still whole and kept through a crash or
  // a kill of the app, but reach the disk with the next other write or save(). A store that
  // keeps nothing on disk ignores it.
  virtual void deferSyncOf(std::string_view) {}
};

// Values held in memory only, for tests and for runs that must leave nothing behind.
class MemorySettingsStore final : public SettingsStore {
 public:
  int getInt(std::string_view key, int defaultValue = 0) const override;
  float getFloat(std::string_view key, float defaultValue = 0.f) const override;
  std::string getString(std::string_view key, std::string_view defaultValue = {}) const override;
  void setInt(std::string_view key, int value) override;
  void setFloat(std::string_view key, float value) override;
  void setString(std::string_view key, std::string_view value) override;
  bool hasKey(std::string_view key) const override;
  void deleteKey(std::string_view key) override;
  void deleteAll() override;
  void save() override {}

 private:
  using Value = std::variant<int, float, std::string>;
  std::map<std::string, Value, std::less<>> values_;
};

// Values in one SQLite file, over one connection in write-ahead-log mode with
// synchronous=FULL. Each set or delete is its own committed transaction, synced before the
// call returns: a crash or a kill at any moment leaves every key with its old or its new
// value. save() folds the log back into the main file.
//
// A file that is not a database or fails SQLite's check at opening is renamed to
// "<file>.corrupt-<UTC time>" (with its log files) and reported as an error; a fresh database
// takes its place. A file that cannot be opened for another reason (permissions, a full
// disk, a lock held elsewhere) is left alone: the store then keeps its values in memory for
// this run and says so in the log. Failed reads and writes are logged; a failed read gives
// the default. A row written by something else that does not fit its own type tag (a text
// tagged as a whole number, an unknown tag) is reported once per key and read as the
// default; a whole number beyond an int's range is read as the nearest int, and reported.
class SqliteSettingsStore final : public SettingsStore {
 public:
  explicit SqliteSettingsStore(std::filesystem::path file, IoLogSink log = stderrIoLogSink());
  ~SqliteSettingsStore() override;
  SqliteSettingsStore(const SqliteSettingsStore&) = delete;
  SqliteSettingsStore& operator=(const SqliteSettingsStore&) = delete;

  int getInt(std::string_view key, int defaultValue = 0) const override;
  float getFloat(std::string_view key, float defaultValue = 0.f) const override;
  std::string getString(std::string_view key, std::string_view defaultValue = {}) const override;
  void setInt(std::string_view key, int value) override;
  void setFloat(std::string_view key, float value) override;
  void setString(std::string_view key, std::string_view value) override;
  bool hasKey(std::string_view key) const override;
  void deleteKey(std::string_view key) override;
  void deleteAll() override;
  void save() override;
  void deferSyncOf(std::string_view key) override;

  // Until the matching endDeferredSync(), each write is still its own committed transaction,
  // kept through a crash or a kill of the app, but is not synced to the disk by itself;
  // endDeferredSync() syncs them all at once and folds the log back, as save() does. A power
  // loss before then may lose them (the file stays whole). For bursts of writes such as the
  // tear-down's, where a sync per write takes a second or more on a busy disk. Calls nest;
  // the outermost end syncs.
  void beginDeferredSync();
  void endDeferredSync();

  const std::filesystem::path& file() const;
  // Where an unreadable database was moved at opening; empty when none was.
  const std::filesystem::path& movedAsideTo() const;
  // False when the file could not be used and values live in memory for this run.
  bool persistent() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The user's data directory for the app: $XDG_DATA_HOME/<appName>, else
// $HOME/.local/share/<appName>, else ./<appName>-data.
std::filesystem::path userDataDirectory(std::string_view appName);

// "settings.sqlite3" in userDataDirectory(appName).
std::filesystem::path defaultSettingsFile(std::string_view appName);

}  // namespace engine
