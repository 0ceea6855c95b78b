// Plane memory: large blocks given back are handed out again, small ones and those over the
// limit are not kept, and a decoder's end lets every kept block go.
#include "decoder/wavelet/plane_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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

}  // namespace
}  // namespace Orvex
