#pragma once
// Opening the files of the app's data directory, the one way every writer there uses.
//
// A data file is the user's only: a missing file is made 0600 (a file that exists keeps its
// mode). It is never opened through a symbolic link, and only a plain file is taken: a
// named pipe, a device or a directory in its place is refused without waiting on it (the
// open does not block) and left as it is. A file replaced whole is written beside itself
// under a fresh name and renamed over the old one, so a crash leaves the old or the new
// contents and a link planted in place of the temporary file is removed, never followed.
//
// Errors come back as text ready for the log (the path escaped); nothing here throws.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class DataFileMode {
  Read,      // read only; a missing file is an error
  Append,    // write at the end; made when missing
  Truncate,  // write from an empty file; made when missing
};

// Why a file was not opened.
enum class DataFileProblem { None, Missing, Link, NotPlain, Other };

// An open data file; closes its descriptor when it goes.
class DataFile {
 public:
  DataFile() = default;
  explicit DataFile(int fd) : fd_(fd) {}
  DataFile(DataFile&& other) noexcept : fd_(other.release()) {}
  DataFile& operator=(DataFile&& other) noexcept;
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;
  ~DataFile();

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  int release();

  // Writes all of `text`; false when the system refuses a part of it.
  bool writeAll(std::string_view text) const;
  // The whole rest of the file, or nothing when reading fails.
  std::optional<std::string> readAll() const;

 private:
  int fd_ = -1;
};

// Opens `path` as `mode` says. On refusal the file is closed (or was never opened), the
// result is not open, `error` (when given) says why and `problem` (when given) what kind of
// reason it is (a reader usually takes Missing as no error).
DataFile openDataFile(const std::filesystem::path& path, DataFileMode mode, std::string* error = nullptr,
                      DataFileProblem* problem = nullptr);

// Replaces `path` with `text`, whole or not at all, through `path` + `tempSuffix` (anything
// left in that name is removed first; the new one is made exclusively). Something other than
// a plain file in place of `path` is refused and left alone. Synced before the rename.
bool writeDataFileWhole(const std::filesystem::path& path, std::string_view text, std::string* error = nullptr,
                        std::string_view tempSuffix = ".tmp");

}  // namespace engine
