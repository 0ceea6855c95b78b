// The 256 symbols of code-block streams: zero runs, small values and escapes with extra bits.
#ifndef ORVEX_DECODER_WAVELET_CODE_BLOCK_ALPHABET_H
#define ORVEX_DECODER_WAVELET_CODE_BLOCK_ALPHABET_H

#include <array>
#include <cstdint>

namespace Orvex {

// 0..100: a run of that many zeros; 101/102: +- an 8-bit magnitude; 103: a signed 16-bit value,
// 104 its negation; 105/106: a run of an 8-bit or 16-bit length; 107..255: the values -73..75.
// A symbol covers `advance` samples, the first of value `value` (0 for a run), unless extra
// bits follow its code word.
struct SymbolMeaning {
  std::int32_t advance;
  std::int32_t value;
  int extra_bits;
};

inline constexpr std::array<SymbolMeaning, 256> kSymbolMeanings = [] {
  std::array<SymbolMeaning, 256> m{};
  for (int s = 0; s < 256; ++s) {
    if (s <= 100)
      m[s] = {s, 0, 0};
    else if (s >= 107)
      m[s] = {1, s - 180, 0};
    else
      m[s] = {1, 0, (s == 101 || s == 102 || s == 105) ? 8 : 16};
  }
  return m;
}();

}  // namespace Orvex

#endif
