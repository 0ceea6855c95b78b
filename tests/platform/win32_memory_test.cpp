// The stand-ins for Win32 global memory.
#include "platform/win32_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/win32_error.h"

namespace {

// Follows global memory blocks from GlobalAlloc through GlobalLock and GlobalSize to GlobalFree,
// which returns null once it has released a block. Pointers that are no block must be told apart
// from real ones and refused.
TEST(Win32GlobalMemory, FixedBlocksAreTheirOwnAddressAndKnowTheirSize) {
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, 3040);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalLock(block), block);
  EXPECT_EQ(GlobalSize(block), 3040u);
  std::memset(GlobalLock(block), 0xAB, 3040);  // the whole block is usable
  // Fixed blocks have no lock count, so FALSE is the normal result here and ERROR_SUCCESS marks it
  // as no failure.
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(Win32GlobalMemory, ZeroInitialisedBlocksStartZeroed) {
  HGLOBAL block = GlobalAlloc(GPTR, 1088);
  ASSERT_NE(block, nullptr);
  const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(block));
  for (int i = 0; i < 1088; ++i) ASSERT_EQ(bytes[i], 0) << i;
  GlobalFree(block);
}

TEST(Win32GlobalMemory, AnEmptyBlockIsAValidBlock) {
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, 0);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 0u);
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(Win32GlobalMemory, ImpossibleSizesFailWithOutOfMemory) {
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GlobalAlloc(GMEM_FIXED, SIZE_MAX), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  // Adding more than 8 bytes to this size would wrap round to a tiny one.
  EXPECT_EQ(GlobalAlloc(GMEM_FIXED, SIZE_MAX - 8), nullptr);
}

TEST(Win32GlobalMemory, ForeignPointersAreNoBlocks) {
  alignas(16) std::uint8_t not_a_block[64] = {};
  // Pointing into the middle keeps 32 readable bytes in front of the address.
  void* inside = not_a_block + 32;
  EXPECT_EQ(GlobalSize(inside), 0u);
  EXPECT_EQ(GlobalLock(inside), nullptr);
  // A failed GlobalFree returns its argument.
  EXPECT_EQ(GlobalFree(inside), inside);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

}  // namespace
