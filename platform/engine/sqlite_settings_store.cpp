#include "platform/engine/settings_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace engine {
namespace {

// The type tag stored beside every value.
enum class Kind : int { Int = 1, Float = 2, String = 3 };

bool knownKind(Kind kind) { return kind == Kind::Int || kind == Kind::Float || kind == Kind::String; }

// What a value column holds, for the log.
const char* columnText(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "a whole number";
    case SQLITE_FLOAT:
      return "a decimal number";
    case SQLITE_TEXT:
      return "a text";
    case SQLITE_BLOB:
      return "binary data";
    default:
      return "no value";
  }
}

const char* kindText(Kind kind) {
  switch (kind) {
    case Kind::Int:
      return "a whole number";
    case Kind::Float:
      return "a decimal number";
    default:
      return "a text";
  }
}

constexpr const char* kDefaultUsed = "the default is used";

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind INTEGER NOT NULL,"
    " value"
    ") WITHOUT ROWID";

struct OpenFailure {
  bool unreadable = false;  // the file is not a usable database: move it aside
  std::string message;
  bool readOnly = false;  // the file can be read but not written
};

constexpr const char* kSideSuffixes[] = {"-wal", "-shm", "-journal"};

bool isUnreadableCode(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string utcStamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

// Binds text by its bytes; an empty view binds "" (a null pointer would bind NULL).
int bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
  return sqlite3_bind_text64(stmt, index, text.empty() ? "" : text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

std::filesystem::path withSuffix(const std::filesystem::path& file, std::string_view suffix) {
  std::filesystem::path result = file;
  result += std::string(suffix);
  return result;
}

bool isSymlink(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Readies the file for opening: refuses links (the store would write through them),
// creates a missing file readable by its owner only (SQLite gives its log files the same
// mode), and makes log files the owner can no longer write writable again, so a run that
// left them read-only does not break the store after the file is writable again. Returns
// why the file must not be opened, or nothing.
std::string prepareFile(const std::filesystem::path& file) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const auto path = withSuffix(file, suffix);
    if (isSymlink(path)) return "it or its log file " + path.filename().string() + " is a symbolic link";
    // A named pipe or a device would hold the open or the first read for ever.
    if (struct stat info{}; ::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
      return "it or its log file " + path.filename().string() + " is not a plain file";
  }
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    return {};
  }
  if (::access(file.c_str(), W_OK) != 0) return {};
  for (const char* suffix : kSideSuffixes) {
    const auto path = withSuffix(file, suffix);
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        ::access(path.c_str(), W_OK) != 0)
      ::chmod(path.c_str(), 0600);
  }
  return {};
}

}  // namespace

struct SqliteSettingsStore::Impl {
  std::filesystem::path file;
  std::filesystem::path movedAside;
  IoLogSink log;
  sqlite3* db = nullptr;
  bool persistent = false;
  int deferredSyncDepth = 0;
  std::set<std::string, std::less<>> deferredKeys;
  sqlite3_stmt* select = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* erase = nullptr;
  sqlite3_stmt* eraseAll = nullptr;

  void report(IoLogLevel level, const std::string& message) const {
    if (log) log(level, message);
  }

  // Keys whose stored row was found damaged, each reported once per store.
  mutable std::set<std::string, std::less<>> damaged;

  // A row whose value does not fit its own type tag (or whose tag is unknown) was written by
  // something other than this store: it is reported, and the reader's default (or nearest
  // value) stands in for it.
  void reportDamaged(std::string_view key, const std::string& what, const std::string& outcome) const {
    if (damaged.find(key) != damaged.end()) return;
    damaged.emplace(key);
    report(IoLogLevel::Error, "Stored setting \"" + logSafe(key) + "\" " + what + "; " + outcome);
  }

  std::string lastError() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

  OpenFailure failure(int rc) const { return {isUnreadableCode(rc), db ? lastError() : sqlite3_errstr(rc)}; }

