// The Huffman tree from BITS and HUFFVAL, its look-up table, and the tables it must refuse.
#include "decoder/wavelet/huffman_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <string>
#include <vector>

#include "decoder/foundation/data_format_exception.h"
#include "decoder/wavelet/code_block_alphabet.h"
#include "tests/decoder/wavelet/code_block_writer.h"

namespace Orvex {
namespace {

using Bits = std::array<std::uint8_t, 16>;

HuffmanTable table_of(const test::TestCode& code) { return HuffmanTable(code.bits, code.huffval); }

TEST(HuffmanTable, ThreadsCanonicalCodesIntoTheTree) {
  // Two codes of length 2 (00, 01) and one of length 3 (100).
  const Bits bits = {0, 2, 1};
  const std::vector<std::uint8_t> huffval = {5, 6, 7};
  const HuffmanTable t(bits, huffval);
  const int n1 = t.left(0), n2 = t.right(0);
  ASSERT_LT(n1, 256);
  ASSERT_LT(n2, 256);
  EXPECT_EQ(t.left(n1), 256 + 5);
  EXPECT_EQ(t.right(n1), 256 + 6);
  const int n3 = t.left(n2);
  ASSERT_LT(n3, 256);
  EXPECT_EQ(t.left(n3), 256 + 7);
  EXPECT_EQ(t.right(n3), HuffmanTable::kUnused);
  EXPECT_EQ(t.right(n2), HuffmanTable::kUnused);
}

TEST(HuffmanTable, AllZeroCountsGiveATreeOfUnusedBranches) {
  const Bits bits{};
  const HuffmanTable t(bits, {});
  EXPECT_EQ(t.left(0), HuffmanTable::kUnused);
  EXPECT_EQ(t.right(0), HuffmanTable::kUnused);
  EXPECT_EQ(t.lookup(0).slot(), HuffmanTable::kUnused);
  EXPECT_EQ(t.lookup(0).length, 1);
}

// Walks prefix (kLookupBits bits) through the tree as the plain decoder would.
HuffmanTable::Lookup walk(const HuffmanTable& t, unsigned prefix) {
  int node = 0;
  for (int depth = 1; depth <= HuffmanTable::kLookupBits; ++depth) {
    node = t.child(node, (prefix >> (HuffmanTable::kLookupBits - depth)) & 1u);
    if (node < HuffmanTable::kLeafBase) continue;
    HuffmanTable::Lookup e{static_cast<std::uint8_t>(depth), false, 0, 0,
                           static_cast<std::uint32_t>(node)};
    if (node != HuffmanTable::kUnused && kSymbolMeanings[node - 256].extra_bits == 0) {
      e.direct = true;
      e.advance = static_cast<std::uint8_t>(kSymbolMeanings[node - 256].advance);
      e.value = static_cast<std::int8_t>(kSymbolMeanings[node - 256].value);
      e.payload = static_cast<std::uint32_t>(kSymbolMeanings[node - 256].value);
    }
    return e;
  }
  return {HuffmanTable::kLookupBits, false, 0, 0, static_cast<std::uint32_t>(node)};
}

void expect_same_entry(const HuffmanTable::Lookup& got, const HuffmanTable::Lookup& expected,
                       unsigned p) {
  ASSERT_EQ(got.payload, expected.payload) << p;
  ASSERT_EQ(got.length, expected.length) << p;
  ASSERT_EQ(got.direct, expected.direct) << p;
  ASSERT_EQ(got.advance, expected.advance) << p;
  ASSERT_EQ(got.value, expected.value) << p;
}

std::vector<test::TestCode> lookup_test_codes() {
  // The test code has codes up to 16 bits and unused branches; the second one is a complete
  // code over all 256 symbols (lengths 7 to 10).
  std::vector<std::pair<int, int>> full;
  for (int s = 0; s < 256; ++s) full.push_back({s, s < 64 ? 7 : s < 160 ? 8 : s < 192 ? 9 : 10});
  return {test::default_test_code(), test::make_test_code(full)};
}

TEST(HuffmanTable, LookupAgreesWithTheTreeWalkForEveryPrefix) {
  for (const test::TestCode& code : lookup_test_codes()) {
    const HuffmanTable t = table_of(code);
    for (unsigned p = 0; p < (1u << HuffmanTable::kLookupBits); ++p)
      expect_same_entry(t.lookup(p), walk(t, p), p);
  }
}

TEST(HuffmanTable, DequantisingLookupCarriesTheCoefficientOfEachDirectSymbol) {
  for (const test::TestCode& code : lookup_test_codes())
    for (float step : {10.0f, 0.37f, 1234.5f}) {
      const ReconstructionTable coefficient(step);
      const HuffmanTable t(code.bits, code.huffval, coefficient);
      for (unsigned p = 0; p < (1u << HuffmanTable::kLookupBits); ++p) {
        HuffmanTable::Lookup expected = walk(t, p);
        if (expected.direct)
          expected.payload = std::bit_cast<std::uint32_t>(coefficient(expected.value));
        expect_same_entry(t.lookup(p), expected, p);
      }
    }
}

// The tree built code by code from the root, as the canonical assignment reads: the oracle of
// the table's own build, which starts each code below the prefix it shares with the one before.
// Empty when the counts cannot make a tree.
std::vector<std::int16_t> tree_from_the_root(const Bits& bits, const std::vector<std::uint8_t>& v) {
  std::vector<std::int16_t> slots(2 * HuffmanTable::kNodes, HuffmanTable::kUnused);
  int next_free = 1, k = 0;
  std::uint32_t code = 0;
  for (int length = 1; length <= 16; ++length, code <<= 1)
    for (int i = 0; i < bits[length - 1]; ++i, ++code, ++k) {
      if (code >= (1u << length)) return {};
      int node = 0;
      for (int b = length - 1; b >= 0; --b) {
        std::int16_t& slot = slots[2 * node + ((code >> b) & 1)];
        if (b == 0) {
          if (slot != HuffmanTable::kUnused) return {};
          slot = static_cast<std::int16_t>(256 + v[k]);
        } else if (slot == HuffmanTable::kUnused) {
          if (next_free >= HuffmanTable::kNodes) return {};
          node = slot = static_cast<std::int16_t>(next_free++);
        } else if (slot >= 256) {
          return {};
        } else {
          node = slot;
        }
      }
    }
  return slots;
}

TEST(HuffmanTable, TreeAndLookupEqualTheCodesThreadedFromTheRoot) {
  std::mt19937 random(11);
  int built = 0, refused = 0;
  for (int round = 0; round < 3000; ++round) {
    Bits bits{};
    // Mostly sets that fit (a Kraft sum near one), some that overflow or leave gaps.
    int total = 0;
    double kraft = 0.0;
    const double aim = 0.7 + 0.4 * (random() % 1000) / 1000.0;
    for (int length = 1; length <= 16 && total < 256; ++length) {
      int n = static_cast<int>(random() % (length < 4 ? 2 : 40));
      n = std::min({n, 256 - total, 127});
      while (n > 0 && kraft + n / double(1 << length) > aim) --n;
      bits[length - 1] = static_cast<std::uint8_t>(n);
      total += n, kraft += n / double(1 << length);
    }
    if (round % 5 == 0) bits[random() % 16] += static_cast<std::uint8_t>(random() % 4);
    std::vector<std::uint8_t> huffval(256);
    for (std::uint8_t& v : huffval) v = static_cast<std::uint8_t>(random());
    const std::vector<std::int16_t> expected = tree_from_the_root(bits, huffval);
    try {
      const HuffmanTable t(bits, huffval);
      ASSERT_FALSE(expected.empty()) << round;
      for (int n = 0; n < HuffmanTable::kNodes; ++n) {
        ASSERT_EQ(t.left(n), expected[2 * n]) << round << " node " << n;
        ASSERT_EQ(t.right(n), expected[2 * n + 1]) << round << " node " << n;
      }
      // The look-up is filled from the codes, not the tree: gaps and long codes included.
      for (unsigned p = 0; p < (1u << HuffmanTable::kLookupBits); ++p)
        expect_same_entry(t.lookup(p), walk(t, p), p);
      ++built;
    } catch (const DataFormatException&) {
      ASSERT_TRUE(expected.empty()) << round;
      ++refused;
    }
  }
  EXPECT_GT(built, 1000);
  EXPECT_GT(refused, 100);
}

struct BadTable {
  const char* what;
  Bits bits;
  std::size_t symbols;
};

class HuffmanTableRejects : public testing::TestWithParam<BadTable> {};

TEST_P(HuffmanTableRejects, AsAFormatError) {
  const BadTable& c = GetParam();
  std::vector<std::uint8_t> huffval(c.symbols);
  for (std::size_t i = 0; i < huffval.size(); ++i) huffval[i] = static_cast<std::uint8_t>(i);
  try {
    HuffmanTable t(c.bits, huffval);
    FAIL() << c.what << " accepted";
  } catch (const DataFormatException& e) {
    EXPECT_EQ(std::string(e.message()),
              "Invalid data format. Error decompressing MrSID file. Possible file corruption.");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, HuffmanTableRejects,
    testing::Values(
        // A count the block reader sums as a negative byte.
        BadTable{"count of 128", {0, 0, 0, 0, 0, 0, 0, 128}, 256},
        BadTable{"sum of 257", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 127, 127, 3}, 257},
        BadTable{"fewer symbols than codes", {0, 2, 1}, 2},
        // Three codes of one bit: the third does not fit in its length.
        BadTable{"over-subscribed", {3}, 3},
        BadTable{
            "over-subscribed at 16 bits", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3}, 18},
        // 256 codes of 14 to 16 bits below one long zero prefix need more than 256 nodes.
        BadTable{
            "more than 256 nodes", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 127, 127}, 256}));

}  // namespace
}  // namespace Orvex
