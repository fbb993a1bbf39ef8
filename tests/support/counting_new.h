#pragma once
// A count of the program's heap allocations: replaces the global operator new (every form,
// the nothrow ones too; std::stable_sort's buffer uses them) with malloc plus a count, and
// operator delete with free. The replacements are the program's own definitions, so include
// this header in exactly one source file of a program.
#include <atomic>
#include <cstdlib>
#include <new>

namespace countingnew {
inline std::atomic<long> gAllocations{0};
[[gnu::noinline]] inline void* Allocate(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Allocations so far, on every thread.
inline long Count() { return gAllocations.load(); }
}  // namespace countingnew

void* operator new(std::size_t size) { return countingnew::Allocate(size); }
void* operator new[](std::size_t size) { return countingnew::Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return countingnew::Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
