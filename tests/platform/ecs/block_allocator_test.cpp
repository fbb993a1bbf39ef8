// Block pools keep the objects made one after the other side by side, per pool; component
// classes take their objects from the pool of their own type.
#include "platform/ecs/block_allocator.h"

#include "test_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using ecs::detail::BlockPool;

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

TEST(BlockPool, TwoPoolsOfOneSizeEachKeepTheirBlocksSideBySide) {
  BlockPool first, second;
  std::vector<void*> a, b;
  for (int i = 0; i < 8; ++i) {  // interleaved, as two component types made entity by entity
    a.push_back(first.Allocate(24));
    b.push_back(second.Allocate(24));
  }
  EXPECT_EQ(first.blockSize(), 32u) << "rounded up to the 16-byte granule";
  for (std::size_t i = 1; i < a.size(); ++i) {
    EXPECT_EQ(Address(a[i]) - Address(a[i - 1]), 32u) << i;
    EXPECT_EQ(Address(b[i]) - Address(b[i - 1]), 32u) << i;
  }
  for (void* p : a) first.Free(p);
  for (void* p : b) second.Free(p);
}

TEST(BlockPool, AFreedBlockComesBackFirstAndOnlyFromItsOwnPool) {
  BlockPool first, second;
  void* x = first.Allocate(16);
  void* y = first.Allocate(16);
  first.Free(x);
  void* fromSecond = second.Allocate(16);
  EXPECT_NE(fromSecond, x);
  EXPECT_EQ(first.Allocate(16), x);
  void* fresh = first.Allocate(16);
  EXPECT_NE(fresh, x);
  EXPECT_NE(fresh, y);
}

// Chunks start at 1 KiB and double: a pool that holds a few objects costs little.
TEST(BlockPool, ChunksStartSmallAndDouble) {
  BlockPool pool;
  struct Run {
    std::size_t blocks;  // of 64 bytes, in one chunk
  };
  for (const Run& run : {Run{16}, Run{32}, Run{64}}) {
    SCOPED_TRACE(run.blocks);
    void* first = pool.Allocate(64);
    for (std::size_t i = 1; i < run.blocks; ++i) EXPECT_EQ(Address(pool.Allocate(64)), Address(first) + 64 * i);
  }
}

// A large pool made alongside another (component objects alongside their entities) keeps
// its blocks in stretches of megabytes, not in short chunks among the other pool's.
TEST(BlockPool, ALargePoolKeepsItsBlocksInLongStretches) {
  BlockPool objects, others;
  constexpr std::size_t kBlock = 256;
  constexpr std::size_t kMade = (4u << 20) / kBlock;  // 4 MiB of blocks
  std::vector<void*> made, between;
  for (std::size_t i = 0; i < kMade; ++i) {
    made.push_back(objects.Allocate(kBlock));
    between.push_back(others.Allocate(16));
  }
  std::size_t longest = 1, current = 1, longestStart = 0;
  for (std::size_t i = 1; i < made.size(); ++i) {
    current = Address(made[i]) == Address(made[i - 1]) + kBlock ? current + 1 : 1;
    if (current > longest) {
      longest = current;
      longestStart = i + 1 - current;
    }
  }
  EXPECT_GE(longest * kBlock, std::size_t{1} << 20) << longest << " blocks side by side at most";
#if defined(__linux__)
  // The largest chunks start on a huge-page boundary, so that the kernel can back each with one.
  EXPECT_EQ(Address(made[longestStart]) % (std::size_t{2} << 20), 0u);
#endif
  for (void* p : made) objects.Free(p);
  for (void* p : between) others.Free(p);
}

TEST(BlockPool, ABlockLargerThanTheFirstChunkGetsAChunkOfItsSize) {
  BlockPool pool;
  char* a = static_cast<char*>(pool.Allocate(3000));
  char* b = static_cast<char*>(pool.Allocate(3000));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  a[0] = a[3007] = b[0] = b[3007] = 1;  // both usable to their end (the sanitizer build checks)
  EXPECT_GE(b > a ? b - a : a - b, 3008);
}

TEST(ComponentBlocks, EachComponentTypeAllocatesFromItsOwnPool) {
  auto& scores = ecs::TypeBlocks<ecstest::ScoreComponent>();
  auto& stacks = ecs::TypeBlocks<ecstest::ModalStackComponent>();
  ASSERT_NE(&scores, &stacks);
  static_assert(sizeof(ecstest::ScoreComponent) == sizeof(ecstest::ModalStackComponent));
  const std::size_t scoresBefore = scores.live(), stacksBefore = stacks.live();
  std::vector<std::unique_ptr<ecs::IComponent>> made;
  for (int i = 0; i < 3; ++i) {
    made.emplace_back(new ecstest::ScoreComponent());
    made.emplace_back(new ecstest::ModalStackComponent());
  }
  EXPECT_EQ(scores.live() - scoresBefore, 3u);
  EXPECT_EQ(stacks.live() - stacksBefore, 3u);
  made.clear();  // deleted through the interface: back to the pool of their own type
  EXPECT_EQ(scores.live(), scoresBefore);
  EXPECT_EQ(stacks.live(), stacksBefore);
}

}  // namespace
