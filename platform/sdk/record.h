#pragma once
// The recording every sandbox writes: one JSON-lines stream per SDK, each line stamped with a
// sequence number that all streams share, so the order of calls across SDKs can be read back.
//
// A line is an object whose keys come in this order: "seq", "kind" ("call", "callback",
// "event", "user_property", "consent", "answer", ...), "name", "params", then any extra
// fields of the line. "params" is an array of {"key", "type", "value"} in the order given;
// a key may repeat. Types are "text", "integer", "double", "boolean" and "secret"; a secret
// is written only as "present" or "absent".
//
// Threads: record() may be called from any thread; lines are numbered and written under one
// lock, so the numbers in every file rise in the order lines were written.
#include "platform/engine/data_file.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sdk {

// A value that must never be written out: only whether it was given.
struct Secret {
  bool present = false;
  static Secret Of(std::string_view value) { return Secret{!value.empty()}; }
  static Secret Of(std::int64_t value) { return Secret{value != 0}; }
};

using Value = std::variant<std::string, std::int64_t, double, bool, Secret>;

struct Param {
  std::string key;
  Value value;
};
using Params = std::vector<Param>;

std::string_view TypeName(const Value& value);
nlohmann::ordered_json ToJson(const Params& params);

// The stream names, one file "<name>.jsonl" each in the data directory.
namespace streams {
inline constexpr std::string_view kAds = "ads";
inline constexpr std::string_view kFirebaseAnalytics = "firebase-analytics";
inline constexpr std::string_view kFirebase = "firebase";  // app, remote config, crash reporting, messaging, links
inline constexpr std::string_view kSocial = "facebook";
inline constexpr std::string_view kAttribution = "adjust";
inline constexpr std::string_view kEngineAnalytics = "engine-analytics";
inline constexpr std::string_view kNotifications = "notifications";
inline constexpr std::string_view kNativePlugins = "native-plugins";
inline constexpr std::string_view kAll[] = {kAds,         kFirebaseAnalytics, kFirebase,      kSocial,
                                            kAttribution, kEngineAnalytics,   kNotifications, kNativePlugins};
}  // namespace streams

class Recorder {
 public:
  // With a directory, every stream's file is started afresh there (a run's files hold that
  // run only). An empty directory records in memory only. A file that cannot be opened is
  // logged once; its lines are still kept in memory.
  explicit Recorder(std::filesystem::path directory = {}, std::size_t memoryLinesPerStream = 4096);
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Writes one line; returns its sequence number.
  std::int64_t Record(std::string_view stream, std::string_view kind, std::string_view name, const Params& params = {},
                      const nlohmann::ordered_json& extra = nullptr);

  // The last lines of a stream kept in memory (oldest first), and every kept line of all
  // streams ordered by sequence number.
  std::vector<nlohmann::ordered_json> Lines(std::string_view stream) const;
  std::vector<nlohmann::ordered_json> AllLines() const;
  std::int64_t LastSequence() const;

  static std::filesystem::path FilePath(const std::filesystem::path& directory, std::string_view stream);

 private:
  struct Stream {
    engine::DataFile file;
    bool failed = false;
    std::deque<std::string> lines;  // the last lines' text, oldest first
  };
  Stream& StreamFor(std::string_view stream);

  std::filesystem::path directory_;
  std::size_t memoryLines_;
  mutable std::mutex mutex_;
  std::int64_t sequence_ = 0;
  std::string text_;  // the line being written, kept so its capacity is reused
  std::map<std::string, Stream, std::less<>> streams_;
};

}  // namespace sdk
