// Decoding windows of code blocks: the stream's rules, narrow windows against whole-block
// decodes, resume states, and the table-driven decoder against the plain tree walk.
#include "decoder/wavelet/code_block_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "decoder/foundation/data_format_exception.h"
#include "decoder/foundation/status.h"
#include "tests/decoder/wavelet/code_block_writer.h"

namespace Orvex {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Indices = std::vector<std::int32_t>;
using Decoder = std::optional<CodeBlockState> (*)(const HuffmanTable&,
                                                  std::span<const std::uint8_t>,
                                                  std::span<std::int32_t>, const _rectangle&,
                                                  const _rectangle&, const CodeBlockState*);

std::string format_error(StatusCode code) {
  return std::string("Invalid data format. ") + status_message(code);
}

_rectangle rect(int x0, int y0, int x1, int y1) { return _rectangle(x0, y0, 0, x1, y1, 0); }

struct Decoded {
  Indices out;
  std::optional<CodeBlockState> state;
};

Decoded decode(Decoder d, const HuffmanTable& t, const Bytes& bytes, const _rectangle& block,
               const _rectangle& window, const CodeBlockState* resume = nullptr) {
  Decoded r{Indices(static_cast<std::size_t>(window.width() * window.height()), 0), {}};
  r.state = d(t, bytes, r.out, block, window, resume);
  return r;
}

HuffmanTable default_table() {
  const test::TestCode& c = test::default_test_code();
  return HuffmanTable(c.bits, c.huffval);
}

// Sparse indices with long runs, whole zero rows, and now and then values that need escapes.
Indices random_block(int width, int height, std::mt19937& rng) {
  std::uniform_int_distribution<int> pick(0, 99);
  Indices v(static_cast<std::size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    if (pick(rng) < 20) continue;
    for (int x = 0; x < width; ++x) {
      const int p = pick(rng);
      std::int32_t& s = v[static_cast<std::size_t>(y) * width + x];
      if (p < 55)
        s = 0;
      else if (p < 90)
        s = pick(rng) % 17 - 8;
      else if (p < 96)
        s = pick(rng) * 3 - 150;
      else if (p < 98)
        s = pick(rng) * 600 - 30000;
      else
        s = p == 98 ? 32768 : -32768;
    }
  }
  return v;
}

Indices window_of(const Indices& block, int block_width, const _rectangle& w, int bx0, int by0) {
  Indices r;
  for (int y = w.y0; y <= w.y1; ++y)
    for (int x = w.x0; x <= w.x1; ++x)
      r.push_back(block[static_cast<std::size_t>(y - by0) * block_width + (x - bx0)]);
  return r;
}

const Decoder kDecoders[] = {decode_code_block_plain, decode_code_block};

TEST(CodeBlockDecoder, WholeBlockGivesBackTheWrittenIndices) {
  std::mt19937 rng(1);
  const HuffmanTable t = default_table();
  for (int i = 0; i < 200; ++i) {
    const int w = 1 + i % 23, h = 1 + (i * 7) % 19;
    const Indices v = random_block(w, h, rng);
    const Bytes bytes = test::encode_block(v);
    for (Decoder d : kDecoders) {
      const _rectangle block = rect(100, 40, 100 + w - 1, 40 + h - 1);
      const Decoded r = decode(d, t, bytes, block, block);
      ASSERT_EQ(r.out, v) << i;
      ASSERT_TRUE(r.state);
      EXPECT_EQ(r.state->counter, w * h);
    }
  }
}

// Every window, however narrow, equals the same positions of the whole block.
TEST(CodeBlockDecoder, EveryWindowEqualsTheWholeBlockAtItsPositions) {
  std::mt19937 rng(2);
  const HuffmanTable t = default_table();
  const int sizes[][2] = {{12, 9}, {7, 11}, {16, 4}, {1, 8}, {9, 1}};
  for (const auto& size : sizes) {
    const int bw = size[0], bh = size[1];
    const Indices v = random_block(bw, bh, rng);
    const Bytes bytes = test::encode_block(v);
    const _rectangle block = rect(3, 5, 3 + bw - 1, 5 + bh - 1);
    for (int x0 = 0; x0 < bw; ++x0)
      for (int x1 = x0; x1 < bw; ++x1)
        for (int y0 = 0; y0 < bh; ++y0)
          for (int y1 = y0; y1 < bh; ++y1) {
            const _rectangle w = rect(3 + x0, 5 + y0, 3 + x1, 5 + y1);
            const Indices expected = window_of(v, bw, w, 3, 5);
            for (Decoder d : kDecoders) ASSERT_EQ(decode(d, t, bytes, block, w).out, expected);
          }
  }
}

// A run that passes window row 0 and stops in the gap before window row 1 must leave row 1
// to its own samples.
TEST(CodeBlockDecoder, RunEndingBetweenWindowRowsKeepsTheNextRow) {
  const int bw = 10;
  Indices v(bw * 3, 0);
  v[3] = 5;       // row 0, inside the window (columns 2..4)
  v[bw + 2] = 1;  // row 1 starts again at column 2: the run 4 .. 11 ends before
  v[bw + 3] = -2;
  v[bw + 4] = 3;
  v[2 * bw + 2] = 7;
  const Bytes bytes = test::encode_block(v);
  const HuffmanTable t = default_table();
  const _rectangle block = rect(0, 0, bw - 1, 2), window = rect(2, 0, 4, 2);
  for (Decoder d : kDecoders)
    EXPECT_EQ(decode(d, t, bytes, block, window).out, (Indices{0, 5, 0, 1, -2, 3, 7, 0, 0}));
}

TEST(CodeBlockDecoder, ZeroRunsAcrossRowEndsAndOverWholeRows) {
  const int bw = 6;
  // A run from row 0 column 4 through row 2 column 1; window columns 1..4.
  Indices v(bw * 4, 0);
  v[3] = 9;
  v[2 * bw + 2] = -4;
  v[3 * bw + 1] = 2;
  const Bytes bytes = test::encode_block(v);
  const HuffmanTable t = default_table();
  const _rectangle block = rect(0, 0, bw - 1, 3), window = rect(1, 0, 4, 3);
  for (Decoder d : kDecoders)
    EXPECT_EQ(decode(d, t, bytes, block, window).out,
              (Indices{0, 0, 9, 0, 0, 0, 0, 0, 0, -4, 0, 0, 2, 0, 0, 0}));
}

TEST(CodeBlockDecoder, EscapesCarryEightAndSixteenBitValues) {
  test::SymbolWriter w(test::default_test_code());
  w.symbol(103), w.bits(0x8000, 16);  // -32768
  w.symbol(104), w.bits(0x8000, 16);  // +32768
  w.symbol(103), w.bits(0x7FFF, 16);
  w.symbol(104), w.bits(0xFFFF, 16);  // -(-1)
  w.symbol(101), w.bits(0xFF, 8);
  w.symbol(102), w.bits(0x80, 8);
  w.symbol(107), w.symbol(255);  // the direct values at both ends
  const Bytes bytes = w.finish();
  const _rectangle block = rect(0, 0, 7, 0);
  for (Decoder d : kDecoders)
    EXPECT_EQ(decode(d, default_table(), bytes, block, block).out,
              (Indices{-32768, 32768, 32767, 1, 255, -128, -73, 75}));
}

TEST(CodeBlockDecoder, RowsSplitOverTwoCallsEqualOneCall) {
  std::mt19937 rng(3);
  const HuffmanTable t = default_table();
  for (int i = 0; i < 40; ++i) {
    const int bw = 2 + i % 13, bh = 2 + i % 7;
    const Indices v = random_block(bw, bh, rng);
    const Bytes bytes = test::encode_block(v);
    const _rectangle block = rect(0, 0, bw - 1, bh - 1);
    const int x0 = i % bw, x1 = std::max(x0, bw - 1 - i % 3);
    for (Decoder d : kDecoders) {
      const Decoded whole = decode(d, t, bytes, block, rect(x0, 0, x1, bh - 1));
      for (int split = 0; split + 1 < bh; ++split) {
        const Decoded top = decode(d, t, bytes, block, rect(x0, 0, x1, split));
        ASSERT_TRUE(top.state);
        const Decoded rest =
            decode(d, t, bytes, block, rect(x0, split + 1, x1, bh - 1), &*top.state);
        Indices joined = top.out;
        joined.insert(joined.end(), rest.out.begin(), rest.out.end());
        ASSERT_EQ(joined, whole.out) << i << " split " << split;
        ASSERT_EQ(rest.state, whole.state);
      }
    }
  }
}

TEST(CodeBlockDecoder, StateRecordsTheNextByteAndBit) {
  // Three 3-bit codes: 9 bits, so the reader stands at bit 1 of the second data byte.
  const test::TestCode& code = test::default_test_code();
  test::SymbolWriter w(code);
  w.symbol(181), w.symbol(179), w.symbol(181);
  w.symbol(179), w.symbol(181);
  const Bytes bytes = w.finish();
  for (Decoder d : kDecoders) {
    const Decoded r = decode(d, default_table(), bytes, rect(0, 0, 4, 1), rect(0, 0, 2, 0));
    ASSERT_TRUE(r.state);
    EXPECT_EQ(r.state->counter, 3);
    EXPECT_EQ(r.state->bit_index, 1);
    EXPECT_EQ(r.state->current_byte, bytes[3]);
    EXPECT_EQ(r.state->byte_offset, 4);
    // Continuing decodes exactly the next symbols.
    const Decoded next =
        decode(d, default_table(), bytes, rect(0, 0, 4, 1), rect(3, 0, 4, 0), &*r.state);
    EXPECT_EQ(next.out, (Indices{-1, 1}));
  }
}

TEST(CodeBlockDecoder, FirstRowAfterAConsumedRunStartsAtTheCounter) {
  // Row 0 ends with a run reaching into row 1; the second window starts at row 1, column 0.
  const int bw = 5;
  Indices v(bw * 2, 0);
  v[0] = 4;
  v[bw + 3] = -6;
  const Bytes bytes = test::encode_block(v);
  for (Decoder d : kDecoders) {
    const Decoded top = decode(d, default_table(), bytes, rect(0, 0, 4, 1), rect(0, 0, 4, 0));
    ASSERT_TRUE(top.state);
    EXPECT_EQ(top.state->counter, bw + 3);
    const Decoded rest =
        decode(d, default_table(), bytes, rect(0, 0, 4, 1), rect(0, 1, 4, 1), &*top.state);
    EXPECT_EQ(rest.out, (Indices{0, 0, 0, -6, 0}));
  }
}

TEST(CodeBlockDecoder, StatePastTheWindowIsIgnored) {
  std::mt19937 rng(4);
  Indices v = random_block(6, 5, rng);
  v[6 * 3 - 1] = 3;  // row 2 ends with a coefficient, not a run
  const Bytes bytes = test::encode_block(v);
  const _rectangle block = rect(0, 0, 5, 4);
  for (Decoder d : kDecoders) {
    const Decoded lower = decode(d, default_table(), bytes, block, rect(0, 0, 5, 2));
    const Decoded again = decode(d, default_table(), bytes, block, rect(0, 1, 5, 3), &*lower.state);
    EXPECT_EQ(again.out, window_of(v, 6, rect(0, 1, 5, 3), 0, 0));
  }
}

TEST(CodeBlockDecoder, StuffedFirstByteDecodes) {
  // Run of 1 is "0" and value 1 is "1": eight ones make the first data byte 0xFF.
  const test::TestCode code = test::make_test_code({{1, 1}, {181, 1}});
  const HuffmanTable t(code.bits, code.huffval);
  test::SymbolWriter w(code);
  for (int i = 0; i < 8; ++i) w.symbol(181);
  w.symbol(1), w.symbol(181);
  const Bytes bytes = w.finish();
  ASSERT_EQ(bytes[2], 0xFF);
  ASSERT_EQ(bytes[3], 0x00);
  const _rectangle block = rect(0, 0, 9, 0);
  for (Decoder d : kDecoders)
    EXPECT_EQ(decode(d, t, bytes, block, block).out, (Indices{1, 1, 1, 1, 1, 1, 1, 1, 0, 1}));
}

TEST(CodeBlockDecoder, MarkerAfterTheBlockMarkerIsAnEmptyBlock) {
  const Bytes bytes = {0xFF, 0xA3, 0xFF, 0xD0, 0x12, 0x34};
  const _rectangle block = rect(0, 0, 3, 3);
  for (Decoder d : kDecoders) {
    const Decoded r = decode(d, default_table(), bytes, block, block);
    EXPECT_FALSE(r.state);
    EXPECT_EQ(r.out, Indices(16, 0));
  }
}

struct StreamFault {
  const char* what;
  Bytes bytes;
  StatusCode code;
};

TEST(CodeBlockDecoder, StreamFaultsAreFormatErrors) {
  test::SymbolWriter w(test::default_test_code());
  for (int i = 0; i < 12; ++i) w.symbol(183);
  Bytes truncated = w.finish({});
  truncated.resize(truncated.size() - 2);
  const StreamFault faults[] = {
      {"wrong marker", {0xFF, 0xA4, 0x00, 0x00}, 0x0100000b},
      {"no marker at all", {0x12, 0x34, 0x00, 0x00}, 0x0100000b},
      {"too short to start", {0xFF, 0xA3}, 0x0100000c},
      {"ends inside the coded data", truncated, 0x0100000c},
      // 0xFF... walks the all-ones path of the code into an unused branch.
      {"unused code", {0xFF, 0xA3, 0xFE, 0xFF, 0x00, 0xFF, 0x00, 0x00}, 0x0100000d},
  };
  const _rectangle block = rect(0, 0, 11, 0);
  for (const StreamFault& f : faults) {
    for (Decoder d : kDecoders) {
      try {
        decode(d, default_table(), f.bytes, block, block);
        ADD_FAILURE() << f.what << " accepted";
      } catch (const DataFormatException& e) {
        EXPECT_EQ(std::string(e.message()), format_error(f.code)) << f.what;
      }
    }
  }
}

TEST(CodeBlockDecoder, AllZeroCountsFailOnTheFirstCodeWord) {
  const std::array<std::uint8_t, 16> bits{};
  const HuffmanTable t(bits, {});
  const Bytes bytes = {0xFF, 0xA3, 0x00, 0x00, 0xFF, 0xD0};
  for (Decoder d : kDecoders) {
    try {
      decode(d, t, bytes, rect(0, 0, 0, 0), rect(0, 0, 0, 0));
      ADD_FAILURE() << "decoded";
    } catch (const DataFormatException& e) {
      EXPECT_EQ(std::string(e.message()), format_error(0x0100000d));
    }
  }
}

TEST(CodeBlockDecoder, EmptyOrOversizedBlocksAreFormatErrors) {
  const Bytes bytes = {0xFF, 0xA3, 0x00, 0x00};
  const _rectangle zero_wide = rect(4, 0, 3, 7), huge = rect(0, 0, 65535, 65535);
  // 2^32 by 2^32 samples: a count that not even 64 bits hold.
  _rectangle vast;
  vast.x0 = vast.y0 = std::numeric_limits<std::int32_t>::min();
  vast.x1 = vast.y1 = std::numeric_limits<std::int32_t>::max();
  for (Decoder d : kDecoders) {
    Indices out;
    EXPECT_THROW(d(default_table(), bytes, out, zero_wide, zero_wide, nullptr),
                 DataFormatException);
    Indices one(1);
    EXPECT_THROW(d(default_table(), bytes, one, huge, rect(0, 0, 0, 0), nullptr),
                 DataFormatException);
    EXPECT_THROW(d(default_table(), bytes, one, vast, rect(0, 0, 0, 0), nullptr),
                 DataFormatException);
  }
}

// A 0xFF loaded inside a code word drops the byte after it, whatever that is; one loaded inside
// extra bits before a marker is read again by the next load. The table-driven decoder hands
// these to the plain walk, so both are checked against the values the rules give.
TEST(CodeBlockDecoder, MarkerBytesInsideCodeWordsAndInsideExtraBits) {
  struct MarkerCase {
    const char* what;
    test::TestCode code;
    Bytes bytes;
    Indices expected;
    CodeBlockState state;
  };
  const MarkerCase cases[] = {
      // "0" is 1 and "1" is -1. 0F gives four of each; the FF after it, loaded at the end of a
      // code word, gives eight -1 and drops the D0; 55 alternates.
      {"code word",
       test::make_test_code({{181, 1}, {179, 1}}),
       {0xFF, 0xA3, 0x0F, 0xFF, 0xD0, 0x55, 0x00, 0x00},
       {1, 1, 1, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, -1, 1, -1, 1, -1, 1, -1},
       {7, 0x00, 0, 24, 24}},
      // "0" is 1, "10" is 101 (eight extra bits), "11" a run of one. 04: five 1, then 101 whose
      // first extra bit is the last of the byte; the FF before D0 gives the other seven, 127 in
      // all, and its last bit starts a code word that ends in the FF loaded once more (so the D0
      // is dropped only then): two runs of one.
      {"extra bits",
       test::make_test_code({{181, 1}, {101, 2}, {1, 2}}),
       {0xFF, 0xA3, 0x04, 0xFF, 0xD0, 0x00, 0x80, 0x00, 0x00},
       {1, 1, 1, 1, 1, 127, 0, 0},
       {5, 0xFF, 3, 8, 7}},
  };
  for (const MarkerCase& c : cases) {
    const HuffmanTable t(c.code.bits, c.code.huffval);
    const int n = static_cast<int>(c.expected.size());
    for (Decoder d : kDecoders) {
      const Decoded r = decode(d, t, c.bytes, rect(0, 0, n - 1, 0), rect(0, 0, n - 1, 0));
      EXPECT_EQ(r.out, c.expected) << c.what;
      ASSERT_TRUE(r.state) << c.what;
      EXPECT_EQ(*r.state, c.state) << c.what;
    }
  }
}

// Outcome of one decode: the indices and state, or the exception text.
struct Outcome {
  Indices out;
  std::optional<CodeBlockState> state;
  std::string error;
  bool operator==(const Outcome&) const = default;
};

Outcome outcome(Decoder d, const HuffmanTable& t, const Bytes& bytes, const _rectangle& block,
                const _rectangle& window, const CodeBlockState* resume) {
  Outcome o;
  o.out.assign(static_cast<std::size_t>(window.width() * window.height()), 0);
  try {
    o.state = d(t, bytes, o.out, block, window, resume);
  } catch (const Exception& e) {
    o.error = e.message();
  }
  return o;
}

// The dequantising decode of the same window into a plane with a wider row, its samples as the
// bits of their floats; the samples beside the window must stay as they were.
Outcome dequantised_outcome(const test::TestCode& code, const ReconstructionTable& coefficient,
                            const Bytes& bytes, const _rectangle& block, const _rectangle& window,
                            const CodeBlockState* resume) {
  const HuffmanTable t(code.bits, code.huffval, coefficient);
  const std::ptrdiff_t w = window.width(), h = window.height(), stride = w + 3;
  std::vector<float> plane(static_cast<std::size_t>(stride * h), -7.0f);
  for (std::ptrdiff_t r = 0; r < h; ++r) std::fill_n(plane.begin() + r * stride, w, 0.0f);
  Outcome o;
  try {
    o.state = decode_code_block_dequantised(t, coefficient, bytes, plane.data(), stride, block,
                                            window, resume);
  } catch (const Exception& e) {
    o.error = e.message();
  }
  for (std::ptrdiff_t r = 0; r < h; ++r) {
    for (std::ptrdiff_t c = 0; c < w; ++c)
      o.out.push_back(std::bit_cast<std::int32_t>(plane[static_cast<std::size_t>(r * stride + c)]));
    for (std::ptrdiff_t c = w; c < stride; ++c)
      EXPECT_EQ(plane[static_cast<std::size_t>(r * stride + c)], -7.0f);
  }
  return o;
}

// What the dequantising decode must give: the plain walk's indices through the table's rule.
Outcome expected_dequantised(Outcome plain, const ReconstructionTable& coefficient) {
  for (std::int32_t& q : plain.out) q = std::bit_cast<std::int32_t>(coefficient(q));
  return plain;
}

// A code whose 16-bit escapes have 16-bit code words: 32-bit symbols, the longest there are.
const test::TestCode& long_escape_code() {
  static const test::TestCode code = test::make_test_code({{181, 2},
                                                           {179, 2},
                                                           {1, 3},
                                                           {2, 4},
                                                           {105, 5},
                                                           {101, 6},
                                                           {102, 7},
                                                           {180, 8},
                                                           {0, 9},
                                                           {3, 10},
                                                           {4, 11},
                                                           {5, 12},
                                                           {6, 13},
                                                           {7, 14},
                                                           {8, 15},
                                                           {103, 16},
                                                           {104, 16},
                                                           {106, 16}});
  return code;
}

// The table-driven decoder gives what the plain walk gives, also on damaged streams: flipped
// bits, stray 0xFF and marker bytes, cut-off ends, and windows resumed in the middle. So does
// the dequantising decode, after the reconstruction rule.
TEST(CodeBlockDecoder, TableDrivenEqualsPlainWalkOnDamagedStreams) {
  const std::vector<float> steps = {10.0f, 0.013f, 3.7e5f, 1.0f};
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> pick(0, 999);
  for (const test::TestCode* code : {&test::default_test_code(), &long_escape_code()}) {
    const HuffmanTable t(code->bits, code->huffval);
    int errors = 0, cases = 0;
    for (int i = 0; i < 3000; ++i) {
      const int bw = 1 + pick(rng) % 24, bh = 1 + pick(rng) % 16;
      Bytes bytes = test::encode_block(random_block(bw, bh, rng), *code);
      const int damage = pick(rng) % 4;
      for (int k = 0; k < 1 + pick(rng) % 3 && damage && bytes.size() > 3; ++k) {
        const std::size_t at = 2 + static_cast<std::size_t>(pick(rng)) % (bytes.size() - 2);
        if (damage == 1) bytes[at] ^= static_cast<std::uint8_t>(1u << (pick(rng) % 8));
        if (damage == 2) bytes[at] = pick(rng) % 2 ? 0xFF : static_cast<std::uint8_t>(pick(rng));
        if (damage == 3) bytes.resize(at);
      }
      const _rectangle block = rect(0, 0, bw - 1, bh - 1);
      const int x0 = pick(rng) % bw, x1 = x0 + pick(rng) % (bw - x0);
      const int split = pick(rng) % bh;
      const _rectangle top = rect(x0, 0, x1, split);
      const Outcome plain_top = outcome(decode_code_block_plain, t, bytes, block, top, nullptr);
      const Outcome table_top = outcome(decode_code_block, t, bytes, block, top, nullptr);
      ASSERT_EQ(table_top, plain_top) << i;
      const ReconstructionTable coefficient(steps[static_cast<std::size_t>(i) % steps.size()]);
      Outcome dequantised_top = dequantised_outcome(*code, coefficient, bytes, block, top, nullptr);
      // After an error the window's contents do not matter; the error and state do.
      if (!plain_top.error.empty()) dequantised_top.out = plain_top.out;
      ASSERT_EQ(dequantised_top,
                plain_top.error.empty() ? expected_dequantised(plain_top, coefficient) : plain_top)
          << i;
      ++cases;
      if (!plain_top.error.empty()) ++errors;
      if (plain_top.state && split + 1 < bh) {
        const _rectangle rest = rect(x0, split + 1, x1, bh - 1);
        const Outcome a =
            outcome(decode_code_block_plain, t, bytes, block, rest, &*plain_top.state);
        const Outcome b = outcome(decode_code_block, t, bytes, block, rest, &*plain_top.state);
        ASSERT_EQ(b, a) << i;
        if (a.error.empty()) {
          ASSERT_EQ(dequantised_outcome(*code, coefficient, bytes, block, rest, &*plain_top.state),
                    expected_dequantised(a, coefficient))
              << i;
        }
      }
    }
    // The damage must have reached the error paths as well as the good ones.
    EXPECT_GT(errors, cases / 10);
    EXPECT_LT(errors, cases);
  }
}

// Cut at every length, a block decodes exactly or fails with a format error, never reads past
// what it was given.
TEST(CodeBlockDecoder, TruncationSweep) {
  std::mt19937 rng(6);
  const Indices v = random_block(16, 8, rng);
  const Bytes full = test::encode_block(v);
  const HuffmanTable t = default_table();
  const _rectangle block = rect(0, 0, 15, 7);
  for (std::size_t n = 0; n <= full.size(); ++n) {
    const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    const Outcome a = outcome(decode_code_block_plain, t, cut, block, block, nullptr);
    const Outcome b = outcome(decode_code_block, t, cut, block, block, nullptr);
    ASSERT_EQ(a, b) << n;
    if (a.error.empty()) {
      EXPECT_EQ(a.out, v) << n;
    }
    if (n == full.size()) {
      EXPECT_TRUE(a.error.empty());
    }
  }
}

}  // namespace
}  // namespace Orvex
