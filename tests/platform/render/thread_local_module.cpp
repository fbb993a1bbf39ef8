// A module loaded at run time with one thread-local pointer: the first use on a thread gives
// that thread a dynamic thread-local block of its own.
#include <cstdlib>

namespace {
thread_local void* held = nullptr;
}

// The block's address on the calling thread (`held` is all the block holds).
extern "C" void* ThreadLocalBlock() { return &held; }

// Keeps a new heap block whose only pointer is in the calling thread's thread-local block.
extern "C" void HoldInThreadLocal(std::size_t size) { held = std::malloc(size); }

// Frees what the calling thread holds.
extern "C" void ReleaseThreadLocal() {
  std::free(held);
  held = nullptr;
}
