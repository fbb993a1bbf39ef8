#include "platform/engine/settings_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <limits>
#include <optional>
#include <pwd.h>
#include <random>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace settings_store_test {
namespace {

namespace fs = std::filesystem;
using engine::IoLogLevel;
using engine::MemorySettingsStore;
using engine::SettingsStore;
using engine::SqliteSettingsStore;

// A fresh directory per test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    path_ = fs::path(::testing::TempDir()) / ("engine_io_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Table cases print as their name in test output.
template <class Case>
requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

struct LogRecord {
  IoLogLevel level;
  std::string message;
};

struct RecordingLog {
  std::vector<LogRecord> records;
  engine::IoLogSink sink() {
    return [this](IoLogLevel level, std::string_view message) { records.push_back({level, std::string(message)}); };
  }
  std::size_t errors() const {
    std::size_t n = 0;
    for (const auto& r : records) n += r.level == IoLogLevel::Error;
    return n;
  }
};

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// ---------------------------------------------------------------------------------------------
// One table of cases, run over the memory store, the SQLite store, and the SQLite store closed
// and reopened between writing and reading.

struct Op {
  enum Kind { SetInt, SetFloat, SetString, Delete, DeleteAll } kind;
  std::string key;
  int i = 0;
  float f = 0.f;
  std::string s;
};

Op setInt(std::string key, int v) { return {Op::SetInt, std::move(key), v, 0.f, {}}; }
Op setFloat(std::string key, float v) { return {Op::SetFloat, std::move(key), 0, v, {}}; }
Op setString(std::string key, std::string v) { return {Op::SetString, std::move(key), 0, 0.f, std::move(v)}; }
Op erase(std::string key) { return {Op::Delete, std::move(key), 0, 0.f, {}}; }
Op eraseAll() { return {Op::DeleteAll, {}, 0, 0.f, {}}; }

constexpr int kIntDefault = -7;
constexpr float kFloatDefault = -7.5f;
const std::string kStringDefault = "default";

// What each getter gives for a key (with the defaults above).
struct Expect {
  std::string key;
  bool has;
  int asInt = kIntDefault;
  float asFloat = kFloatDefault;
  std::string asString = kStringDefault;
};

struct StoreCase {
  std::string name;
  std::vector<Op> ops;
  std::vector<Expect> expect;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
const std::string kInjection = "x'); DELETE FROM settings; --";

const std::vector<StoreCase> kStoreCases = {
    {"MissingKeyReadsDefaults", {}, {{"Velmar.Audio.Muted", false}}},
    {"IntRoundTripOtherGettersGiveDefaults",
     {setInt("Velmar.Session.TotalSessions", 42)},
     {{"Velmar.Session.TotalSessions", true, 42}}},
    {"IntExtremes", {setInt("min", INT_MIN), setInt("max", INT_MAX)}, {{"min", true, INT_MIN}, {"max", true, INT_MAX}}},
    {"FloatKeepsEverySinglePrecisionBit",
     {setFloat("Velmar.Ads.Ltv", 0.1234567891f), setFloat("tiny", 1e-38f), setFloat("neg", -0.f)},
     {{"Velmar.Ads.Ltv", true, kIntDefault, 0.1234567891f},
      {"tiny", true, kIntDefault, 1e-38f},
      {"neg", true, kIntDefault, -0.f}}},
    {"FloatSpecials",
     {setFloat("inf", kInf), setFloat("nan", kNaN)},
     {{"inf", true, kIntDefault, kInf}, {"nan", true, kIntDefault, kNaN}}},
    {"StringsKeepTheirBytes",
     {setString("text", "Grüße, 世界"), setString("empty", ""), setString("nul", std::string("a\0b", 3)),
      setString("ids", "1,2,3")},
     {{"text", true, kIntDefault, kFloatDefault, "Grüße, 世界"},
      {"empty", true, kIntDefault, kFloatDefault, ""},
      {"nul", true, kIntDefault, kFloatDefault, std::string("a\0b", 3)},
      {"ids", true, kIntDefault, kFloatDefault, "1,2,3"}}},
    {"SetReplacesValueAndType",
     {setInt("k", 5), setString("k", "five"), setFloat("j", 1.f), setInt("j", 2)},
     {{"k", true, kIntDefault, kFloatDefault, "five"}, {"j", true, 2}}},
    {"KeysAreExactText",
     {setInt("Game.Currency", 1), setInt("game.currency", 2), setInt("", 3), setInt(" Game.Currency", 4)},
     {{"Game.Currency", true, 1}, {"game.currency", true, 2}, {"", true, 3}, {" Game.Currency", true, 4}}},
    {"DeleteRemovesOnlyThatKey",
     {setInt("a", 1), setString("b", "two"), erase("a"), erase("never-set")},
     {{"a", false}, {"b", true, kIntDefault, kFloatDefault, "two"}}},
    {"DeleteAllRemovesEverythingAndStoreStaysUsable",
     {setInt("a", 1), setFloat("b", 2.f), eraseAll(), setString("c", "after")},
     {{"a", false}, {"b", false}, {"c", true, kIntDefault, kFloatDefault, "after"}}},
    {"KeyAndValueAreDataNotSql",
     {setInt("keep", 9), setString(kInjection, kInjection)},
     {{"keep", true, 9}, {kInjection, true, kIntDefault, kFloatDefault, kInjection}}},
};

enum class Backend { Memory, Sqlite, SqliteReopened };

struct ContractParam {
  Backend backend;
  StoreCase storeCase;
};

void PrintTo(const ContractParam& p, std::ostream* os) { *os << p.storeCase.name; }

class SettingsStoreContract : public ::testing::TestWithParam<ContractParam> {};

void applyOps(SettingsStore& store, const std::vector<Op>& ops) {
  for (const Op& op : ops) {
    switch (op.kind) {
      case Op::SetInt:
        store.setInt(op.key, op.i);
        break;
      case Op::SetFloat:
        store.setFloat(op.key, op.f);
        break;
      case Op::SetString:
        store.setString(op.key, op.s);
        break;
      case Op::Delete:
        store.deleteKey(op.key);
        break;
      case Op::DeleteAll:
        store.deleteAll();
        break;
    }
  }
}

void check(const SettingsStore& store, const std::vector<Expect>& expect) {
  for (const Expect& e : expect) {
    SCOPED_TRACE("key \"" + e.key + "\"");
    EXPECT_EQ(store.hasKey(e.key), e.has);
    EXPECT_EQ(store.getInt(e.key, kIntDefault), e.asInt);
    const float f = store.getFloat(e.key, kFloatDefault);
    EXPECT_THAT(f, ::testing::NanSensitiveFloatEq(e.asFloat));
    EXPECT_EQ(std::signbit(f), std::signbit(e.asFloat));
    EXPECT_EQ(store.getString(e.key, kStringDefault), e.asString);
  }
}

TEST_P(SettingsStoreContract, Case) {
  const ContractParam& param = GetParam();
  TempDir dir;
  RecordingLog log;
  const fs::path file = dir.path() / "settings.sqlite3";
  switch (param.backend) {
    case Backend::Memory: {
      MemorySettingsStore store;
      applyOps(store, param.storeCase.ops);
      check(store, param.storeCase.expect);
      break;
    }
    case Backend::Sqlite: {
      SqliteSettingsStore store(file, log.sink());
      ASSERT_TRUE(store.persistent());
      applyOps(store, param.storeCase.ops);
      check(store, param.storeCase.expect);
      break;
    }
    case Backend::SqliteReopened: {
      {
        SqliteSettingsStore store(file, log.sink());
        applyOps(store, param.storeCase.ops);
      }
      SqliteSettingsStore reopened(file, log.sink());
      ASSERT_TRUE(reopened.persistent());
      check(reopened, param.storeCase.expect);
      break;
    }
  }
  EXPECT_EQ(log.errors(), 0u);
}

std::vector<ContractParam> contractParams() {
  std::vector<ContractParam> params;
  for (Backend backend : {Backend::Memory, Backend::Sqlite, Backend::SqliteReopened})
    for (const StoreCase& c : kStoreCases) params.push_back({backend, c});
  return params;
}

std::string contractName(const ::testing::TestParamInfo<ContractParam>& info) {
  const char* backend = info.param.backend == Backend::Memory   ? "Memory"
                        : info.param.backend == Backend::Sqlite ? "Sqlite"
                                                                : "SqliteReopened";
  return std::string(backend) + "_" + info.param.storeCase.name;
}

INSTANTIATE_TEST_SUITE_P(AllStores, SettingsStoreContract, ::testing::ValuesIn(contractParams()), contractName);

// ---------------------------------------------------------------------------------------------
// A writer killed with SIGKILL at a random moment leaves every key with a whole value: the one
// before the interrupted write or the one after it, and never less than what was acknowledged.

constexpr int kKeysPerType = 6;

std::string payload(int generation, int key) {
  // Several kilobytes, so a value spans database pages and a torn write would show.
  std::string text = "gen=" + std::to_string(generation) + ";key=" + std::to_string(key) + ";";
  std::mt19937 random(static_cast<unsigned>(generation * 1000 + key));
  while (text.size() < 6000) text.push_back(static_cast<char>('a' + random() % 26));
  return text;
}

// The generation a stored payload belongs to, or -1 when it is not an intact payload.
int payloadGeneration(const std::string& text, int key) {
  int generation = -1;
  if (std::sscanf(text.c_str(), "gen=%d;", &generation) != 1) return -1;
  return text == payload(generation, key) ? generation : -1;
}

void writeGeneration(SettingsStore& store, int generation) {
  for (int k = 0; k < kKeysPerType; ++k) {
    store.setString("s" + std::to_string(k), payload(generation, k));
    store.setInt("i" + std::to_string(k), generation);
    store.setFloat("f" + std::to_string(k), static_cast<float>(generation) + 0.5f);
  }
}

// How the writer's syncs go: one per write, deferred for a stretch whose end never comes, or
// deferred for every key by itself.
enum class Syncs { EachWrite, DeferredStretch, DeferredKeys };

[[noreturn]] void writeUntilKilled(const fs::path& file, int firstGeneration, int reportFd, Syncs syncs) {
  int errors = 0;
  SqliteSettingsStore store(file, [&](IoLogLevel, std::string_view) { ++errors; });
  // Writes whose syncs wait are still committed when the call returns.
  if (syncs == Syncs::DeferredStretch) store.beginDeferredSync();
  if (syncs == Syncs::DeferredKeys) {
    for (int k = 0; k < kKeysPerType; ++k)
      for (const char* prefix : {"s", "i", "f"}) store.deferSyncOf(prefix + std::to_string(k));
  }
  for (int generation = firstGeneration;; ++generation) {
    writeGeneration(store, generation);
    if (errors > 0) ::_exit(3);
    if (::write(reportFd, &generation, sizeof generation) != sizeof generation) ::_exit(4);
  }
}

class SqliteSettingsStoreKill : public ::testing::TestWithParam<Syncs> {};

TEST_P(SqliteSettingsStoreKill, EveryKeyKeepsTheOldOrTheNewValue) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.sqlite3";
  {
    SqliteSettingsStore seed(file);
    writeGeneration(seed, 0);
  }
  int acknowledged = 0;  // every key holds at least this generation
  std::mt19937 random(12345);
  constexpr int kRounds = 30;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const int first = acknowledged + 1;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      writeUntilKilled(file, first, pipeFds[1], GetParam());
    }
    ::close(pipeFds[1]);
    // Let the child finish a random number of generations (at least one), then kill it while
    // it is in the middle of the next one.
    const int wanted = 1 + static_cast<int>(random() % 2);
    int reported = 0;
    for (int n = 0; n < wanted; ++n)
      ASSERT_EQ(::read(pipeFds[0], &reported, sizeof reported), static_cast<ssize_t>(sizeof reported))
          << "the writer stopped on its own";
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child may have finished more generations between our last read and the kill; the
    // newest report it managed to write is what it had made durable.
    int later = 0;
    while (::read(pipeFds[0], &later, sizeof later) == static_cast<ssize_t>(sizeof later)) reported = later;
    ::close(pipeFds[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer failed, status " << status;
    acknowledged = reported;

    RecordingLog log;
    SqliteSettingsStore store(file, log.sink());
    ASSERT_TRUE(store.persistent());
    EXPECT_TRUE(store.movedAsideTo().empty());
    EXPECT_EQ(log.errors(), 0u);
    int newest = acknowledged;
    for (int k = 0; k < kKeysPerType; ++k) {
      const std::string id = std::to_string(k);
      const int s = payloadGeneration(store.getString("s" + id), k);
      const int i = store.getInt("i" + id, -1);
      const float f = store.getFloat("f" + id, -1.f);
      for (int generation : {s, i}) {
        EXPECT_GE(generation, acknowledged) << "key " << k;
        EXPECT_LE(generation, acknowledged + 1) << "key " << k;
        newest = std::max(newest, generation);
      }
      EXPECT_TRUE(f == static_cast<float>(acknowledged) + 0.5f || f == static_cast<float>(acknowledged + 1) + 0.5f)
          << "key f" << k << " holds " << f;
    }
    acknowledged = newest;
  }
}

std::string syncsName(const ::testing::TestParamInfo<Syncs>& info) {
  constexpr const char* kNames[] = {"EachWrite", "DeferredStretch", "DeferredKeys"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Writers, SqliteSettingsStoreKill,
                         ::testing::Values(Syncs::EachWrite, Syncs::DeferredStretch, Syncs::DeferredKeys), syncsName);

// The end of the outermost deferred stretch leaves the writes in the main file itself: a copy
// of it without its log holds them.
TEST(SqliteSettingsStoreDeferredSync, TheOutermostEndFoldsTheWritesIntoTheFile) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.sqlite3";
  const fs::path copy = dir.path() / "copy.sqlite3";
  RecordingLog log;
  SqliteSettingsStore store(file, log.sink());
  store.beginDeferredSync();
  store.beginDeferredSync();
  store.setInt("coins", 120);
  store.endDeferredSync();
  store.setString("name", "Ada");
  store.endDeferredSync();
  store.endDeferredSync();  // one end too many is ignored
  fs::copy_file(file, copy);
  {
    SqliteSettingsStore fromFileAlone(copy);
    EXPECT_EQ(fromFileAlone.getInt("coins"), 120);
    EXPECT_EQ(fromFileAlone.getString("name"), "Ada");
  }
  // Writes after the stretch are synced one by one again and still land.
  store.setInt("coins", 7);
  EXPECT_EQ(store.getInt("coins"), 7);
  EXPECT_EQ(log.errors(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Files that cannot be read are moved aside, reported, and replaced by a fresh database.

std::string notADatabase() {
  std::string text;
  while (text.size() < 8192) text += "These are not the settings you are looking for.\n";
  return text;
}

std::string damagedDatabase(const fs::path& scratch) {
  {
    SqliteSettingsStore store(scratch);
    for (int k = 0; k < 200; ++k) store.setString("key" + std::to_string(k), std::string(300, 'v'));
  }
  std::string bytes = readFile(scratch);
  // Page 1 stays intact (SQLite opens the file); the pages of the table's tree are overwritten.
  for (std::size_t at = 4096; at < bytes.size(); ++at) bytes[at] = static_cast<char>(0xA5 ^ (at & 0xff));
  return bytes;
}

struct CorruptCase {
  std::string name;
  std::function<std::string(const fs::path& scratch)> bytes;
};

class SqliteSettingsStoreCorrupt : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(SqliteSettingsStoreCorrupt, FileIsKeptAsideReportedAndReplaced) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.sqlite3";
  const std::string original = GetParam().bytes(dir.path() / "scratch.sqlite3");
  ASSERT_GT(original.size(), 4096u);
  writeFile(file, original);

  RecordingLog log;
  {
    SqliteSettingsStore store(file, log.sink());
    EXPECT_TRUE(store.persistent());
    const fs::path aside = store.movedAsideTo();
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(aside.parent_path(), file.parent_path());
    EXPECT_THAT(aside.filename().string(), ::testing::StartsWith("settings.sqlite3.corrupt-"));
    EXPECT_EQ(readFile(aside), original) << "the unreadable file must be kept as it was";
    ASSERT_EQ(log.errors(), 1u);
    EXPECT_THAT(log.records.front().message, ::testing::HasSubstr(file.string()));
    EXPECT_THAT(log.records.front().message, ::testing::HasSubstr(aside.string()));

    EXPECT_FALSE(store.hasKey("key0"));
    store.setInt("Velmar.Session.TotalSessions", 3);
  }
  // The fresh database is a good one: it opens without a new report and keeps its values.
  RecordingLog again;
  SqliteSettingsStore reopened(file, again.sink());
  EXPECT_TRUE(reopened.movedAsideTo().empty());
  EXPECT_EQ(again.errors(), 0u);
  EXPECT_EQ(reopened.getInt("Velmar.Session.TotalSessions"), 3);
}

INSTANTIATE_TEST_SUITE_P(Files, SqliteSettingsStoreCorrupt,
                         ::testing::Values(CorruptCase{"NotADatabase", [](const fs::path&) { return notADatabase(); }},
                                           CorruptCase{"DamagedPages", damagedDatabase}),
                         [](const auto& testInfo) { return testInfo.param.name; });

TEST(SqliteSettingsStore, SecondUnreadableFileGetsItsOwnAsideName) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.sqlite3";
  RecordingLog log;
  fs::path first;
  writeFile(file, notADatabase());
  {
    SqliteSettingsStore store(file, log.sink());
    first = store.movedAsideTo();
  }
  writeFile(file, notADatabase() + "second");
  SqliteSettingsStore store(file, log.sink());
  ASSERT_FALSE(store.movedAsideTo().empty());
  EXPECT_NE(store.movedAsideTo(), first);
  EXPECT_EQ(readFile(first), notADatabase());
  EXPECT_EQ(readFile(store.movedAsideTo()), notADatabase() + "second");
}

TEST(SqliteSettingsStore, FileThatCannotBeOpenedIsLeftAloneAndValuesLiveInMemory) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.sqlite3";
  fs::create_directories(file / "inside");  // a directory where the file should be
  RecordingLog log;
  SqliteSettingsStore store(file, log.sink());
  EXPECT_FALSE(store.persistent());
  EXPECT_TRUE(store.movedAsideTo().empty());
  EXPECT_GE(log.errors(), 1u);
  EXPECT_TRUE(fs::is_directory(file / "inside"));

  store.setString("Velmar.Locale.Region", "FR");
  EXPECT_EQ(store.getString("Velmar.Locale.Region"), "FR");
}

// Rows another program wrote past the store: each getter gives its default for a row that
// does not fit its own type tag (or the nearest int for a whole number beyond an int), says so
// once per key, and a row of another kind stays the silent default of the contract above.
TEST(SqliteSettingsStore, DamagedRowsAreReportedOnceAndReadAsTheDefault) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.sqlite3";
  { SqliteSettingsStore seed(file); }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "INSERT INTO settings VALUES('int.text', 1, 'x'), ('int.big', 1, 5000000000), "
                         "('int.blob', 1, x'01'), ('float.text', 2, 'x'), ('float.whole', 2, 3), "
                         "('string.number', 3, 12), ('string.null', 3, NULL), ('tag', 9, 1), ('ok', 1, 4)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  RecordingLog log;
  SqliteSettingsStore store(file, log.sink());
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(store.getInt("int.text", kIntDefault), kIntDefault);
    EXPECT_EQ(store.getInt("int.big", kIntDefault), INT_MAX);
    EXPECT_EQ(store.getInt("int.blob", kIntDefault), kIntDefault);
    EXPECT_EQ(store.getFloat("float.text", kFloatDefault), kFloatDefault);
    EXPECT_EQ(store.getFloat("float.whole", kFloatDefault), 3.f);
    EXPECT_EQ(store.getString("string.number", kStringDefault), kStringDefault);
    EXPECT_EQ(store.getString("string.null", kStringDefault), kStringDefault);
    EXPECT_EQ(store.getInt("tag", kIntDefault), kIntDefault);
    EXPECT_EQ(store.getString("int.text", kStringDefault), kStringDefault);  // another kind: silent
    EXPECT_EQ(store.getInt("ok", kIntDefault), 4);
  }
  std::vector<std::string> lines;
  for (const LogRecord& r : log.records) {
    EXPECT_EQ(r.level, IoLogLevel::Error) << r.message;
    lines.push_back(r.message);
  }
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "Stored setting \"int.text\" holds a text where a whole number belongs; the default is used",
                "Stored setting \"int.big\" holds 5000000000, beyond the range of a whole number; it is read "
                "as 2147483647",
                "Stored setting \"int.blob\" holds binary data where a whole number belongs; the default is used",
                "Stored setting \"float.text\" holds a text where a decimal number belongs; the default is used",
                "Stored setting \"string.number\" holds a whole number where a text belongs; the default is used",
                "Stored setting \"string.null\" holds no value where a text belongs; the default is used",
                "Stored setting \"tag\" has the unknown type tag 9; the default is used"}));
  store.setInt("int.text", 8);  // a write mends the row
  EXPECT_EQ(store.getInt("int.text", kIntDefault), 8);
}

