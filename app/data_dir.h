#pragma once
// The app's data directory, held for the whole run.
//
// Opening it makes it when it is missing, readable by the user only (0700), refuses
// anything but a directory in its place, and takes a lock on it: a second instance on the
// same directory stops at start, before it writes anything, instead of losing its writes to
// the first one's. The lock goes with the object (and with the process, however it ends).
// The files inside are opened by their owners without following links.
#include <filesystem>
#include <string>

// The exit code of an instance that finds its data directory in use (EX_TEMPFAIL: try again
// once the other instance has stopped).
inline constexpr int kExitDataDirectoryInUse = 75;

class DataDirectory {
 public:
  enum class State { Ready, InUse, Failed };

  static DataDirectory Open(const std::filesystem::path& path);

  DataDirectory(DataDirectory&& other) noexcept;
  DataDirectory& operator=(DataDirectory&&) = delete;
  DataDirectory(const DataDirectory&) = delete;
  ~DataDirectory();

  State state() const { return state_; }
  bool ready() const { return state_ == State::Ready; }
  // Why it is not ready, ready to be shown (outside text escaped); empty when ready.
  const std::string& error() const { return error_; }
  // 0 when ready, kExitDataDirectoryInUse when in use, 1 otherwise.
  int exitCode() const;
  const std::filesystem::path& path() const { return path_; }

 private:
  DataDirectory(std::filesystem::path path, State state, std::string error, int fd);

  std::filesystem::path path_;
  State state_;
  std::string error_;
  int fd_ = -1;  // the open directory; the lock lives on it
};
