// CallbackList runs its callbacks in place: callbacks added during a round run from the next
// round, removed ones are not called again, the running function survives its own removal
// and any number of additions, and a steady round allocates nothing.
#include "platform/engine/callbacks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {
std::atomic<long> gAllocations{0};
}  // namespace

// Out of line, so the compiler does not pair an inlined malloc with a delete and warn.
[[gnu::noinline]] void* CountedAllocate(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void CountedFree(void* p) noexcept { std::free(p); }

void* operator new(std::size_t size) { return CountedAllocate(size); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete(void* p, std::size_t) noexcept { CountedFree(p); }

namespace {

TEST(CallbackList, ChangesDuringARoundTakeEffectAsDocumented) {
  engine::CallbackList<int> list;
  std::vector<std::string> log;
  engine::CallbackId second = 0;
  const engine::CallbackId first = list.add([&](int round) {
    log.push_back("first " + std::to_string(round));
    if (round == 1) {
      list.remove(second);
      // Enough additions to move the list's storage while this function runs.
      for (int i = 0; i < 64; ++i)
        list.add([&log, i](int r) {
          if (i == 0) log.push_back("added " + std::to_string(r));
        });
    }
  });
  second = list.add([&](int round) { log.push_back("second " + std::to_string(round)); });
  list.add([&, first](int round) {
    log.push_back("third " + std::to_string(round));
    if (round == 2) list.remove(first);  // removes a callback that already ran this round
  });
  list.invoke("test", 1);
  list.invoke("test", 2);
  list.invoke("test", 3);
  EXPECT_EQ(log, (std::vector<std::string>{"first 1", "third 1",             //
                                           "first 2", "third 2", "added 2",  //
                                           "third 3", "added 3"}));
  EXPECT_EQ(list.size(), 65u);
}

TEST(CallbackList, ACallbackMayRemoveItselfAndAThrowingOneIsLogged) {
  engine::CallbackList<> list;
  int calls = 0;
  engine::CallbackId self = 0;
  std::string captured = "long enough to be kept on the heap by the closure's string";
  self = list.add([&, captured] {
    list.remove(self);
    EXPECT_EQ(captured.size(), 58u);  // the closure is still alive while it runs
    ++calls;
  });
  list.add([] { throw std::runtime_error("boom"); });
  list.add([&] { ++calls; });
  list.invoke("test");
  list.invoke("test");
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(list.size(), 2u);
}

TEST(CallbackList, ASteadyRoundAllocatesNothing) {
  engine::CallbackList<int> list;
  long sum = 0;
  for (int i = 0; i < 8; ++i) list.add([&sum](int v) { sum += v; });
  list.invoke("test", 1);
  const long before = gAllocations.load();
  for (int round = 0; round < 100; ++round) list.invoke("test", 1);
  EXPECT_EQ(gAllocations.load() - before, 0);
  EXPECT_EQ(sum, 8 * 101);
}

}  // namespace
