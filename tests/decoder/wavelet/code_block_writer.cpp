// Test-only writer of code-block streams.
#include "tests/decoder/wavelet/code_block_writer.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace Orvex::test {

// Assigns canonical code words: symbols are taken by rising length, and the next code is shifted
// left once for each extra bit. Lengths 1, 2, 2 give 0, 10, 11. Lengths must lie in 1 to 16, since
// they index bits.
TestCode make_test_code(const std::vector<std::pair<int, int>>& symbol_lengths) {
  TestCode code;
  std::vector<std::pair<int, int>> sorted = symbol_lengths;
  // Stability keeps the caller's order among equal lengths, which decides both their code words
  // and their places in huffval.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  std::uint32_t next = 0;
  int length = 1;
  for (const auto& [symbol, len] : sorted) {
    while (length < len) {
      next <<= 1;
      ++length;
    }
    // The counter reaches 2^len once the codes of this length are used up, as on the third symbol
    // of length 1.
    if (next >= (1u << len)) throw std::logic_error("code lengths over-subscribed");
    code.words[symbol] = {next++, len};
    code.huffval.push_back(static_cast<std::uint8_t>(symbol));
    ++code.bits[len - 1];
  }
  return code;
}

const TestCode& default_test_code() {
  static const TestCode code = [] {
    std::vector<std::pair<int, int>> lengths = {
        {1, 2},   {181, 3},  {179, 3},  {2, 4},    {182, 4},  {178, 4},  {3, 5},    {105, 5},
        {183, 5}, {177, 5},  {4, 6},    {184, 6},  {176, 6},  {101, 6},  {102, 6},  {5, 7},
        {6, 7},   {185, 7},  {175, 7},  {106, 7},  {7, 8},    {8, 8},    {186, 8},  {174, 8},
        {0, 9},   {180, 9},  {187, 9},  {173, 9},  {103, 10}, {104, 10}, {188, 11}, {172, 11},
        {50, 12}, {100, 13}, {107, 14}, {255, 15}, {20, 16},  {30, 16}};
    return make_test_code(lengths);
  }();
  return code;
}

// The writer keeps a reference, so the code must outlive it.
SymbolWriter::SymbolWriter(const TestCode& code) : code_(code) {}

void SymbolWriter::put_byte(std::uint8_t b) {
  out_.push_back(b);
  if (b == 0xFF) out_.push_back(0x00);
}

// Bits of value above count are ignored. A partial byte stays in acc_ between calls, so code words
// may straddle bytes.
void SymbolWriter::bits(std::uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) {
    acc_ = (acc_ << 1) | ((value >> i) & 1u);
    if (++nbits_ == 8) {
      put_byte(static_cast<std::uint8_t>(acc_));
      acc_ = 0;
      nbits_ = 0;
    }
  }
}

void SymbolWriter::symbol(int s) {
  const auto it = code_.words.find(s);
  if (it == code_.words.end()) throw std::logic_error("symbol not in the code");
  bits(it->second.first, it->second.second);
}

std::vector<std::uint8_t> SymbolWriter::finish(const std::vector<std::uint8_t>& tail) {
  // Padding goes through bits(), so a last byte that becomes 0xFF is stuffed too.
  if (nbits_ > 0) bits(0xFF, 8 - nbits_);
  std::vector<std::uint8_t> out = out_;
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

namespace {

void write_run(SymbolWriter& w, const TestCode& code, std::int64_t n) {
  while (n > 0) {
    if (n >= 256) {
      // A run of 65536 becomes an escape of 65535 and then a run of 1.
      const std::int64_t r = std::min<std::int64_t>(n, 65535);
      w.symbol(106);
      w.bits(static_cast<std::uint32_t>(r), 16);
      n -= r;
    } else if (n <= 100 && code.has(static_cast<int>(n))) {
      w.symbol(static_cast<int>(n));
      n = 0;
    } else {
      w.symbol(105);
      w.bits(static_cast<std::uint32_t>(n), 8);
      n = 0;
    }
  }
}

void write_value(SymbolWriter& w, const TestCode& code, std::int32_t v) {
  // Values -73 to 75 map to symbols 107 to 255, clear of the run and escape symbols below.
  if (v >= -73 && v <= 75 && code.has(v + 180)) {
    w.symbol(v + 180);
  } else if (std::abs(v) <= 255) {
    w.symbol(v > 0 ? 101 : 102);
    w.bits(static_cast<std::uint32_t>(std::abs(v)), 8);
  } else if (v == 32768) {
    // +32768 does not fit a signed 16-bit field, so it takes the escape whose operand the decoder
    // negates.
    w.symbol(104);
    w.bits(0x8000, 16);
  } else {
    w.symbol(103);
    // Two's complement: -300 is written as 0xFED4.
    w.bits(static_cast<std::uint16_t>(static_cast<std::int16_t>(v)), 16);
  }
}

}  // namespace

void write_indices(SymbolWriter& w, const std::vector<std::int32_t>& indices) {
  const TestCode& code = w.code();
  std::int64_t zeros = 0;
  for (std::int32_t v : indices) {
    if (v == 0) {
      ++zeros;
      continue;
    }
    write_run(w, code, zeros);
    zeros = 0;
    write_value(w, code, v);
  }
  // Zeros at the end have no value after them to trigger their run.
  write_run(w, code, zeros);
}

std::vector<std::uint8_t> encode_block(const std::vector<std::int32_t>& indices,
                                       const TestCode& code,
                                       const std::vector<std::uint8_t>& tail) {
  SymbolWriter w(code);
  write_indices(w, indices);
  return w.finish(tail);
}

}  // namespace Orvex::test
