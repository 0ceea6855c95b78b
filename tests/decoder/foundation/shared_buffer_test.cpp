// SharedBuffer: allocation, sharing between copies and release.
#include "decoder/foundation/shared_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace Orvex {
namespace {

// Follows blocks through allocation, sharing and replacement. Copies point at the same block, and
// allocate gives only its own buffer a new one, so a block lives until its last holder lets go. A
// null result from allocate means failure, not a size of zero.
TEST(SharedBuffer, StartsEmpty) {
  const SharedBuffer<std::uint8_t> buffer;
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(buffer.data(), nullptr);
  EXPECT_EQ(buffer.size(), 0u);
}

TEST(SharedBuffer, AllocatesAZeroedBlock) {
  SharedBuffer<std::uint8_t> buffer;
  std::uint8_t* block = buffer.allocate(100);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(buffer.data(), block);
  EXPECT_EQ(buffer.size(), 100u);
  for (std::size_t i = 0; i < 100; ++i) EXPECT_EQ(block[i], 0);
}

TEST(SharedBuffer, CopiesShareTheBlockUntilOneAllocatesAnew) {
  SharedBuffer<std::uint8_t> original;
  std::uint8_t* block = original.allocate(16);
  block[3] = 42;
  SharedBuffer<std::uint8_t> copy(original);
  EXPECT_EQ(copy.data(), block);

  std::uint8_t* fresh = original.allocate(8);  // the copy keeps the old block alive
  EXPECT_NE(fresh, nullptr);
  EXPECT_EQ(copy.data()[3], 42);
  EXPECT_EQ(copy.size(), 16u);
  EXPECT_EQ(original.size(), 8u);

  SharedBuffer<std::uint8_t> assigned;
  assigned = copy;
  const SharedBuffer<std::uint8_t>& alias = assigned;
  // Self-assignment, made through a reference. The next line takes copy off the old block and
  // leaves assigned as its only holder, so a hold lost here would free the block before the 42 is
  // read.
  assigned = alias;
  copy = original;
  EXPECT_EQ(assigned.data()[3], 42);
  EXPECT_EQ(copy.data(), original.data());
}

TEST(SharedBuffer, AFailedAllocationLeavesTheBufferEmpty) {
  SharedBuffer<std::uint8_t> buffer;
  buffer.allocate(10);
  // The failed request also drops the 10-byte block held before, so callers cannot fall back on
  // the old contents.
  EXPECT_EQ(buffer.allocate(std::numeric_limits<std::size_t>::max()), nullptr);
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(buffer.size(), 0u);
  EXPECT_NE(buffer.allocate(0), nullptr);  // an empty block is still a block
}

}  // namespace
}  // namespace Orvex
