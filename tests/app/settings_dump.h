#pragma once
// The settings a run stored, read back from its SQLite file for comparison, and rows written
// past the store, as another program would damage them.
#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace apptest {

// Every stored setting as "key|kind|value" lines, in key order.
inline std::string DumpSettings(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "cannot open " + file.string();
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT key, kind, quote(value) FROM settings ORDER BY key", -1, &st, nullptr) ==
      SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW)
      for (int c = 0; c < 3; ++c)
        out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c))) + (c < 2 ? "|" : "\n");
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// Runs SQL on the settings file directly; the error message, empty when it ran.
inline std::string ExecSettingsSql(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string error;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    error = "cannot open " + file.string();
  } else {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) error = message ? message : "failed";
    sqlite3_free(message);
  }
  sqlite3_close(db);
  return error;
}

}  // namespace apptest