TEST(SqliteSettingsStore, CreatesMissingDataDirectory) {
  TempDir dir;
  const fs::path file = dir.path() / "a" / "b" / "settings.sqlite3";
  {
    SqliteSettingsStore store(file);
    ASSERT_TRUE(store.persistent());
    store.setInt("x", 1);
    store.save();
  }
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(SqliteSettingsStore(file).getInt("x"), 1);
}

// ---------------------------------------------------------------------------------------------
// Links, file modes and read-only files.

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(SqliteSettingsStore, NewFilesAreTheOwnersOnly) {
  TempDir dir;
  const fs::path file = dir.path() / "data" / "settings.sqlite3";
  SqliteSettingsStore store(file);
  ASSERT_TRUE(store.persistent());
  store.setInt("x", 1);
  EXPECT_EQ(modeOf(file.parent_path()), 0700u);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    fs::path path = file;
    path += suffix;
    if (fs::exists(path)) {
      EXPECT_EQ(modeOf(path), 0600u) << path;
    }
  }
}

class SqliteSettingsStoreLinks : public ::testing::TestWithParam<const char*> {};

TEST_P(SqliteSettingsStoreLinks, ALinkInTheFilesPlaceIsRefusedAndItsTargetUntouched) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.sqlite3";
  const fs::path target = dir.path() / "precious";
  writeFile(target, "keep me");
  fs::path link = file;
  link += GetParam();
  fs::create_symlink(target, link);

  RecordingLog log;
  SqliteSettingsStore store(file, log.sink());
  store.setString("Velmar.Locale.Region", "FR");

  EXPECT_FALSE(store.persistent());
  EXPECT_EQ(store.getString("Velmar.Locale.Region"), "FR") << "values live in memory";
  EXPECT_TRUE(store.movedAsideTo().empty());
  EXPECT_EQ(readFile(target), "keep me");
  EXPECT_TRUE(fs::is_symlink(link));
  ASSERT_GE(log.errors(), 1u);
  EXPECT_THAT(log.records.front().message, ::testing::HasSubstr("symbolic link"));
}

