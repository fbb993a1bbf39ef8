#include "platform/ecs/block_allocator.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define ECS_PLAIN_BLOCKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ECS_PLAIN_BLOCKS 1
#endif
#endif

#if defined(ECS_PLAIN_BLOCKS)
#include <cstdlib>
#include <cstring>
#endif

namespace ecs::detail {

namespace {

// The huge page size of x86-64 Linux (elsewhere the advice below is merely declined).
constexpr std::size_t kHugePage = 2 * 1024 * 1024;
static_assert(BlockPool::kLargestChunk == kHugePage, "the largest chunks are huge pages");

// Every chunk ever made stays reachable from here until the process ends.
char* NewChunk(std::size_t bytes) {
  static std::mutex mutex;
  static auto* chunks = new std::vector<void*>();
  void* chunk;
#if defined(__linux__)
  if (bytes == kHugePage) {
    // Aligned to its size and offered to the kernel as one huge page: a walk over a large
    // pool's objects then needs one address translation per 2 MiB, not one per 4 KiB, and
    // its pages lie together in physical memory although other pools' chunks fill at the
    // same time. Advice only: where the kernel declines, the chunk is plain pages.
    chunk = ::operator new (bytes, std::align_val_t{kHugePage});
    madvise(chunk, bytes, MADV_HUGEPAGE);
  } else
#endif
    chunk = ::operator new(bytes);
  std::lock_guard<std::mutex> lock(mutex);
  chunks->push_back(chunk);
  return static_cast<char*>(chunk);
}

std::size_t Rounded(std::size_t size) {
  return (std::max<std::size_t>(size, 1) + BlockPool::kGranule - 1) / BlockPool::kGranule * BlockPool::kGranule;
}

}  // namespace

void* BlockPool::Allocate(std::size_t size) {
  if (blockBytes_ == 0) blockBytes_ = Rounded(size);
  if (FreeBlock* b = free_) {
    free_ = b->next;
    return b;
  }
  if (next_ == nullptr || static_cast<std::size_t>(end_ - next_) < blockBytes_) {
    chunkBytes_ = chunkBytes_ == 0 ? kFirstChunk : std::min(chunkBytes_ * 2, kLargestChunk);
    chunkBytes_ = std::max(chunkBytes_, blockBytes_);
    next_ = NewChunk(chunkBytes_);
    end_ = next_ + chunkBytes_;
  }
  void* out = next_;
  next_ += blockBytes_;
  return out;
}

void BlockPool::Free(void* block) noexcept {
  if (block == nullptr) return;
  auto* b = static_cast<FreeBlock*>(block);
  b->next = free_;
  free_ = b;
}

namespace {

constexpr std::size_t kClasses = kMaxBlockSize / BlockPool::kGranule;
thread_local BlockPool tClasses[kClasses];

BlockPool& ClassOf(std::size_t size) { return tClasses[Rounded(size) / BlockPool::kGranule - 1]; }

// Under the address sanitizer every block is an allocation of its own, so the sanitizer sees
// each object alone; TWINSPOT_ECS_POOLED_BLOCKS=1 keeps the pools there too (the test build
// runs the entity tests both ways, the pools' walks being the optimised build's). Read once,
// at the first block, so a process never mixes the two.
#if defined(ECS_PLAIN_BLOCKS)
bool PlainBlocks() {
  static const bool plain = [] {
    const char* pooled = std::getenv("TWINSPOT_ECS_POOLED_BLOCKS");
    return pooled == nullptr || std::strcmp(pooled, "1") != 0;
  }();
  return plain;
}
#else
constexpr bool PlainBlocks() { return false; }
#endif

}  // namespace

void* BlockAllocate(std::size_t size) {
  if (PlainBlocks() || size > kMaxBlockSize) return ::operator new(size);
  return ClassOf(size).Allocate(size);
}

void BlockFree(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  if (PlainBlocks() || size > kMaxBlockSize) {
    ::operator delete(block);
    return;
  }
  ClassOf(size).Free(block);
}

// A size other than the pool's (a class derived from the pool's type) goes by its size class.
void* BlockAllocate(BlockPool& pool, std::size_t size) {
  if (PlainBlocks()) {
    void* block = ::operator new(size);
    ++pool.live_;
    return block;
  }
  if (size > kMaxBlockSize || (pool.blockSize() != 0 && Rounded(size) != pool.blockSize())) return BlockAllocate(size);
  void* block = pool.Allocate(size);
  ++pool.live_;
  return block;
}

void BlockFree(BlockPool& pool, void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  if (PlainBlocks()) {
    --pool.live_;
    ::operator delete(block);
    return;
  }
  if (size > kMaxBlockSize || Rounded(size) != pool.blockSize()) return BlockFree(block, size);
  --pool.live_;
  pool.Free(block);
}

}  // namespace ecs::detail
