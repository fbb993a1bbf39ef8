// The stored settings read back at start (settings.sqlite3 in the data directory): either the
// bytes as the database file itself, or rows that another program could have written into a
// sound database (any key, type tag and SQLite value). The store opens it as a run does and
// every row is read with each getter; the texts go to the readers of stored records (tick
// counts, skin id sets, the running level's record).
#include "frame/core/date_time.h"
#include "frame/session/session_systems.h"
#include "fuzz/fuzz_support.h"
#include "game/levels/level_user_data_systems.h"
#include "meta/skins/skin_user_data_systems.h"
#include "platform/engine/settings_store.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Rows, one a line: KEY TAB TAG TAB VALUE, the value's first character naming its SQLite type
// (i whole number, f decimal, t text, b binary, anything else NULL).
void WriteRows(const std::filesystem::path& file, std::string_view rows, std::vector<std::string>& keys) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    return;
  }
  sqlite3_exec(db, "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO settings(key, kind, value) VALUES(?1, ?2, ?3)", -1, &insert, nullptr);
  while (!rows.empty() && insert) {
    const std::size_t end = rows.find('\n');
    std::string_view line = rows.substr(0, end);
    rows = end == std::string_view::npos ? std::string_view() : rows.substr(end + 1);
    const std::size_t tab1 = line.find('\t');
    const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string_view::npos) continue;
    const std::string key(line.substr(0, tab1));
    const std::string tag(line.substr(tab1 + 1, tab2 - tab1 - 1));
    const std::string_view value = line.substr(tab2 + 1);
    sqlite3_reset(insert);
    sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 2, std::strtoll(tag.c_str(), nullptr, 10));
    const std::string rest(value.empty() ? std::string_view() : value.substr(1));
    switch (value.empty() ? 'n' : value.front()) {
      case 'i':
        sqlite3_bind_int64(insert, 3, std::strtoll(rest.c_str(), nullptr, 10));
        break;
      case 'f':
        sqlite3_bind_double(insert, 3, std::strtod(rest.c_str(), nullptr));
        break;
      case 't':
        sqlite3_bind_text(insert, 3, rest.data(), static_cast<int>(rest.size()), SQLITE_TRANSIENT);
        break;
      case 'b':
        sqlite3_bind_blob(insert, 3, rest.data(), static_cast<int>(rest.size()), SQLITE_TRANSIENT);
        break;
      default:
        sqlite3_bind_null(insert, 3);
        break;
    }
    if (sqlite3_step(insert) == SQLITE_DONE) keys.push_back(key);
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);
}

void ReadStoredText(const engine::SettingsStore& store, const std::string& key) {
  const std::string text = store.getString(key);
  (void)StoredTicks::Read(store, key, "Fuzz");
  if (const auto ticks = StoredTicks::Parse(text)) (void)DateTimeTicks::FromTicks(*ticks);
  (void)DateTimeTicks::FromTicks(SkinTimeUnlockUserDataSystem::ParseTicks(text));
  (void)SkinIdSet::Read(text);
  (void)LevelUserData::ReadMetaData(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietLog();
  if (size == 0) return 0;
  const std::filesystem::path folder = fuzz::Folder() / "data";
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path file = folder / "settings.sqlite3";
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The keys a start reads, whichever rows are there.
  std::vector<std::string> keys = {"Twinspot.CompletedLevels",       "Twinspot.HighestLevel",
                                   "Twinspot.Level.Normal.MetaData", "Velmar.App.Install",
                                   "Velmar.Gdpr.Consent.Analytics",  "Twinspot.Skin.Progress"};
  if (data[0] & 1)
    WriteRows(file, rest, keys);
  else
    fuzz::Write(file, rest);
  engine::SqliteSettingsStore store(file, [](engine::IoLogLevel, std::string_view) {});
  for (const std::string& key : keys) {
    (void)store.hasKey(key);
    (void)store.getInt(key, -1);
    (void)store.getFloat(key, -1.f);
    ReadStoredText(store, key);
  }
  // A write after such a read, as the first setting of a run.
  store.setInt("Velmar.Session.Count", 1);
  return 0;
}