INSTANTIATE_TEST_SUITE_P(Files, SqliteSettingsStoreLinks, ::testing::Values("", "-wal", "-shm", "-journal"),
                         [](const auto& testInfo) {
                           return std::string(*testInfo.param ? testInfo.param + 1 : "Database");
                         });

TEST_P(SqliteSettingsStoreLinks, ANamedPipeInTheFilesPlaceIsRefusedWithoutWaitingOnIt) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.sqlite3";
  fs::path pipe = file;
  pipe += GetParam();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

  RecordingLog log;
  SqliteSettingsStore store(file, log.sink());
  store.setString("Velmar.Locale.Region", "FR");

  EXPECT_FALSE(store.persistent());
  EXPECT_EQ(store.getString("Velmar.Locale.Region"), "FR") << "values live in memory";
  EXPECT_TRUE(store.movedAsideTo().empty());
  struct stat info {};
  ASSERT_EQ(::lstat(pipe.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "left as it was";
  ASSERT_GE(log.errors(), 1u);
  EXPECT_THAT(log.records.front().message, ::testing::HasSubstr("not a plain file"));
}

// Runs body in a child process as the user "nobody" (root ignores file modes) and gives what
// it reported: empty when everything held. None when no such user can be had.
std::optional<std::string> asUnprivilegedUser(const fs::path& dir, const std::function<std::string()>& body) {
  if (::geteuid() != 0) return body();
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody || nobody->pw_uid == 0) return std::nullopt;
  if (::chown(dir.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return std::nullopt;
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    ::close(fds[0]);
    std::string report;
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
      report =
          "\x01"
          "cannot drop privileges";
    else
      report = body();
    const bool sent = ::write(fds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(fds[1]);
  std::string report;
  char buffer[512];
  for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, got);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (report.starts_with("\x01")) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    report += "\nthe child ended with status " + std::to_string(status);
  return report;
}

// What failed, one line each; empty when all held.
struct Failures {
  std::ostringstream text;
  void check(bool held, const std::string& what) {
    if (!held) text << what << "\n";
  }
};

TEST(SqliteSettingsStoreReadOnly, KeepsChangesInMemoryAndRecoversOnceWritable) {
  TempDir dir;
  const fs::path file = dir.path() / "settings.sqlite3";
  const std::optional<std::string> failures = asUnprivilegedUser(dir.path(), [&] {
    Failures f;
    {
      SqliteSettingsStore store(file);
      f.check(store.persistent(), "the first store is persistent");
      store.setString("Velmar.Locale.Region", "FR");
    }
    ::chmod(file.c_str(), 0444);
    const std::string before = readFile(file);
    {
      RecordingLog log;
      SqliteSettingsStore store(file, log.sink());
      f.check(!store.persistent(), "a read-only file does not make the store persistent");
      bool said = false;
      for (const auto& r : log.records) said = said || r.message.find("read-only") != std::string::npos;
      f.check(said, "the log says the file is read-only");
      f.check(store.getString("Velmar.Locale.Region") == "FR", "stored values are still read");
      store.setString("Velmar.Locale.Region", "DE");
      store.setInt("Velmar.Session.TotalSessions", 4);
      f.check(store.getString("Velmar.Locale.Region") == "DE", "a change is seen in this run");
      f.check(store.getInt("Velmar.Session.TotalSessions") == 4, "a new key is seen in this run");
    }
    f.check(readFile(file) == before, "the read-only file is unchanged");
    // A store that found the file read-only may leave a log file just as read-only.
    fs::path shm = file;
    shm += "-shm";
    if (!fs::exists(shm)) writeFile(shm, "");
    ::chmod(shm.c_str(), 0444);
    ::chmod(file.c_str(), 0600);
    {
      RecordingLog log;
      SqliteSettingsStore store(file, log.sink());
      f.check(store.persistent(), "writable again: the store is persistent");
      f.check(log.errors() == 0, "writable again: no errors");
      f.check(store.getString("Velmar.Locale.Region") == "FR", "the file's value is back");
      store.setString("Velmar.Locale.Region", "IT");
    }
    SqliteSettingsStore reopened(file);
    f.check(reopened.getString("Velmar.Locale.Region") == "IT", "a write after recovery is kept");
    return f.text.str();
  });
  if (!failures) GTEST_SKIP() << "no unprivileged user to run as (root ignores file modes)";
  EXPECT_EQ(*failures, "");
}

TEST(UserDataDirectory, FollowsXdgThenHome) {
  const char* savedXdg = std::getenv("XDG_DATA_HOME");
  const char* savedHome = std::getenv("HOME");
  const std::string xdg = savedXdg ? savedXdg : "";
  const std::string home = savedHome ? savedHome : "";

  ::setenv("XDG_DATA_HOME", "/data/xdg", 1);
  ::setenv("HOME", "/home/player", 1);
  EXPECT_EQ(engine::userDataDirectory("twinspot"), fs::path("/data/xdg/twinspot"));
  ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
  EXPECT_EQ(engine::defaultSettingsFile("twinspot"), fs::path("/home/player/.local/share/twinspot/settings.sqlite3"));

  if (savedXdg)
    ::setenv("XDG_DATA_HOME", xdg.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
  if (savedHome)
    ::setenv("HOME", home.c_str(), 1);
  else
    ::unsetenv("HOME");
}

}  // namespace
}  // namespace settings_store_test
