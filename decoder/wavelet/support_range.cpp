// The inclusive range of samples that a subband-tree node needs in one direction.
#include "decoder/wavelet/support_range.h"

#include <algorithm>
#include <cstdint>

namespace Orvex {
namespace {

// In 64 bits: a range may end next to the largest int, and its margins lie beyond it.
std::int64_t floor_half(std::int64_t v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }
std::int64_t ceil_half(std::int64_t v) { return floor_half(v + 1); }

}  // namespace

SupportRange child_support(SupportRange parent, int parity, int child_full_length) {
  if (child_full_length <= 0) return SupportRange{0, -1};
  std::int64_t lo = ceil_half(std::int64_t{parent.lo} - (parity ? 5 : 3));
  std::int64_t hi = floor_half(std::int64_t{parent.hi} + 3);
  hi = std::max(hi, lo + 4);
  lo = std::max<std::int64_t>(lo, 0);
  hi = std::min<std::int64_t>(hi, child_full_length - 1);
  return SupportRange{static_cast<int>(lo), static_cast<int>(hi)};
}

}  // namespace Orvex
