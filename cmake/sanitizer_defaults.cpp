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

// Memory the graphics stack (Mesa's GL and EGL, the llvmpipe driver and its LLVM, X11, SDL and
// the D-Bus client it uses in a window) keeps until the process ends; not memory of this
// project. Built into every program, so a test program run by hand checks the same way as
// under ctest.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libGLX_mesa.so\n"
         "leak:libEGL_mesa.so\n"
         "leak:swrast_dri.so\n"
         "leak:libLLVM\n"
         "leak:libX11.so\n"
         "leak:libSDL2\n"
         "leak:libdbus-1.so\n"
         "leak:libgallium\n"
         "leak:libglapi.so\n"
         // The sanitizer runtime's own records for those worker threads.
         "leak:libubsan.so\n";
}

// A fault found by UndefinedBehaviorSanitizer prints where it happened.
extern "C" __attribute__((visibility("default"), used)) const char* __ubsan_default_options() {
  return "print_stacktrace=1";
}
