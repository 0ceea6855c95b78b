// The band table cache: tables built once per key and kept, dropped when their block is done or
// when the cache is full (the one used longest ago first).
#include "decoder/wavelet/band_table_cache.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>

namespace Orvex {
namespace {

// Tables whose one code (a single 0 bit) stands for symbol s.
BandTables tables_for(std::uint8_t s) {
  const std::array<std::uint8_t, 16> bits = {1};
  const std::array<std::uint8_t, 1> huffval = {s};
  return BandTables{HuffmanTable(bits, huffval), std::nullopt};
}

int leaf_symbol(const BandTables& tables) {
  return tables.huffman.left(0) - HuffmanTable::kLeafBase;
}

BandTableCache::Key key(int block, float step = 1.0f) {
  return {3, block, 0, std::bit_cast<std::uint32_t>(step)};
}

TEST(BandTableCache, BuildsEachKeyOnceUntilItIsForgotten) {
  BandTableCache cache;
  int builds = 0;
  auto get = [&](const BandTableCache::Key& k, std::uint8_t s) {
    return leaf_symbol(cache.get(k, [&] {
      ++builds;
      return tables_for(s);
    }));
  };
  EXPECT_EQ(get(key(1), 7), 7);
  EXPECT_EQ(get(key(1), 9), 7) << "kept, not built again";
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(get(key(1, 0.5f), 9), 9) << "another step is another key";
  EXPECT_EQ(builds, 2);
  cache.forget(key(1));
  EXPECT_EQ(get(key(1), 11), 11);
  EXPECT_EQ(builds, 3);
  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
}

TEST(BandTableCache, AFullCacheDropsTheTablesUsedLongestAgo) {
  BandTableCache cache(2);
  int builds = 0;
  auto get = [&](int block) {
    cache.get(key(block), [&] {
      ++builds;
      return tables_for(static_cast<std::uint8_t>(block));
    });
  };
  get(1);
  get(2);
  get(1);  // 2 is now the oldest
  get(3);
  EXPECT_EQ(cache.size(), 2u);
  get(1);
  EXPECT_EQ(builds, 3) << "1 stayed";
  get(2);
  EXPECT_EQ(builds, 4) << "2 went";

  // Without room, each call builds the tables for itself.
  BandTableCache none(0);
  none.get(key(1), [&] {
    ++builds;
    return tables_for(1);
  });
  none.get(key(1), [&] {
    ++builds;
    return tables_for(1);
  });
  EXPECT_EQ(builds, 6);
  EXPECT_EQ(none.size(), 0u);
}

}  // namespace
}  // namespace Orvex
