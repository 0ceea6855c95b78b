// The Huffman decoding tree of one band of one big block, built from JPEG-style BITS and
// HUFFVAL, with a multi-bit look-up table over its first levels.
#ifndef ORVEX_DECODER_WAVELET_HUFFMAN_TABLE_H
#define ORVEX_DECODER_WAVELET_HUFFMAN_TABLE_H

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "decoder/wavelet/dequantisation.h"

namespace Orvex {

class HuffmanTable {
 public:
  static constexpr int kNodes = 256;
  static constexpr int kMaxSymbols = 256;
  static constexpr int kMaxCodeLength = 16;
  // Slot values: below 256 an inner node, 256 + s a leaf for symbol s, kUnused no code.
  static constexpr std::int16_t kLeafBase = 256;
  static constexpr std::int16_t kUnused = 666;
  // Bits resolved by one look-up. Nine keep a table at 4 KiB, quick to fill and to keep per
  // band; the longer codes are rare and finish down the tree.
  static constexpr int kLookupBits = 9;

  // bits: the sixteen counts of codes of length 1..16; huffval: the symbols in code order, at
  // least as many as the counts sum to. Counts above 127 (negative as the signed bytes that the
  // reader sums), a sum above 256, a code that does not fit its length, and a tree that needs
  // more than 256 nodes are DataFormatExceptions: the table never indexes outside its arrays.
  HuffmanTable(std::span<const std::uint8_t, 16> bits, std::span<const std::uint8_t> huffval);
  // The same table whose look-up entries carry, for the symbols without extra bits, their
  // value dequantised by coefficient(q) in place of the index: a decoder then stores the
  // coefficient straight away.
  HuffmanTable(std::span<const std::uint8_t, 16> bits, std::span<const std::uint8_t> huffval,
               const ReconstructionTable& coefficient);

  // The plain tree: the child of node reached by a 0 bit (left) or a 1 bit (right).
  std::int16_t left(int node) const { return left_[node]; }
  std::int16_t right(int node) const { return right_[node]; }
  std::int16_t child(int node, unsigned bit) const { return bit ? right_[node] : left_[node]; }

  // What the next kLookupBits bits (most significant first) lead to: a leaf or kUnused
  // reached after `length` bits, or the inner node reached after all kLookupBits. For a leaf
  // whose symbol needs no extra bits, `direct` is set and advance and value give its meaning
  // (code-block alphabet), so that the common symbols cost one look-up, and `stored` is what a
  // decoder stores for it: the value as a 32-bit integer, or the bits of its float coefficient
  // in a dequantising table. Without `direct`, the payload is the slot: the leaf, kUnused or
  // inner node reached. The length comes first: a decoder shifts its bits by the entry's lowest
  // byte straight after the load, which keeps the chain from one look-up to the next short.
  struct Lookup {
    std::uint8_t length;
    bool direct;
    std::uint8_t advance;  // 0 .. 100
    std::int8_t value;     // -73 .. 75
    std::uint32_t payload;
    std::uint32_t stored() const { return payload; }
    int slot() const { return static_cast<int>(payload); }
  };
  Lookup lookup(unsigned prefix) const { return std::bit_cast<Lookup>(lookup_[prefix]); }

  // Asks the processor to bring the look-up into the cache: a decoder's look-ups depend on one
  // another, so each one that misses waits its full latency, where fetching all of it ahead
  // runs all the misses at once.
  void prefetch() const {
    constexpr std::size_t kPerLine = 64 / sizeof(std::uint64_t);
    for (std::size_t i = 0; i < lookup_.size(); i += kPerLine) __builtin_prefetch(&lookup_[i]);
  }

 private:
  void build_tree(std::span<const std::uint8_t, 16> bits, std::span<const std::uint8_t> huffval);
  void build_lookup(std::span<const std::uint8_t, 16> bits, std::span<const std::uint8_t> huffval,
                    const ReconstructionTable* coefficient);
  int node_after_lookup_bits(unsigned prefix) const;

  std::array<std::int16_t, kNodes> left_;
  std::array<std::int16_t, kNodes> right_;
  // Entries kept as whole words, so that filling a range stores one word per entry.
  static_assert(sizeof(Lookup) == sizeof(std::uint64_t));
  std::array<std::uint64_t, std::size_t{1} << kLookupBits> lookup_;
};

}  // namespace Orvex

#endif
