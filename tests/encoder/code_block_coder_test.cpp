/*
 * Checks the step from quantised coefficients to the bytes of one code block, mostly by coding
 * small blocks and decoding them again with a reference decoder. The coefficients become symbol
 * events while a count is kept per symbol; the counts give a Huffman table, and that table turns
 * the same events into stuffed bits. The order matters, because the table must cover the symbols
 * that the events use. Some tests stop at the events, and the last one drives the bit writer
 * alone.
 */
#include "encoder/code_block_coder.h"

#include <gtest/gtest.h>

#include <random>

#include "encoder/stuffed_bit_writer.h"
#include "tests/encoder/reference_decoder.h"

namespace Orvex {
namespace {

struct Coded {
  HuffmanSpec table;
  std::vector<std::uint8_t> bytes;
  std::vector<SymbolEvent> events;
};

// Works in two passes: the first gathers events and counts, the second writes those events with
// the table built from the counts. An all-zero block leaves after the first pass with a fixed
// empty stream.
Coded code(const std::vector<std::int32_t>& q, int width, int height) {
  Coded c;
  std::array<std::uint32_t, 256> counts{};
  if (!append_code_block_events(q.data(), width, height, width, c.events, counts)) {
    write_empty_code_block(c.bytes);
    c.table = build_huffman_spec(counts);
    return c;
  }
  c.table = build_huffman_spec(counts);
  write_code_block(make_encoding_table(c.table), c.events.data(), c.events.size(), c.bytes);
  return c;
}

// Takes the vector by value, so the caller's bytes stay as coded and can be given another tail.
std::vector<std::uint8_t> with_tail(std::vector<std::uint8_t> bytes, std::uint8_t a,
                                    std::uint8_t b) {
  bytes.push_back(a);
  bytes.push_back(b);
  return bytes;
}

TEST(CodeBlockCoderTest, ValuesPickTheirSymbols) {
  const std::vector<std::int32_t> q = {-73, 75, 76, -76, 255, -255, 256, 32767, -32768, 32768};
  std::vector<SymbolEvent> events;
  std::array<std::uint32_t, 256> counts{};
  ASSERT_TRUE(append_code_block_events(q.data(), 10, 1, 10, events, counts));
  ASSERT_EQ(events.size(), 10u);
  const int symbols[] = {107, 255, 101, 102, 101, 102, 103, 103, 103, 104};
  // -32768 and 32768 share the extra bits 0x8000, so only symbols 103 and 104 tell them apart. -73
  // and 75 need no extra bits: their symbols are the value plus 180.
  const std::uint32_t extras[] = {0, 0, 76, 76, 255, 255, 256, 32767, 0x8000, 0x8000};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(symbol_of(events[i]), symbols[i]) << i;
    EXPECT_EQ(extra_of(events[i]), extras[i]) << i;
  }
}

TEST(CodeBlockCoderTest, ZeroRunsPickTheirSymbolsAndCoverTheBlockEnd) {
  struct Case {
    int run;
    std::vector<int> symbols;
  };
  // A run above 65535 is split: 65735 is 65535 + 200, giving 106 and then 105, while 70000 leaves
  // 4465, which needs a second 106.
  const Case cases[] = {{1, {1}},          {100, {100}},        {101, {105}},
                        {255, {105}},      {256, {106}},        {65535, {106}},
                        {65536, {106, 1}}, {65735, {106, 105}}, {70000, {106, 106}}};
  for (const Case& c : cases) {
    std::vector<std::int32_t> q(static_cast<std::size_t>(c.run) + 1, 0);
    q[0] = 3;  // then the run reaches the block's end
    std::vector<SymbolEvent> events;
    std::array<std::uint32_t, 256> counts{};
    append_code_block_events(q.data(), static_cast<int>(q.size()), 1, 0, events, counts);
    ASSERT_EQ(events.size(), c.symbols.size() + 1) << c.run;
    for (std::size_t i = 0; i < c.symbols.size(); ++i) {
      EXPECT_EQ(symbol_of(events[i + 1]), c.symbols[i]) << c.run;
    }
  }
}

TEST(CodeBlockCoderTest, AllZeroBlockIsAnEmptyStream) {
  const std::vector<std::int32_t> q(64, 0);
  const Coded c = code(q, 8, 8);
  EXPECT_EQ(c.bytes, (std::vector<std::uint8_t>{0xFF, 0xA3, 0xFF, 0xD0}));
  EXPECT_EQ(testing::decode_code_block(c.table, with_tail(c.bytes, 0xFF, 0xA3), 8, 8), q);
}

TEST(CodeBlockCoderTest, RandomBlocksDecodeBackWhateverFollowsThem) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 300; ++trial) {
    const int width = 1 + static_cast<int>(rng() % 40);
    const int height = 1 + static_cast<int>(rng() % 40);
    std::vector<std::int32_t> q(static_cast<std::size_t>(width) * height);
    const int kind = trial % 3;
    for (auto& v : q) {
      const std::uint32_t r = rng();
      if (kind == 0) v = static_cast<std::int32_t>(r % 5) - 2;  // dense small
      if (kind == 1) v = (r % 10 == 0) ? static_cast<std::int32_t>(r % 2001) - 1000 : 0;
      // Gives -32768 to 32768, both ends included; with about one hit in fifty, a small block can
      // also come out all zero.
      if (kind == 2) v = (r % 50 == 0) ? static_cast<std::int32_t>(r % 65537) - 32768 : 0;
    }
    const Coded c = code(q, width, height);
    // FF 00 looks like a stuffed data byte, so the decoder must stop by its sample count, not by a
    // marker.
    for (const auto& tail : {std::pair<int, int>{0xFF, 0xA3}, {0xFF, 0xFF}, {0xFF, 0x00}}) {
      const auto bytes = with_tail(c.bytes, tail.first, tail.second);
      ASSERT_EQ(testing::decode_code_block(c.table, bytes, width, height), q) << trial;
    }
  }
}

TEST(CodeBlockCoderTest, FFBytesAreStuffedAndReadBackInCodeWordsAndExtraBits) {
  // A table where symbol 101's code is all ones, followed by extra bits 0xFF:
  // FF bytes appear both inside code words and inside extra bits.
  std::vector<std::int32_t> q;
  for (int i = 0; i < 50; ++i) q.push_back(i % 2 ? 255 : 1);
  const Coded c = code(q, 50, 1);
  int ff = 0;
  // Starts after the two leading marker bytes, whose FF has no 00 behind it.
  for (std::size_t i = 2; i + 1 < c.bytes.size(); ++i) {
    if (c.bytes[i] == 0xFF) {
      ++ff;
      EXPECT_EQ(c.bytes[i + 1], 0x00);
    }
  }
  EXPECT_GT(ff, 0);
  EXPECT_EQ(testing::decode_code_block(c.table, with_tail(c.bytes, 0xFF, 0xD0), 50, 1), q);
}

TEST(StuffedBitWriterTest, PadsWithZeroBitsAndStuffsAfterFF) {
  std::vector<std::uint8_t> out;
  StuffedBitWriter writer(out);
  writer.put(0xFFF, 12);
  writer.put(0b1, 1);
  writer.finish();
  // Twelve ones fill FF, which brings in the stuffed 00, and leave 1111; one more 1 and three
  // padding zeros make 11111000, or F8.
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0xFF, 0x00, 0xF8}));
}

}  // namespace
}  // namespace Orvex
