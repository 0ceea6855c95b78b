#include "encoder/huffman_code_builder.h"

#include <algorithm>
#include <numeric>

#include "encoder/encoder_error.h"

namespace Orvex {
namespace {

constexpr int kMaxLength = 16;
constexpr int kMaxCodesPerLength = 127;

// Annex K.2, Figure K.1: code sizes by repeatedly merging the two least frequent
// entries; ties pick the larger symbol value, as in the standard.
std::array<int, 256> huffman_code_sizes(const std::array<std::uint32_t, 256>& counts) {
  std::array<std::uint64_t, 256> freq{};
  std::copy(counts.begin(), counts.end(), freq.begin());
  std::array<int, 256> size{};
  std::array<int, 256> others;
  others.fill(-1);
  for (;;) {
    int v1 = -1;
    int v2 = -1;
    for (int v = 0; v < 256; ++v) {
      if (freq[v] == 0) continue;
      if (v1 < 0 || freq[v] <= freq[v1]) {
        v2 = v1;
        v1 = v;
      } else if (v2 < 0 || freq[v] <= freq[v2]) {
        v2 = v;
      }
    }
    if (v2 < 0) break;
    freq[v1] += freq[v2];
    freq[v2] = 0;
    ++size[v1];
    while (others[v1] >= 0) {
      v1 = others[v1];
      ++size[v1];
    }
    others[v1] = v2;
    ++size[v2];
    while (others[v2] >= 0) {
      v2 = others[v2];
      ++size[v2];
    }
  }
  return size;
}

// Annex K.3, Figure K.3: moves codes longer than 16 bits up the tree; each move
// keeps the Kraft sum, so a complete code stays complete.
void limit_code_lengths(std::vector<int>& bits) {
  for (int i = static_cast<int>(bits.size()) - 1; i > kMaxLength; --i) {
    while (bits[i] > 0) {
      int j = i - 2;
      while (bits[j] == 0) --j;
      bits[i] -= 2;
      bits[i - 1] += 1;
      bits[j + 1] += 2;
      bits[j] -= 1;
    }
  }
}

// Spreads lengths that hold more than 127 codes. Below 16 bits two codes merge
// into one a bit shorter while one code splits into two a bit longer; at 16 bits
// the split happens at the deepest length of 14 bits or less. Both keep the
// number of codes and the Kraft sum.
void limit_codes_per_length(std::vector<int>& bits) {
  for (int guard = 0; guard < 100000; ++guard) {
    int crowded = 0;
    for (int length = 1; length <= kMaxLength; ++length) {
      if (bits[length] > kMaxCodesPerLength) crowded = length;
    }
    if (crowded == 0) return;
    if (crowded < kMaxLength) {
      bits[crowded] -= 3;
      bits[crowded - 1] += 1;
      bits[crowded + 1] += 2;
    } else {
      int split = kMaxLength - 2;
      while (split > 0 && bits[split] == 0) --split;
      if (split == 0) break;
      bits[kMaxLength] -= 2;
      bits[kMaxLength - 1] += 1;
      bits[split] -= 1;
      bits[split + 1] += 2;
    }
  }
  throw_encoder_error("Huffman code lengths could not be spread over 16 bits");
}

}  // namespace

HuffmanSpec build_huffman_spec(const std::array<std::uint32_t, 256>& counts) {
  std::vector<int> symbols;
  for (int v = 0; v < 256; ++v) {
    if (counts[v] > 0) symbols.push_back(v);
  }
  HuffmanSpec spec;
  if (symbols.size() < 2) {
    // A one-symbol code would leave a branch unused; pad with unused symbols.
    for (int v = 0; symbols.size() < 2; ++v) {
      if (std::find(symbols.begin(), symbols.end(), v) == symbols.end()) symbols.push_back(v);
    }
    std::sort(symbols.begin(), symbols.end(),
              [&](int a, int b) { return counts[a] != counts[b] ? counts[a] > counts[b] : a < b; });
    spec.bits[0] = 2;
    spec.values.assign(symbols.begin(), symbols.end());
    return spec;
  }
  const std::array<int, 256> size = huffman_code_sizes(counts);
  std::vector<int> bits(257, 0);
  for (int v : symbols) ++bits[size[v]];
  limit_code_lengths(bits);
  limit_codes_per_length(bits);
  // Shorter codes go to the symbols that the Huffman sizes ranked first.
  std::sort(symbols.begin(), symbols.end(), [&](int a, int b) {
    if (size[a] != size[b]) return size[a] < size[b];
    if (counts[a] != counts[b]) return counts[a] > counts[b];
    return a < b;
  });
  for (int length = 1; length <= kMaxLength; ++length) {
    spec.bits[length - 1] = static_cast<std::uint8_t>(bits[length]);
  }
  spec.values.assign(symbols.begin(), symbols.end());
  return spec;
}

HuffmanEncodingTable make_encoding_table(const HuffmanSpec& spec) {
  HuffmanEncodingTable table;
  std::uint32_t code = 0;
  std::size_t k = 0;
  for (int length = 1; length <= kMaxLength; ++length) {
    for (int n = 0; n < spec.bits[length - 1]; ++n) {
      if (k >= spec.values.size())
        throw_encoder_error("Huffman table lists fewer symbols than codes");
      const std::uint8_t symbol = spec.values[k++];
      table.code[symbol] = static_cast<std::uint16_t>(code);
      table.length[symbol] = static_cast<std::uint8_t>(length);
      ++code;
    }
    code <<= 1;
  }
  return table;
}

std::uint64_t coded_bits(const HuffmanEncodingTable& table,
                         const std::array<std::uint32_t, 256>& counts) {
  std::uint64_t total = 0;
  for (int v = 0; v < 256; ++v) total += static_cast<std::uint64_t>(counts[v]) * table.length[v];
  return total;
}

}  // namespace Orvex
