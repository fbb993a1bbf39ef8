// The sanitizer runtime's defaults for every program of a sanitizer build (the environment's
// ASAN_OPTIONS still override them).
//
// intercept_tls_get_addr=0. The runtime's hook on __tls_get_addr records each module's
// dynamic thread-local block, for the leak check to scan, and guesses the block's size: when
// the block starts 16 bytes into a page it takes the 16 bytes before it for a header holding
// the start and size. Under AddressSanitizer the block comes from the sanitizer's own heap,
// so those bytes are the allocator's chunk header; the leak check then scans a made-up range
// and its tracer crashes at exit ("Tracer caught signal 11"). The GL driver's LLVM keeps such
// a block for the main thread, so any change in the order of allocations could bring it on.
// Without the hook the blocks are still scanned: the dynamic linker allocates them, and the
// leak check treats its allocations as reachable roots.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
