// A sanitized program that loads the thread-local module (its path is the first argument),
// sets up the case its second argument names and exits through the leak check:
//   page-offset  the main thread's thread-local block starts 16 bytes into a page; the
//                program prints the block's offset in its page
//   held         a heap block's only pointer is in the main thread's thread-local block,
//                another's in a live worker thread's (a leak check runs while it waits)
//   leak         a heap block nothing points to (a real leak: the check must report it)
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <sanitizer/lsan_interface.h>
#include <thread>

namespace {

// Kept blocks stay reachable through this global.
void* kept[1 << 16];
void* volatile dropped;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s MODULE page-offset|held|leak\n", argv[0]);
    return 2;
  }
  void* module = dlopen(argv[1], RTLD_NOW);
  if (module == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
    return 2;
  }
  auto block = reinterpret_cast<void* (*)()>(dlsym(module, "ThreadLocalBlock"));
  auto hold = reinterpret_cast<void (*)(std::size_t)>(dlsym(module, "HoldInThreadLocal"));
  auto release = reinterpret_cast<void (*)()>(dlsym(module, "ReleaseThreadLocal"));
  if (block == nullptr || hold == nullptr || release == nullptr) {
    std::fprintf(stderr, "the module lacks its functions\n");
    return 2;
  }
  const char* what = argv[2];
  if (std::strcmp(what, "page-offset") == 0) {
    // Fresh blocks of the thread-local block's size come from the allocator one after
    // another, each 16 bytes (its chunk header) into a 32-byte slot. Taking them up to the last
    // slot of a page makes the next one, the thread-local block, start 16 bytes into the next.
    for (std::size_t i = 0; i < std::size(kept); ++i) {
      kept[i] = std::malloc(sizeof(void*));
      if (reinterpret_cast<std::uintptr_t>(kept[i]) % 4096 == 4096 - 16) break;
    }
    std::printf("offset %zu\n", static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(block()) % 4096));
    return 0;
  }
  if (std::strcmp(what, "held") == 0) {
    hold(100);
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false, done = false;
    std::thread worker([&] {
      hold(200);
      std::unique_lock lock(mutex);
      holding = true;
      changed.notify_all();
      changed.wait(lock, [&] { return done; });
      release();  // the thread's block goes with it
    });
    int leaks;
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return holding; });
      leaks = __lsan_do_recoverable_leak_check();
      done = true;
      changed.notify_all();
    }
    worker.join();
    std::printf("leaks while held %d\n", leaks);
    return 0;
  }
  if (std::strcmp(what, "leak") == 0) {
    // On a thread of its own, so no stale copy of the pointer stays on the main stack.
    std::thread([] {
      dropped = std::malloc(33);
      dropped = nullptr;
    }).join();
    return 0;
  }
  std::fprintf(stderr, "unknown case %s\n", what);
  return 2;
}
