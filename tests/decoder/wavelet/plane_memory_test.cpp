// Plane memory: large blocks given back are handed out again, small ones and those over the
// limit are not kept, and a decoder's end lets every kept block of its thread go; each thread
// has its own limit and releases only its own blocks.
#include "decoder/wavelet/plane_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace Orvex {
namespace {

bool aligned(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 64 == 0; }

TEST(PlaneMemory, HandsALargeBlockGivenBackOutAgainForAboutItsSize) {
  PlaneMemory::release_kept();
  const std::size_t size = PlaneMemory::kSmallestKept * 4;
  void* first = PlaneMemory::take(size);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(aligned(first));
  std::memset(first, 0x5A, size);  // every byte is the caller's
  PlaneMemory::give_back(first);
  EXPECT_EQ(PlaneMemory::kept_bytes(), size);
  // Too large for it, and so small that it would waste more than half: fresh blocks.
  void* larger = PlaneMemory::take(size + 1);
  void* smaller = PlaneMemory::take(size / 2 - 1);
  EXPECT_NE(larger, first);
  EXPECT_NE(smaller, first);
  void* again = PlaneMemory::take(size - 100);
  EXPECT_EQ(again, first);
  EXPECT_EQ(PlaneMemory::kept_bytes(), 0u);
  for (void* p : {larger, smaller, again}) PlaneMemory::give_back(p);
  PlaneMemory::release_kept();
  EXPECT_EQ(PlaneMemory::kept_bytes(), 0u);
}

TEST(PlaneMemory, KeepsNoSmallBlocksAndNothingBeyondItsLimit) {
  PlaneMemory::release_kept();
  void* small = PlaneMemory::take(PlaneMemory::kSmallestKept - 1);
  ASSERT_NE(small, nullptr);
  EXPECT_TRUE(aligned(small));
  PlaneMemory::give_back(small);
  EXPECT_EQ(PlaneMemory::kept_bytes(), 0u);
  PlaneMemory::give_back(nullptr);

  const std::size_t size = PlaneMemory::kMostKept / 3;
  std::vector<void*> blocks;
  for (int i = 0; i < 4; ++i) blocks.push_back(PlaneMemory::take(size));
  for (void* p : blocks) PlaneMemory::give_back(p);
  EXPECT_EQ(PlaneMemory::kept_bytes(), 3 * size);
  PlaneMemory::release_kept();
  EXPECT_EQ(PlaneMemory::kept_bytes(), 0u);
  // A size no block can have.
  EXPECT_EQ(PlaneMemory::take(static_cast<std::size_t>(-1)), nullptr);
}

TEST(PlaneMemory, EachThreadKeepsUpToItsOwnLimitAndReleasesOnlyItsOwnBlocks) {
  PlaneMemory::release_kept();
  const std::size_t size = PlaneMemory::kMostKept / 3;
  std::vector<void*> mine;
  for (int i = 0; i < 3; ++i) mine.push_back(PlaneMemory::take(size));
  for (void* p : mine) PlaneMemory::give_back(p);
  ASSERT_EQ(PlaneMemory::kept_bytes(), 3 * size);

  std::size_t seen_by_other = 1, kept_by_other = 0, kept_after_release = 1;
  void* from_other = nullptr;
  std::thread other([&] {
    seen_by_other = PlaneMemory::kept_bytes();
    void* block = PlaneMemory::take(2 * size);  // larger than any kept block: a new one
    from_other = block;
    PlaneMemory::give_back(block);
    kept_by_other = PlaneMemory::kept_bytes();
    PlaneMemory::release_kept();
    kept_after_release = PlaneMemory::kept_bytes();
  });
  other.join();
  EXPECT_EQ(seen_by_other, 0u);
  // Kept although this thread holds its whole limit already.
  EXPECT_EQ(kept_by_other, 2 * size);
  EXPECT_EQ(kept_after_release, 0u);
  // The other thread's release left this thread's blocks kept.
  EXPECT_EQ(PlaneMemory::kept_bytes(), 3 * size);
  for (void* p : mine) EXPECT_NE(p, from_other);
  void* again = PlaneMemory::take(size);
  EXPECT_TRUE(again == mine[0] || again == mine[1] || again == mine[2]);
  PlaneMemory::give_back(again);
  PlaneMemory::release_kept();
  EXPECT_EQ(PlaneMemory::kept_bytes(), 0u);
}

TEST(PlaneMemory, ABlockKeptByAnotherThreadIsHandedOutAgain) {
  PlaneMemory::release_kept();
  const std::size_t size = PlaneMemory::kSmallestKept * 2;
  void* given = nullptr;
  std::thread other([&] {
    given = PlaneMemory::take(size);
    PlaneMemory::give_back(given);
  });
  other.join();
  // A thread that ended without a release leaves its blocks to the others.
  void* taken = PlaneMemory::take(size);
  EXPECT_EQ(taken, given);
  PlaneMemory::give_back(taken);
  PlaneMemory::release_kept();
  EXPECT_EQ(PlaneMemory::kept_bytes(), 0u);
}

}  // namespace
}  // namespace Orvex
