#pragma once
// Memory for entities and component objects: blocks of one size class are carved out of
// contiguous chunks, so objects made one after the other (the entities of a context, the
// components of one type) lie side by side and a walk over them reads memory in order.
//
// Freed blocks go to a free list of their size class (per thread) and are handed out again,
// last in, first out; chunks live until the process ends. Sizes above kMaxBlockSize come
// from the global allocator. Sanitizer builds use the global allocator for every block, so
// the address sanitizer sees each object on its own.

#include <cstddef>

namespace ecs::detail {

inline constexpr std::size_t kMaxBlockSize = 1024;

void* BlockAllocate(std::size_t size);
void BlockFree(void* block, std::size_t size) noexcept;

}  // namespace ecs::detail
