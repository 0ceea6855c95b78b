// Optimal Huffman codes of at most 16 bits from symbol counts, in the BITS/HUFFVAL form.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace Orvex {

// The table as a band record carries it: bits[i] codes of length i + 1, then the
// symbols in code order. Every code the builder makes is complete (each branch
// of the tree is used) and has at most 127 codes of one length, since readers
// sum the counts as signed bytes.
struct HuffmanSpec {
  std::array<std::uint8_t, 16> bits{};
  std::vector<std::uint8_t> values;
};

// Code word and length of every symbol (length 0: the symbol has no code).
struct HuffmanEncodingTable {
  std::array<std::uint16_t, 256> code{};
  std::array<std::uint8_t, 256> length{};
};

// Builds the code by the procedure of ITU-T T.81 Annex K.2 and K.3 (without the
// reserved all-ones code point, so the code stays complete). Fewer than two used
// symbols get two codes of one bit, padded with unused symbols.
HuffmanSpec build_huffman_spec(const std::array<std::uint32_t, 256>& counts);

// The canonical codes of ITU-T T.81 Annex C for a table.
HuffmanEncodingTable make_encoding_table(const HuffmanSpec& spec);

// Number of code bits that the counts cost under a table.
std::uint64_t coded_bits(const HuffmanEncodingTable& table,
                         const std::array<std::uint32_t, 256>& counts);

}  // namespace Orvex
