#include "platform/ecs/block_allocator.h"

#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ECS_PLAIN_BLOCKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ECS_PLAIN_BLOCKS 1
#endif
#endif

namespace ecs::detail {

#ifdef ECS_PLAIN_BLOCKS

void* BlockAllocate(std::size_t size) { return ::operator new(size); }
void BlockFree(void* block, std::size_t) noexcept { ::operator delete(block); }

#else

namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kClasses = kMaxBlockSize / kGranule;
constexpr std::size_t kChunkBytes = 64 * 1024;

struct FreeBlock {
  FreeBlock* next;
};

struct SizeClass {
  FreeBlock* free = nullptr;
  char* next = nullptr;  // the unused rest of the current chunk
  char* end = nullptr;
};

thread_local SizeClass tClasses[kClasses];

// Every chunk ever made stays reachable from here until the process ends.
char* NewChunk() {
  static std::mutex mutex;
  static auto* chunks = new std::vector<void*>();
  void* chunk = ::operator new(kChunkBytes);
  std::lock_guard<std::mutex> lock(mutex);
  chunks->push_back(chunk);
  return static_cast<char*>(chunk);
}

std::size_t ClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }

}  // namespace

void* BlockAllocate(std::size_t size) {
  if (size == 0) size = 1;
  if (size > kMaxBlockSize) return ::operator new(size);
  SizeClass& c = tClasses[ClassOf(size)];
  if (FreeBlock* b = c.free) {
    c.free = b->next;
    return b;
  }
  const std::size_t bytes = (ClassOf(size) + 1) * kGranule;
  if (c.next == nullptr || static_cast<std::size_t>(c.end - c.next) < bytes) {
    c.next = NewChunk();
    c.end = c.next + kChunkBytes;
  }
  void* out = c.next;
  c.next += bytes;
  return out;
}

void BlockFree(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  if (size == 0) size = 1;
  if (size > kMaxBlockSize) {
    ::operator delete(block);
    return;
  }
  SizeClass& c = tClasses[ClassOf(size)];
  auto* b = static_cast<FreeBlock*>(block);
  b->next = c.free;
  c.free = b;
}

#endif

}  // namespace ecs::detail
