// The Huffman decoding tree of one band of one big block, and its look-up table.
#include "decoder/wavelet/huffman_table.h"

#include <algorithm>
#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "decoder/foundation/data_format_exception.h"
#include "decoder/foundation/status.h"
#include "decoder/foundation/throw_status.h"
#include "decoder/wavelet/code_block_alphabet.h"

namespace Orvex {
namespace {

// The entries of one code: a power of two of them from a multiple of that number on, two per
// store where there are two or more (SSE2 is part of every x86-64).
void fill_entries(std::uint64_t* first, unsigned count, std::uint64_t entry) {
#if defined(__SSE2__)
  if (count >= 2) {
    const __m128i pair = _mm_set1_epi64x(static_cast<long long>(entry));
    for (unsigned i = 0; i < count; i += 2)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(first + i), pair);
    return;
  }
#endif
  std::fill(first, first + count, entry);
}

}  // namespace

HuffmanTable::HuffmanTable(std::span<const std::uint8_t, 16> bits,
                           std::span<const std::uint8_t> huffval) {
  left_.fill(kUnused);
  right_.fill(kUnused);
  build_tree(bits, huffval);
  build_lookup(bits, huffval, nullptr);
}

HuffmanTable::HuffmanTable(std::span<const std::uint8_t, 16> bits,
                           std::span<const std::uint8_t> huffval,
                           const ReconstructionTable& coefficient) {
  left_.fill(kUnused);
  right_.fill(kUnused);
  build_tree(bits, huffval);
  build_lookup(bits, huffval, &coefficient);
}

// Canonical code assignment (ITU-T T.81 Annex C), each code then threaded into the tree.
void HuffmanTable::build_tree(std::span<const std::uint8_t, 16> bits,
                              std::span<const std::uint8_t> huffval) {
  int total = 0;
  for (std::uint8_t count : bits) {
    // The block reader sums the counts as signed bytes; a count it would take as negative
    // cannot describe the same symbols here.
    if (count > 127) throw_status<DataFormatException>(kErrorDecompressingMrSIDFile);
    total += count;
  }
  if (total > kMaxSymbols || static_cast<std::size_t>(total) > huffval.size())
    throw_status<DataFormatException>(kErrorDecompressingMrSIDFile);

  int next_free = 1;
  std::uint32_t code = 0;
  int k = 0;
  // The inner nodes on the previous code's path (path[d] after d bits): a code shares its
  // leading bits with the one before, and the walk down those was checked then.
  std::array<int, kMaxCodeLength> path{};
  std::uint32_t previous = 0;
  int previous_length = 0;
  for (int length = 1; length <= kMaxCodeLength; ++length, code <<= 1) {
    for (int i = 0; i < bits[length - 1]; ++i, ++code, ++k) {
      // Over-subscribed counts make codes that no longer fit their length.
      if (code >= (std::uint32_t{1} << length))
        throw_status<DataFormatException>(kErrorDecompressingMrSIDFile);
      int depth = 0;
      if (previous_length > 0) {
        const int m = std::min(length, previous_length);
        const std::uint32_t differ = (code >> (length - m)) ^ (previous >> (previous_length - m));
        depth = std::min(
            {m - static_cast<int>(std::bit_width(differ)), length - 1, previous_length - 1});
      }
      int node = path[static_cast<std::size_t>(depth)];
      for (int b = length - 1 - depth; b > 0; --b) {
        std::int16_t& slot = ((code >> b) & 1) ? right_[node] : left_[node];
        if (slot == kUnused) {
          if (next_free >= kNodes) throw_status<DataFormatException>(kErrorDecompressingMrSIDFile);
          slot = static_cast<std::int16_t>(next_free++);
        } else if (slot >= kLeafBase) {
          // A shorter code is a prefix of this one.
          throw_status<DataFormatException>(kErrorDecompressingMrSIDFile);
        }
        node = slot;
        path[static_cast<std::size_t>(length - b)] = node;
      }
      previous = code;
      previous_length = length;
      std::int16_t& leaf = (code & 1) ? right_[node] : left_[node];
      if (leaf != kUnused) throw_status<DataFormatException>(kErrorDecompressingMrSIDFile);
      leaf = static_cast<std::int16_t>(kLeafBase + huffval[static_cast<std::size_t>(k)]);
    }
  }
}

// The canonical codes cover the kLookupBits-bit prefixes from 0 up without a gap, in code
// order: each short code its own range, the long codes one prefix per inner node at depth
// kLookupBits, and what follows the last code no code at all. Filling the ranges in that order
// gives each prefix the entry that a walk down the tree would, without walking it. The tree is
// built first, so the counts are known to be sound here.
void HuffmanTable::build_lookup(std::span<const std::uint8_t, 16> bits,
                                std::span<const std::uint8_t> huffval,
                                const ReconstructionTable* coefficient) {
  constexpr unsigned kPrefixes = 1u << kLookupBits;
  unsigned end = 0;  // the prefixes below it are filled
  std::uint32_t code = 0;
  std::size_t k = 0;
  for (int length = 1; length <= kMaxCodeLength; ++length, code <<= 1) {
    for (int i = 0; i < bits[length - 1]; ++i, ++code, ++k) {
      if (length > kLookupBits) {
        const unsigned prefix = code >> (length - kLookupBits);
        if (prefix + 1 == end) continue;  // the inner node of an earlier long code
        lookup_[prefix] = std::bit_cast<std::uint64_t>(Lookup{
            kLookupBits, false, 0, 0, static_cast<std::uint32_t>(node_after_lookup_bits(prefix))});
        end = prefix + 1;
        continue;
      }
      const int symbol = huffval[k];
      Lookup entry{static_cast<std::uint8_t>(length), false, 0, 0,
                   static_cast<std::uint32_t>(kLeafBase + symbol)};
      const SymbolMeaning& m = kSymbolMeanings[static_cast<std::size_t>(symbol)];
      if (m.extra_bits == 0) {
        entry.direct = true;
        entry.advance = static_cast<std::uint8_t>(m.advance);
        entry.value = static_cast<std::int8_t>(m.value);
        entry.payload = coefficient ? std::bit_cast<std::uint32_t>((*coefficient)(m.value))
                                    : static_cast<std::uint32_t>(m.value);
      }
      const unsigned first = code << (kLookupBits - length);
      const unsigned count = 1u << (kLookupBits - length);
      fill_entries(lookup_.data() + first, count, std::bit_cast<std::uint64_t>(entry));
      end = first + count;
    }
  }
  // The rest lies under unused branches. Each aligned range as large as its start allows is one
  // branch: the range below it holds a code, so its parent is a node of the tree. The root's
  // two branches are the largest.
  while (end < kPrefixes) {
    const unsigned count = end == 0 ? kPrefixes / 2 : end & (0u - end);
    const auto depth = static_cast<std::uint8_t>(kLookupBits - std::countr_zero(count));
    fill_entries(lookup_.data() + end, count,
                 std::bit_cast<std::uint64_t>(Lookup{depth, false, 0, 0, kUnused}));
    end += count;
  }
}

// The inner node that the kLookupBits bits of prefix lead to (a long code passes through it).
int HuffmanTable::node_after_lookup_bits(unsigned prefix) const {
  int node = 0;
  for (int b = kLookupBits - 1; b >= 0; --b) node = child(node, (prefix >> b) & 1u);
  return node;
}

}  // namespace Orvex
