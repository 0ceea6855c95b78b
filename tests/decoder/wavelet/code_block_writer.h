// Test-only writer of code-block streams: a canonical Huffman code from chosen code lengths,
// a bit writer with 0xFF stuffing, and an encoder of whole blocks of indices.
#ifndef ORVEX_TESTS_DECODER_WAVELET_CODE_BLOCK_WRITER_H
#define ORVEX_TESTS_DECODER_WAVELET_CODE_BLOCK_WRITER_H

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace Orvex::test {

struct TestCode {
  std::array<std::uint8_t, 16> bits{};
  std::vector<std::uint8_t> huffval;
  std::map<int, std::pair<std::uint32_t, int>> words;  // symbol -> (code, length)
  bool has(int symbol) const { return words.count(symbol) != 0; }
};

// A canonical code giving each symbol its length (listed in the order of HUFFVAL).
TestCode make_test_code(const std::vector<std::pair<int, int>>& symbol_lengths);
// A code over runs, small values and the escapes, with lengths from 2 up to 16 bits (so that
// some codes are longer than one table look-up) and a few unused branches.
const TestCode& default_test_code();

// Bits most significant first; every 0xFF written is followed by a stuffed 0x00.
class SymbolWriter {
 public:
  explicit SymbolWriter(const TestCode& code);
  void bits(std::uint32_t value, int count);
  void symbol(int s);
  // Pads the last byte with 1 bits and returns FF A3, the coded bytes, then tail unstuffed.
  std::vector<std::uint8_t> finish(const std::vector<std::uint8_t>& tail = {0xFF, 0xD0});
  const TestCode& code() const { return code_; }

 private:
  void put_byte(std::uint8_t b);
  const TestCode& code_;
  std::vector<std::uint8_t> out_{0xFF, 0xA3};
  std::uint32_t acc_ = 0;
  int nbits_ = 0;
};

// Writes the whole block (indices in raster order) with zero runs where there are zeros.
void write_indices(SymbolWriter& w, const std::vector<std::int32_t>& indices);
std::vector<std::uint8_t> encode_block(const std::vector<std::int32_t>& indices,
                                       const TestCode& code = default_test_code(),
                                       const std::vector<std::uint8_t>& tail = {0xFF, 0xD0});

}  // namespace Orvex::test

#endif
