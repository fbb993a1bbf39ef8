/*
 * Creates, opens and locks the data directory, and wraps the outcome in an object that owns the
 * open descriptor. Open reports a failure through the state and a message, with -1 as the
 * descriptor. Closing the descriptor releases the lock, so the object has to live as long as the
 * directory is in use.
 */
#include "app/data_dir.h"

#include "platform/engine/io_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

DataDirectory DataDirectory::Open(const std::filesystem::path& path) {
  const std::string shown = engine::logSafe(path.string());
  auto failed = [&](const std::string& why) { return DataDirectory(path, State::Failed, why, -1); };

  std::error_code ec;
  // The error code is not looked at here: if a parent is still missing, the mkdir below fails and
  // gives the reason.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  // EEXIST is accepted whatever stands there; O_DIRECTORY in the open below turns down a plain
  // file. The mode applies only to a directory made by this call.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    return failed("Cannot create the data directory " + shown + ": " + std::strerror(errno));
  // The directory itself may be a link (a user who keeps it on another disk); what lies
  // inside is checked by the code that opens it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    // Copied first, because building the message may change errno.
    const int error = errno;
    if (error == ENOTDIR) return failed("The data directory " + shown + " is not a directory");
    return failed("Cannot open the data directory " + shown + ": " + std::strerror(error));
  }
  // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of waiting for it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EWOULDBLOCK) {
      ::close(fd);
      return DataDirectory(path, State::InUse,
                           "Another twinspot is already running with the data directory " + shown +
                               "; this one stops without touching it",
                           -1);
    }
    // A file system without locks: the run goes on unguarded rather than not at all.
    std::fprintf(stderr, "[Warning] cannot lock the data directory %s (%s); do not start a second instance on it\n",
                 shown.c_str(), std::strerror(error));
  }
  return DataDirectory(path, State::Ready, {}, fd);
}

DataDirectory::DataDirectory(std::filesystem::path path, State state, std::string error, int fd)
    : path_(std::move(path)), state_(state), error_(std::move(error)), fd_(fd) {}

// Takes the descriptor over and leaves -1 behind, so the destructor of `other` neither closes it
// nor drops the lock.
DataDirectory::DataDirectory(DataDirectory&& other) noexcept
    : path_(std::move(other.path_)),
      state_(other.state_),
      error_(std::move(other.error_)),
      fd_(std::exchange(other.fd_, -1)) {}

DataDirectory::~DataDirectory() {
  if (fd_ >= 0) ::close(fd_);
}

int DataDirectory::exitCode() const {
  switch (state_) {
    case State::Ready:
      return 0;
    case State::InUse:
      return kExitDataDirectoryInUse;
    case State::Failed:
      return 1;
  }
  return 1;
}
