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
  build_lookup(0, 0, 0, nullptr);
}

HuffmanTable::HuffmanTable(std::span<const std::uint8_t, 16> bits,
                           std::span<const std::uint8_t> huffval,
                           const ReconstructionTable& coefficient) {
  left_.fill(kUnused);
  right_.fill(kUnused);
  build_tree(bits, huffval);
  build_lookup(0, 0, 0, &coefficient);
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

// Fills the entries of every kLookupBits-bit prefix that passes through node at depth.
void HuffmanTable::build_lookup(int node, int depth, unsigned prefix,
                                const ReconstructionTable* coefficient) {
  if (depth == kLookupBits) {
    lookup_[prefix] = std::bit_cast<std::uint64_t>(
        Lookup{kLookupBits, false, 0, 0, static_cast<std::uint32_t>(node)});
    return;
  }
  for (unsigned bit = 0; bit < 2; ++bit) {
    const std::int16_t slot = child(node, bit);
    const unsigned next = (prefix << 1) | bit;
    if (slot < kLeafBase) {
      build_lookup(slot, depth + 1, next, coefficient);
      continue;
    }
    Lookup entry{static_cast<std::uint8_t>(depth + 1), false, 0, 0,
                 static_cast<std::uint32_t>(slot)};
    if (slot != kUnused) {
      const SymbolMeaning& m = kSymbolMeanings[static_cast<std::size_t>(slot - kLeafBase)];
      if (m.extra_bits == 0) {
        entry.direct = true;
        entry.advance = static_cast<std::uint8_t>(m.advance);
        entry.value = static_cast<std::int8_t>(m.value);
        entry.payload = coefficient ? std::bit_cast<std::uint32_t>((*coefficient)(m.value))
                                    : static_cast<std::uint32_t>(m.value);
      }
    }
    const int spare = kLookupBits - (depth + 1);
    fill_entries(lookup_.data() + (next << spare), 1u << spare,
                 std::bit_cast<std::uint64_t>(entry));
  }
}

}  // namespace Orvex