  // Runs a statement that returns at most one text row (a pragma) and gives that text.
  std::optional<OpenFailure> singleText(const char* sql, std::string& text) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return failure(rc);
    rc = sqlite3_step(stmt);
    text.clear();
    if (rc == SQLITE_ROW) {
      const auto* chars = sqlite3_column_text(stmt, 0);
      if (chars) text = reinterpret_cast<const char*>(chars);
      rc = SQLITE_DONE;
    }
    std::optional<OpenFailure> result;
    if (rc != SQLITE_DONE) result = failure(rc);
    sqlite3_finalize(stmt);
    return result;
  }

  std::optional<OpenFailure> exec(const char* sql) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failure(rc);
    return std::nullopt;
  }

  std::optional<OpenFailure> prepare(const char* sql, sqlite3_stmt** stmt) {
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
    if (rc == SQLITE_OK) return std::nullopt;
    OpenFailure result = failure(rc);
    // A settings table of another shape cannot be read either.
    if ((rc & 0xff) == SQLITE_ERROR) result.unreadable = true;
    return result;
  }

  // Opens the file, or with inMemory a database in memory that starts as a copy of seed
  // (when given).
  std::optional<OpenFailure> open(const std::string& target, bool inMemory, sqlite3* seed = nullptr) {
    if (!inMemory) {
      if (std::string refused = prepareFile(target); !refused.empty()) return OpenFailure{false, "refused: " + refused};
    }
    int rc = sqlite3_open_v2(target.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                             nullptr);
    if (rc != SQLITE_OK) return failure(rc);
    sqlite3_busy_timeout(db, 2000);
    if (seed) {
      sqlite3_backup* copy = sqlite3_backup_init(db, "main", seed, "main");
      if (!copy) return failure(sqlite3_errcode(db));
      sqlite3_backup_step(copy, -1);
      rc = sqlite3_backup_finish(copy);
      if (rc != SQLITE_OK) return failure(rc);
    }

    std::string text;
    // Checked before anything writes to the file, so an unreadable file is moved aside as it was.
    if (auto f = singleText("PRAGMA quick_check", text)) return f;
    if (text != "ok") return OpenFailure{true, "integrity check failed: " + text};
    if (!inMemory) {
      // SQLite opens a file it cannot write read-only without a word; every write would fail.
      if (sqlite3_db_readonly(db, "main") == 1) return OpenFailure{false, "the file is read-only", true};
      if (auto f = singleText("PRAGMA journal_mode=WAL", text)) return f;
      if (text != "wal") return OpenFailure{false, "write-ahead logging is not available"};
      // A write lock proves the log files are writable too.
      if (auto f = exec("BEGIN IMMEDIATE")) {
        f->readOnly = (sqlite3_errcode(db) & 0xff) == SQLITE_READONLY;
        return f;
      }
      if (auto f = exec("ROLLBACK")) return f;
    }
    if (auto f = exec("PRAGMA synchronous=FULL")) return f;
    if (auto f = exec(kSchema)) return f;
    if (auto f = prepare("SELECT kind, value FROM settings WHERE key = ?1", &select)) return f;
    if (auto f = prepare("INSERT OR REPLACE INTO settings(key, kind, value) VALUES(?1, ?2, ?3)", &upsert)) return f;
    if (auto f = prepare("DELETE FROM settings WHERE key = ?1", &erase)) return f;
    if (auto f = prepare("DELETE FROM settings", &eraseAll)) return f;
    return std::nullopt;
  }

  void close() {
    for (sqlite3_stmt** stmt : {&select, &upsert, &erase, &eraseAll}) {
      sqlite3_finalize(*stmt);
      *stmt = nullptr;
    }
    sqlite3_close_v2(db);
    db = nullptr;
  }

  // Renames the file and its log files to a free "<file>.corrupt-<stamp>" name.
  std::error_code moveAside() {
    const std::string stamp = utcStamp();
    std::filesystem::path target = withSuffix(file, ".corrupt-" + stamp);
    std::error_code ec;
    for (int n = 1; std::filesystem::exists(target, ec); ++n)
      target = withSuffix(file, ".corrupt-" + stamp + "-" + std::to_string(n));
    std::filesystem::rename(file, target, ec);
    if (ec) return ec;
    for (const char* suffix : kSideSuffixes) {
      const auto from = withSuffix(file, suffix);
      std::error_code sideEc;
      if (std::filesystem::exists(from, sideEc)) std::filesystem::rename(from, withSuffix(target, suffix), sideEc);
      if (sideEc) {
        // A stale log must not meet the fresh database.
        std::filesystem::remove(from, sideEc);
      }
    }
    movedAside = target;
    return {};
  }

  void start() {
    std::error_code ec;
    if (file.has_parent_path() && !std::filesystem::exists(file.parent_path(), ec)) {
      if (std::filesystem::create_directories(file.parent_path(), ec))
        std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all, ec);
    }
    const std::string shown = logSafe(file.string());

    std::optional<OpenFailure> failed = open(file.string(), false);
    if (!failed) {
      persistent = true;
      return;
    }
    // A read-only file still holds the values of earlier runs: they seed the memory copy.
    sqlite3* readOnlySource = nullptr;
    if (failed->readOnly) {
      readOnlySource = db;
      db = nullptr;
    }
    close();
    if (failed->unreadable) {
      const std::string reason = logSafe(failed->message);
      if (std::error_code moveEc = moveAside()) {
        report(IoLogLevel::Error, "Settings file " + shown + " cannot be read (" + reason +
                                      ") and could not be moved aside (" + moveEc.message() +
                                      "); it is left untouched");
      } else {
        report(IoLogLevel::Error, "Settings file " + shown + " cannot be read (" + reason + "); moved it to " +
                                      logSafe(movedAside.string()) + " and started a fresh one");
        failed = open(file.string(), false);
        if (!failed) {
          persistent = true;
          return;
        }
        close();
      }
    }
    if (failed && !failed->unreadable)
      report(IoLogLevel::Error,
             "Settings file " + shown + " cannot be opened for writing (" + logSafe(failed->message) + ")");
    report(IoLogLevel::Error, readOnlySource ? "Settings are read from it, and changes kept in memory for this run only"
                                             : "Settings are kept in memory for this run only");
    std::optional<OpenFailure> memory = open(":memory:", true, readOnlySource);
    if (memory && readOnlySource) {
      report(IoLogLevel::Error, "The stored settings could not be copied (" + logSafe(memory->message) +
                                    "); this run starts without them");
      close();
      memory = open(":memory:", true);
    }
    if (memory) {
      report(IoLogLevel::Error, "In-memory settings failed too (" + logSafe(memory->message) + ")");
      close();
    }
    if (readOnlySource) sqlite3_close_v2(readOnlySource);
  }

  // Looks a key up; calls read with the row's kind and statement when the key exists.
  template <class Read>
  void lookup(std::string_view key, Read&& read) const {
    if (!select) return;
    bindText(select, 1, key);
    const int rc = sqlite3_step(select);
    if (rc == SQLITE_ROW)
      read(static_cast<Kind>(sqlite3_column_int(select, 0)), select);
    else if (rc != SQLITE_DONE)
      report(IoLogLevel::Error, "Could not read setting \"" + logSafe(key) + "\": " + lastError());
    sqlite3_reset(select);
    sqlite3_clear_bindings(select);
  }

  // A getter reads only rows of its own kind; a row of another kind gives the default, as a
  // key read with the wrong getter does. A damaged row is reported (once per key).
  template <class Read>
  void readRow(std::string_view key, Kind wanted, Read&& read) const {
    lookup(key, [&](Kind kind, sqlite3_stmt* row) {
      if (!knownKind(kind)) {
        reportDamaged(key, "has the unknown type tag " + std::to_string(static_cast<int>(kind)), kDefaultUsed);
        return;
      }
      if (kind != wanted) return;
      const int type = sqlite3_column_type(row, 1);
      if (!read(type, row))
        reportDamaged(key, std::string("holds ") + columnText(type) + " where " + kindText(kind) + " belongs",
                      kDefaultUsed);
    });
  }

  // Runs a prepared statement and readies it for the next use. The message ("Could not
  // <what> \"<key>\": ...", or without the key when it is null) is built only on failure, so
  // a steady write allocates nothing of its own.
  void run(sqlite3_stmt* stmt, std::string_view what, const std::string_view* key = nullptr) {
    if (!stmt) return;
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) {
      std::string message = "Could not " + std::string(what);
      if (key) message += " \"" + logSafe(*key) + "\"";
      report(IoLogLevel::Error, message + ": " + lastError());
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }

  // Whether commits wait for the disk: FULL syncs the log at every commit, NORMAL leaves it to
  // the next FULL commit or checkpoint (write-ahead-log mode keeps either whole).
  void syncEachCommit(bool on) {
    if (!db || !persistent) return;
    if (auto failed = exec(on ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL"))
      report(IoLogLevel::Error, std::string(on ? "Could not sync the settings' writes one by one again: "
                                               : "Could not defer the settings' syncs: ") +
                                    logSafe(failed->message));
  }

  template <class Bind>
  void store(std::string_view key, Kind kind, Bind&& bindValue) {
    if (!upsert) return;
    const bool deferOne = deferredSyncDepth == 0 && deferredKeys.find(key) != deferredKeys.end();
    if (deferOne) syncEachCommit(false);
    bindText(upsert, 1, key);
    sqlite3_bind_int(upsert, 2, static_cast<int>(kind));
    bindValue(upsert);
    run(upsert, "store setting", &key);
    if (deferOne) syncEachCommit(true);
  }
};

SqliteSettingsStore::SqliteSettingsStore(std::filesystem::path file, IoLogSink log) : impl_(std::make_unique<Impl>()) {
  impl_->file = std::move(file);
  impl_->log = std::move(log);
  impl_->start();
}

SqliteSettingsStore::~SqliteSettingsStore() { impl_->close(); }

int SqliteSettingsStore::getInt(std::string_view key, int defaultValue) const {
  int result = defaultValue;
  impl_->readRow(key, Kind::Int, [&](int type, sqlite3_stmt* row) {
    if (type != SQLITE_INTEGER) return false;
    const sqlite3_int64 value = sqlite3_column_int64(row, 1);
    constexpr sqlite3_int64 kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    // Beyond an int's range: the nearest int, as counters stop at the largest whole number.
    result = static_cast<int>(std::clamp(value, kMin, kMax));
    if (value < kMin || value > kMax)
      impl_->reportDamaged(key, "holds " + std::to_string(value) + ", beyond the range of a whole number",
                           "it is read as " + std::to_string(result));
    return true;
  });
  return result;
}

float SqliteSettingsStore::getFloat(std::string_view key, float defaultValue) const {
  float result = defaultValue;
  impl_->readRow(key, Kind::Float, [&](int type, sqlite3_stmt* row) {
    switch (type) {
      case SQLITE_FLOAT:
      case SQLITE_INTEGER:  // a whole number written by hand is still the number
        result = static_cast<float>(sqlite3_column_double(row, 1));
        return true;
      case SQLITE_NULL:
        result = std::numeric_limits<float>::quiet_NaN();
        return true;  // SQLite keeps NaN as NULL
      default:
        return false;
    }
  });
  return result;
}

std::string SqliteSettingsStore::getString(std::string_view key, std::string_view defaultValue) const {
  std::string result(defaultValue);
  impl_->readRow(key, Kind::String, [&](int type, sqlite3_stmt* row) {
    if (type != SQLITE_TEXT) return false;
    const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
    result.assign(chars ? chars : "", static_cast<std::size_t>(sqlite3_column_bytes(row, 1)));
    return true;
  });
  return result;
}

void SqliteSettingsStore::setInt(std::string_view key, int value) {
  impl_->store(key, Kind::Int, [&](sqlite3_stmt* s) { sqlite3_bind_int(s, 3, value); });
}

void SqliteSettingsStore::setFloat(std::string_view key, float value) {
  impl_->store(key, Kind::Float, [&](sqlite3_stmt* s) { sqlite3_bind_double(s, 3, static_cast<double>(value)); });
}

void SqliteSettingsStore::setString(std::string_view key, std::string_view value) {
  impl_->store(key, Kind::String, [&](sqlite3_stmt* s) { bindText(s, 3, value); });
}

bool SqliteSettingsStore::hasKey(std::string_view key) const {
  bool found = false;
  impl_->lookup(key, [&](Kind, sqlite3_stmt*) { found = true; });
  return found;
}

void SqliteSettingsStore::deleteKey(std::string_view key) {
  if (!impl_->erase) return;
  bindText(impl_->erase, 1, key);
  impl_->run(impl_->erase, "delete setting", &key);
}

void SqliteSettingsStore::deleteAll() { impl_->run(impl_->eraseAll, "delete all settings"); }

void SqliteSettingsStore::save() {
  if (!impl_->db || !impl_->persistent) return;
  const int rc = sqlite3_wal_checkpoint_v2(impl_->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  if (rc != SQLITE_OK && rc != SQLITE_BUSY)
    impl_->report(IoLogLevel::Error,
                  "Could not fold the settings log into " + logSafe(impl_->file.string()) + ": " + impl_->lastError());
}

void SqliteSettingsStore::deferSyncOf(std::string_view key) { impl_->deferredKeys.emplace(key); }

void SqliteSettingsStore::beginDeferredSync() {
  if (impl_->deferredSyncDepth++ == 0) impl_->syncEachCommit(false);
}

void SqliteSettingsStore::endDeferredSync() {
  if (impl_->deferredSyncDepth == 0 || --impl_->deferredSyncDepth > 0) return;
  save();  // the checkpoint syncs the log first
  impl_->syncEachCommit(true);
}

const std::filesystem::path& SqliteSettingsStore::file() const { return impl_->file; }

const std::filesystem::path& SqliteSettingsStore::movedAsideTo() const { return impl_->movedAside; }

bool SqliteSettingsStore::persistent() const { return impl_->persistent; }

std::filesystem::path userDataDirectory(std::string_view appName) {
  const std::string name(appName);
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::filesystem::path(xdg) / name;
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / name;
  return std::filesystem::current_path() / (name + "-data");
}

std::filesystem::path defaultSettingsFile(std::string_view appName) {
  return userDataDirectory(appName) / "settings.sqlite3";
}

}  // namespace engine
