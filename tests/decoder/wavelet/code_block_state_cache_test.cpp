// The cache of resume states: looked up by all four key fields, replaced, and dropped.
#include "decoder/wavelet/code_block_state_cache.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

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

// Thousands of keys added, replaced and dropped in random order, across the table's growth and
// with dense neighbouring keys that collide: the cache holds what a map holds.
TEST(CodeBlockStateCache, HoldsWhatAMapHoldsThroughGrowthAndRemovals) {
  CodeBlockStateCache cache;
  std::map<CodeBlockStateCache::Key, CodeBlockState> oracle;
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> pick(0, 999);
  for (int i = 0; i < 40000; ++i) {
    const CodeBlockStateCache::Key key{pick(rng) % 3, pick(rng) % 4, pick(rng) % 22,
                                       pick(rng) % 300};
    if (pick(rng) < 400) {
      cache.update(key, std::nullopt);
      oracle.erase(key);
    } else {
      const CodeBlockState state{i, static_cast<std::uint32_t>(i & 0xFF), i % 8, i, i};
      cache.update(key, state);
      oracle[key] = state;
    }
    if (i % 97 == 0) {
      ASSERT_EQ(cache.size(), oracle.size()) << i;
      for (const auto& [k, v] : oracle) {
        ASSERT_NE(cache.find(k), nullptr) << i;
        ASSERT_EQ(*cache.find(k), v) << i;
      }
    }
    const CodeBlockState* found = cache.find(key);
    const auto it = oracle.find(key);
    ASSERT_EQ(found != nullptr, it != oracle.end()) << i;
  }
}

}  // namespace
}  // namespace Orvex
