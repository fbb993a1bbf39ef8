// Releasing clean file pages: a read-only private file mapping leaves the resident set and
// reads back its file; memory the process wrote (a file mapping written before it was made
// read-only, as the loader leaves relocated data, or anonymous memory made read-only) keeps
// what was written.
#include "platform/render/resident_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

const std::size_t kPage = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
constexpr std::size_t kPages = 4;

// Pages of [address, address + pages) that are in this process's page table.
std::size_t presentPages(const void* address, std::size_t pages) {
  const int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ~std::size_t{0};
  std::vector<std::uint64_t> entries(pages);
  const auto first = reinterpret_cast<std::uintptr_t>(address) / kPage;
  const auto bytes = static_cast<ssize_t>(pages * sizeof(std::uint64_t));
  const bool read = pread(fd, entries.data(), static_cast<std::size_t>(bytes),
                          static_cast<off_t>(first * sizeof(std::uint64_t))) == bytes;
  close(fd);
  if (!read) return ~std::size_t{0};
  std::size_t present = 0;
  for (const std::uint64_t e : entries) present += (e >> 63) & 1;
  return present;
}

std::uint8_t fileByte(std::size_t i) { return static_cast<std::uint8_t>(i * 7 + 3); }

class ReleaseCleanFilePages : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::TempDir() + "resident_pages_XXXXXX";
    fd_ = mkstemp(name.data());
    ASSERT_GE(fd_, 0);
    unlink(name.c_str());  // the mappings keep the file
    std::vector<std::uint8_t> bytes(kPages * kPage);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = fileByte(i);
    ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void TearDown() override {
    for (void* m : mappings_) munmap(m, kPages * kPage);
    if (fd_ >= 0) close(fd_);
  }
  std::uint8_t* map(int protection, int flags, int fd) {
    void* m = mmap(nullptr, kPages * kPage, protection, flags, fd, 0);
    if (m == MAP_FAILED) return nullptr;
    mappings_.push_back(m);
    return static_cast<std::uint8_t*>(m);
  }
  // Reads every page so that all are resident.
  static unsigned touch(const std::uint8_t* m) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < kPages * kPage; i += kPage) sum += static_cast<volatile const std::uint8_t*>(m)[i];
    return sum;
  }

  int fd_ = -1;
  std::vector<void*> mappings_;
};

TEST_F(ReleaseCleanFilePages, ReleasesReadOnlyFilePagesAndKeepsWhatTheProcessWrote) {
  std::uint8_t* clean = map(PROT_READ, MAP_PRIVATE, fd_);
  std::uint8_t* relocated = map(PROT_READ | PROT_WRITE, MAP_PRIVATE, fd_);
  std::uint8_t* anonymous = map(PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1);
  ASSERT_TRUE(clean && relocated && anonymous);
  touch(clean);
  touch(relocated);
  // One page written, then the mapping made read-only: its other pages are still the file's.
  std::memset(relocated + kPage, 0xAB, kPage);
  std::memset(anonymous, 0xCD, kPages * kPage);
  ASSERT_EQ(mprotect(relocated, kPages * kPage, PROT_READ), 0);
  ASSERT_EQ(mprotect(anonymous, kPages * kPage, PROT_READ), 0);
  ASSERT_EQ(presentPages(clean, kPages), kPages);

  const render::ReleasedPages released = render::releaseCleanFilePages();

  EXPECT_GE(released.mappings, 1u);
  EXPECT_GE(released.residentKb, kPages * kPage / 1024);
  EXPECT_EQ(presentPages(clean, kPages), 0u);
  EXPECT_EQ(presentPages(relocated, kPages), kPages);
  EXPECT_EQ(presentPages(anonymous, kPages), kPages);
  for (std::size_t i = 0; i < kPages * kPage; ++i) {
    ASSERT_EQ(clean[i], fileByte(i)) << "byte " << i << " of the released mapping";
    const bool written = i >= kPage && i < 2 * kPage;
    ASSERT_EQ(relocated[i], written ? 0xAB : fileByte(i)) << "byte " << i << " of the written mapping";
    ASSERT_EQ(anonymous[i], 0xCD) << "byte " << i << " of the anonymous mapping";
  }
}

}  // namespace
