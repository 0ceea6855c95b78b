// The cache of resume states: looked up by all four key fields, replaced, and dropped.
#include "decoder/wavelet/code_block_state_cache.h"

#include <gtest/gtest.h>

namespace Orvex {
namespace {

TEST(CodeBlockStateCache, KeepsReplacesAndDropsStatesByTheirFullKey) {
  CodeBlockStateCache cache;
  const CodeBlockStateCache::Key key{0, 3, 5, 7};
  EXPECT_EQ(cache.find(key), nullptr);
  cache.update(key, CodeBlockState{10, 0xAB, 3, 40, 40});
  // Keys that differ in any one field are other blocks.
  for (const CodeBlockStateCache::Key other :
       {CodeBlockStateCache::Key{1, 3, 5, 7}, {0, 4, 5, 7}, {0, 3, 6, 7}, {0, 3, 5, 8}})
    EXPECT_EQ(cache.find(other), nullptr);
  ASSERT_NE(cache.find(key), nullptr);
  EXPECT_EQ(cache.find(key)->counter, 40);
  cache.update(key, CodeBlockState{12, 0x01, 0, 64, 60});
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(*cache.find(key), (CodeBlockState{12, 0x01, 0, 64, 60}));
  cache.update(key, std::nullopt);
  EXPECT_EQ(cache.find(key), nullptr);
  cache.update({1, 1, 1, 1}, CodeBlockState{});
  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
}

}  // namespace
}  // namespace Orvex
