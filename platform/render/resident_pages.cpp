#include "platform/render/resident_pages.h"

#include <cstdio>
#include <cstring>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace render {

#ifdef __linux__

namespace {

// One mapping of /proc/self/smaps as far as the release needs it.
struct Mapping {
  unsigned long begin = 0, end = 0;
  bool fileBacked = false;  // a file (inode) behind it
  bool clean = false;       // private and not writable
  bool device = false;      // memory of a device or of no page (VmFlags "io", "pf")
  long residentKb = -1;
  long anonymousKb = -1;

  bool releasable() const { return fileBacked && clean && !device && residentKb > 0 && anonymousKb == 0; }
};

}  // namespace

ReleasedPages releaseCleanFilePages() {
  ReleasedPages released;
  std::FILE* smaps = std::fopen("/proc/self/smaps", "re");
  if (!smaps) return released;
  // Every mapping is decided on once its fields are read; the last one when the listing ends.
  Mapping current;
  const auto decide = [&released](const Mapping& m) {
    if (!m.releasable()) return;
    if (madvise(reinterpret_cast<void*>(m.begin), m.end - m.begin, MADV_DONTNEED) != 0) return;
    ++released.mappings;
    released.residentKb += static_cast<std::size_t>(m.residentKb);
  };
  char line[512];
  while (std::fgets(line, sizeof line, smaps)) {
    // The rest of a long line (a mapping's path) is not needed.
    if (!std::strchr(line, '\n')) {
      char rest[512];
      while (std::fgets(rest, sizeof rest, smaps) && !std::strchr(rest, '\n')) {
      }
    }
    unsigned long begin = 0, end = 0, offset = 0, inode = 0;
    char perms[5] = {};
    char dev[16] = {};
    if (std::sscanf(line, "%lx-%lx %4s %lx %15s %lu", &begin, &end, perms, &offset, dev, &inode) == 6) {
      decide(current);
      current = {};
      current.begin = begin;
      current.end = end;
      current.fileBacked = inode != 0;
      current.clean = perms[1] != 'w' && perms[3] == 'p';
      continue;
    }
    long kb = 0;
    if (std::sscanf(line, "Rss: %ld kB", &kb) == 1) {
      current.residentKb = kb;
    } else if (std::sscanf(line, "Anonymous: %ld kB", &kb) == 1) {
      current.anonymousKb = kb;
    } else if (std::strncmp(line, "VmFlags:", 8) == 0) {
      current.device = std::strstr(line, " io") || std::strstr(line, " pf");
    }
  }
  decide(current);
  std::fclose(smaps);
  return released;
}

#else

ReleasedPages releaseCleanFilePages() { return {}; }

#endif

}  // namespace render
