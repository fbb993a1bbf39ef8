/*
 * Opens, reads, writes and replaces plain files through a descriptor that one DataFile owns at a
 * time. openDataFile opens first and then examines the descriptor it got, so the file it checks is
 * the file the caller uses. writeDataFileWhole does not write into its target: it fills a
 * temporary file, syncs it and renames it into place. Both report a failure through their result,
 * with the reason in the optional error string.
 */
#include "platform/engine/data_file.h"

#include "platform/engine/io_log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace engine {
namespace {

void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

std::string linkRefused(const std::string& shown) { return shown + " is a symbolic link; refused and left alone"; }

std::string notPlainRefused(const std::string& shown) {
  return shown + " is not a plain file (a named pipe, a device or a directory); refused and left alone";
}

}  // namespace

DataFile& DataFile::operator=(DataFile&& other) noexcept {
  // Without this test a self-move would close the descriptor and go on holding its number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

DataFile::~DataFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Gives up ownership: the caller must close the descriptor, and the destructor then finds -1 and
// does nothing.
int DataFile::release() { return std::exchange(fd_, -1); }

bool DataFile::writeAll(std::string_view text) const {
  if (fd_ < 0) return false;
  while (!text.empty()) {
    const ssize_t wrote = ::write(fd_, text.data(), text.size());
    // A signal arrived before anything was written, so the same bytes are tried again.
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    // A write may take only a part: when 4 of 10 bytes are taken, the next round starts at the
    // fifth.
    text.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

std::optional<std::string> DataFile::readAll() const {
  if (fd_ < 0) return std::nullopt;
  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // What was read so far is dropped, so part of a file is not taken for the whole.
    if (got < 0) return std::nullopt;
    if (got == 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

DataFile openDataFile(const std::filesystem::path& path, DataFileMode mode, std::string* error,
                      DataFileProblem* problem) {
  auto refused = [&](DataFileProblem kind, std::string why) {
    if (problem) *problem = kind;
    setError(error, std::move(why));
    return DataFile();
  };
  if (problem) *problem = DataFileProblem::None;
  const std::string shown = logSafe(path.string());
  // Non-blocking, so that a named pipe with nobody at its other end cannot hold the open;
  // the truncation waits until the file is known to be a plain one.
  int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  switch (mode) {
    case DataFileMode::Read:
      flags |= O_RDONLY;
      break;
    case DataFileMode::Append:
      flags |= O_WRONLY | O_CREAT | O_APPEND;
      break;
    case DataFileMode::Truncate:
      flags |= O_WRONLY | O_CREAT;
      break;
  }
  DataFile file(::open(path.c_str(), flags, 0600));
  if (!file.isOpen()) {
    // Saved first, since building the message may change errno.
    const int why = errno;
    if (why == ELOOP) return refused(DataFileProblem::Link, linkRefused(shown));
    // ENXIO comes from opening a pipe for writing with no reader, EISDIR from opening a directory
    // for writing. A directory opened for reading does open, and the fstat check below turns it
    // away.
    if (why == ENXIO || why == EISDIR) return refused(DataFileProblem::NotPlain, notPlainRefused(shown));
    return refused(why == ENOENT ? DataFileProblem::Missing : DataFileProblem::Other,
                   "Cannot open " + shown + ": " + std::strerror(why));
  }
  struct stat info {};
  if (::fstat(file.fd(), &info) != 0)
    return refused(DataFileProblem::Other, "Cannot open " + shown + ": " + std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return refused(DataFileProblem::NotPlain, notPlainRefused(shown));
  // Plain files never block; reads and writes wait for the disk as usual.
  ::fcntl(file.fd(), F_SETFL, ::fcntl(file.fd(), F_GETFL) & ~O_NONBLOCK);
  if (mode == DataFileMode::Truncate && ::ftruncate(file.fd(), 0) != 0)
    return refused(DataFileProblem::Other, "Cannot empty " + shown + ": " + std::strerror(errno));
  return file;
}

bool writeDataFileWhole(const std::filesystem::path& path, std::string_view text, std::string* error,
                        std::string_view tempSuffix) {
  const std::string shown = logSafe(path.string());
  struct stat info {};
  // lstat describes a link itself, where stat would follow it. A missing target is fine: there is
  // just nothing to replace.
  if (::lstat(path.c_str(), &info) == 0) {
    if (S_ISLNK(info.st_mode)) {
      setError(error, linkRefused(shown));
      return false;
    }
    if (!S_ISREG(info.st_mode)) {
      setError(error, notPlainRefused(shown));
      return false;
    }
  }
  std::filesystem::path temp = path;
  temp += std::string(tempSuffix);
  // Left by a crash between create and rename, or planted: the name is cleared, not followed.
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT) {
    setError(error, "Cannot remove " + logSafe(temp.string()) + ": " + std::strerror(errno));
    return false;
  }
  // O_EXCL makes the open fail if the name has been taken again since the unlink.
  DataFile file(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file.isOpen()) {
    setError(error, "Cannot create " + logSafe(temp.string()) + ": " + std::strerror(errno));
    return false;
  }
  // The contents must be on the disk before the rename, or a crash could leave the final name on
  // an incomplete file.
  if (!file.writeAll(text) || ::fsync(file.fd()) != 0) {
    setError(error, "Cannot write " + logSafe(temp.string()) + ": " + std::strerror(errno));
    ::unlink(temp.c_str());
    return false;
  }
  file = DataFile();
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    setError(error, "Cannot replace " + shown + ": " + std::strerror(errno));
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself reaches the disk with the directory.
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  // The new file is already in place here, so failing to open the directory does not turn the
  // result into an error.
  if (const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

}  // namespace engine
