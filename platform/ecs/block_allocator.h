#pragma once
// Memory for entities and component objects: blocks are carved out of contiguous chunks, so
// objects made one after the other lie side by side and a walk over them reads memory in
// order. Entities come from pools per block size (the entities of one context share a size);
// component objects from a pool per component type (TypeBlocks in component.h), so objects
// of other types made in between, even of the same size, do not come between them.
//
// Freed blocks go to their pool's free list (pools are per thread) and are handed out again,
// last in, first out; chunks live until the process ends. Sizes above kMaxBlockSize come
// from the global allocator. Sanitizer builds use the global allocator for every block, so
// the address sanitizer sees each object on its own.

#include <cstddef>

namespace ecs::detail {

// Large enough for an entity of a context of about 480 components with its slots.
inline constexpr std::size_t kMaxBlockSize = 4096;

// Blocks of one size: a free list and the unused rest of the current chunk. Chunks start
// small (a pool per component type must not cost 64 KiB for a type with a few objects) and
// double up to 2 MiB, so a large pool's blocks lie together in long stretches of the
// address space rather than in short chunks among other pools' chunks made at the same time
// (a walk over a type's objects then streams through pages of its own). A pool only comes
// to 2 MiB chunks once it holds about as much.
// Not thread-safe; constant-initialised, so it can be thread_local.
class BlockPool {
 public:
  static constexpr std::size_t kGranule = 16;
  static constexpr std::size_t kFirstChunk = 1024;
  static constexpr std::size_t kLargestChunk = 2 * 1024 * 1024;

  constexpr BlockPool() = default;
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;

  // `size` is rounded up to the granule; a pool hands out blocks of one size only (the first
  // it was asked for), at most kMaxBlockSize.
  void* Allocate(std::size_t size);
  void Free(void* block) noexcept;
  std::size_t blockSize() const noexcept { return blockBytes_; }
  // Blocks handed out through BlockAllocate(pool, ...) and not yet freed (also counted when a
  // sanitizer build takes them from the global allocator).
  std::size_t live() const noexcept { return live_; }

 private:
  struct FreeBlock {
    FreeBlock* next;
  };
  FreeBlock* free_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
  std::size_t blockBytes_ = 0;
  std::size_t chunkBytes_ = 0;
  std::size_t live_ = 0;
  friend void* BlockAllocate(BlockPool& pool, std::size_t size);
  friend void BlockFree(BlockPool& pool, void* block, std::size_t size) noexcept;
};

// From the pool of the size's class (sizes above kMaxBlockSize: the global allocator).
void* BlockAllocate(std::size_t size);
void BlockFree(void* block, std::size_t size) noexcept;
// From `pool` (sizes above kMaxBlockSize: the global allocator).
void* BlockAllocate(BlockPool& pool, std::size_t size);
void BlockFree(BlockPool& pool, void* block, std::size_t size) noexcept;

}  // namespace ecs::detail
