#pragma once
// The GL driver's own allocations while it starts, compiles shaders and draws (Mesa's
// llvmpipe compiles shader variants on first use, into code it later frees) are not the app's
// memory, and the leak checker cannot name them once that code is gone. In sanitizer builds
// the leak checker skips what the calling thread allocates while one of these lives; steady
// frames allocate nothing of our own (tests/platform/render/alloc_test.cpp).
// GCC marks an AddressSanitizer build with a macro, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define RENDER_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RENDER_LEAK_CHECKED 1
#endif
#endif
#if defined(RENDER_LEAK_CHECKED)
#include <sanitizer/lsan_interface.h>
#endif

namespace render {

struct DriverAllocations {
#if defined(RENDER_LEAK_CHECKED)
  DriverAllocations() { __lsan_disable(); }
  ~DriverAllocations() { __lsan_enable(); }
  DriverAllocations(const DriverAllocations&) = delete;
  DriverAllocations& operator=(const DriverAllocations&) = delete;
#endif
};

}  // namespace render
