// The cache of resume states: looked up by all four key fields, replaced, and dropped, with
// the bytes that a state carries.
#include "decoder/wavelet/code_block_state_cache.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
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
  // Bytes carried with a state stay until an update without them or the state's removal.
  EXPECT_EQ(cache.carried(key), nullptr);
  const auto bytes = std::make_shared<const CodeBlockStateCache::Carried>(
      std::vector<std::uint8_t>{0xFF, 0xA0, 0x12});
  cache.update(key, CodeBlockState{14, 0x02, 1, 70, 70}, bytes);
  EXPECT_EQ(cache.carried(key), bytes);
  EXPECT_EQ(cache.carried({0, 3, 5, 8}), nullptr);
  cache.update(key, CodeBlockState{15, 0x02, 1, 80, 80});
  EXPECT_EQ(cache.carried(key), nullptr);
  cache.update(key, CodeBlockState{16, 0x02, 1, 90, 90}, bytes);
  cache.update(key, std::nullopt);
  EXPECT_EQ(cache.find(key), nullptr);
  EXPECT_EQ(cache.carried(key), nullptr);
  EXPECT_EQ(bytes.use_count(), 1);  // the cache let its share go
  cache.update({1, 1, 1, 1}, CodeBlockState{});
  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
}

// Thousands of keys added, replaced and dropped in random order, across the table's growth and
// with dense neighbouring keys that collide: the cache holds what a map holds, carried bytes
// included.
TEST(CodeBlockStateCache, HoldsWhatAMapHoldsThroughGrowthAndRemovals) {
  using Carried = std::shared_ptr<const CodeBlockStateCache::Carried>;
  CodeBlockStateCache cache;
  std::map<CodeBlockStateCache::Key, CodeBlockState> oracle;
  std::map<CodeBlockStateCache::Key, Carried> carried_oracle;
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> pick(0, 999);
  for (int i = 0; i < 40000; ++i) {
    const CodeBlockStateCache::Key key{pick(rng) % 3, pick(rng) % 4, pick(rng) % 22,
                                       pick(rng) % 300};
    if (pick(rng) < 400) {
      cache.update(key, std::nullopt);
      oracle.erase(key);
      carried_oracle.erase(key);
    } else {
      const CodeBlockState state{i, static_cast<std::uint32_t>(i & 0xFF), i % 8, i, i};
      Carried carried;
      if (i % 3 == 0)
        carried = std::make_shared<const CodeBlockStateCache::Carried>(
            std::vector<std::uint8_t>{static_cast<std::uint8_t>(i)});
      cache.update(key, state, carried);
      oracle[key] = state;
      carried_oracle[key] = carried;
    }
    if (i % 97 == 0) {
      ASSERT_EQ(cache.size(), oracle.size()) << i;
      for (const auto& [k, v] : oracle) {
        ASSERT_NE(cache.find(k), nullptr) << i;
        ASSERT_EQ(*cache.find(k), v) << i;
        ASSERT_EQ(cache.carried(k), carried_oracle[k]) << i;
      }
    }
    const CodeBlockState* found = cache.find(key);
    const auto it = oracle.find(key);
    ASSERT_EQ(found != nullptr, it != oracle.end()) << i;
  }
}

}  // namespace
}  // namespace Orvex
