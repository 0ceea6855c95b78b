/*
 * Tests the building of length-limited Huffman codes from symbol counts, and the canonical code
 * table derived from them. Most tests build a spec with build_huffman_spec and pass it to
 * expect_valid, which checks completeness, distinct values and a code for every counted symbol.
 * Optimality is judged by comparing coded_bits with a separately computed Huffman cost. The
 * remaining cases press on the limits: 16 bits per code, 127 codes per length, and fewer than two
 * used symbols.
 */
#include "encoder/huffman_code_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace Orvex {
namespace {

using Counts = std::array<std::uint32_t, 256>;

// Sum over codes of 2^(16 - length): exactly 65536 for a complete code.
std::uint32_t kraft_sum(const HuffmanSpec& spec) {
  // Two codes of 1 bit give 2 << 15 = 65536. A smaller sum would mean unused branches, a larger
  // one codes that collide.
  std::uint32_t sum = 0;
  for (int i = 0; i < 16; ++i) sum += static_cast<std::uint32_t>(spec.bits[i]) << (15 - i);
  return sum;
}

void expect_valid(const HuffmanSpec& spec, const Counts& counts) {
  int total = 0;
  for (int i = 0; i < 16; ++i) {
    EXPECT_LE(spec.bits[i], 127) << "length " << i + 1;
    total += spec.bits[i];
  }
  EXPECT_EQ(static_cast<std::size_t>(total), spec.values.size());
  EXPECT_EQ(kraft_sum(spec), 65536u);
  const std::set<int> distinct(spec.values.begin(), spec.values.end());
  EXPECT_EQ(distinct.size(), spec.values.size());
  const HuffmanEncodingTable table = make_encoding_table(spec);
  for (int v = 0; v < 256; ++v) {
    // Only counted symbols must have a code. Others may have one too, as the filler beside a
    // single used symbol does.
    if (counts[v] > 0) {
      EXPECT_GT(table.length[v], 0) << "symbol " << v;
    }
  }
}

// Cost of the unrestricted Huffman code, by merging the two smallest weights.
std::uint64_t unrestricted_cost(const Counts& counts) {
  std::multiset<std::uint64_t> weights;
  for (auto c : counts) {
    if (c) weights.insert(c);
  }
  std::uint64_t cost = 0;
  while (weights.size() > 1) {
    const std::uint64_t a = *weights.begin();
    weights.erase(weights.begin());
    const std::uint64_t b = *weights.begin();
    weights.erase(weights.begin());
    cost += a + b;
    weights.insert(a + b);
  }
  return cost;
}

TEST(HuffmanCodeBuilderTest, RandomCountsGiveCompleteOptimalCodes) {
  std::mt19937 rng(5);
  for (int trial = 0; trial < 200; ++trial) {
    Counts counts{};
    const int used = 2 + static_cast<int>(rng() % 200);
    // Draws may hit the same symbol again and replace its count, so `used` is an upper bound on
    // the distinct symbols.
    for (int i = 0; i < used; ++i) counts[rng() % 256] = 1 + rng() % 1000;
    const HuffmanSpec spec = build_huffman_spec(counts);
    expect_valid(spec, counts);
    // No length limit is reached with such counts, so the code is optimal.
    EXPECT_EQ(coded_bits(make_encoding_table(spec), counts), unrestricted_cost(counts));
  }
}

TEST(HuffmanCodeBuilderTest, SkewedCountsAreLimitedToSixteenBits) {
  Counts counts{};
  std::uint32_t a = 1, b = 1;
  for (int v = 0; v < 40; ++v) {  // Fibonacci weights want codes of up to 39 bits
    counts[v] = a;
    const std::uint32_t next = a + b;
    a = b;
    b = next;
  }
  const HuffmanSpec spec = build_huffman_spec(counts);
  expect_valid(spec, counts);
  for (int v = 0; v < 40; ++v) EXPECT_LE(make_encoding_table(spec).length[v], 16);
}

TEST(HuffmanCodeBuilderTest, EvenCountsNeverPutMoreThan127CodesOnOneLength) {
  struct Case {
    int symbols;
    std::uint32_t spread;
  };
  // Equal counts crowd the codes onto one or two lengths. An optimal code for 256 equal symbols
  // would put all 256 on 8 bits, and for 200 it would put 144 there. With 130 symbols, 126 codes
  // of 7 bits and 4 of 8 bits just fit the limit.
  for (const Case c : {Case{256, 0}, Case{255, 0}, Case{200, 0}, Case{256, 3}, Case{130, 0}}) {
    std::mt19937 rng(c.symbols);
    Counts counts{};
    for (int v = 0; v < c.symbols; ++v) counts[v] = 1000 + (c.spread ? rng() % c.spread : 0);
    const HuffmanSpec spec = build_huffman_spec(counts);
    expect_valid(spec, counts);
  }
}

// A complete code needs at least two leaves, so a lone symbol is paired with a second value, and
// the used symbol comes first.
TEST(HuffmanCodeBuilderTest, FewSymbolsGetTwoOneBitCodes) {
  Counts none{};
  HuffmanSpec spec = build_huffman_spec(none);
  EXPECT_EQ(spec.bits[0], 2);
  EXPECT_EQ(kraft_sum(spec), 65536u);
  Counts one{};
  one[180] = 7;
  spec = build_huffman_spec(one);
  expect_valid(spec, one);
  EXPECT_EQ(spec.values[0], 180);
}

TEST(HuffmanCodeBuilderTest, CanonicalCodesFollowTheTableOrder) {
  HuffmanSpec spec;
  spec.bits[1] = 3;  // three codes of 2 bits, two of 3 bits
  spec.bits[2] = 2;
  spec.values = {5, 9, 1, 200, 7};
  const HuffmanEncodingTable table = make_encoding_table(spec);
  // Codes count upwards within a length and shift left when the length grows: after 10 comes 11,
  // which becomes 110. Symbols take them in the order of `values`, not in numeric order.
  EXPECT_EQ(table.code[5], 0b00);
  EXPECT_EQ(table.code[9], 0b01);
  EXPECT_EQ(table.code[1], 0b10);
  EXPECT_EQ(table.code[200], 0b110);
  EXPECT_EQ(table.code[7], 0b111);
  EXPECT_EQ(table.length[7], 3);
  EXPECT_EQ(table.length[0], 0);
}

}  // namespace
}  // namespace Orvex
