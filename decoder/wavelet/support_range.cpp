// The inclusive range of samples that a subband-tree node needs in one direction.
#include "decoder/wavelet/support_range.h"

#include <algorithm>

namespace Orvex {
namespace {

int floor_half(int v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }
int ceil_half(int v) { return floor_half(v + 1); }

}  // namespace

SupportRange child_support(SupportRange parent, int parity, int child_full_length) {
  SupportRange child;
  child.lo = ceil_half(parent.lo - (parity ? 5 : 3));
  child.hi = floor_half(parent.hi + 3);
  child.hi = std::max(child.hi, child.lo + 4);
  child.lo = std::max(child.lo, 0);
  child.hi = std::min(child.hi, child_full_length - 1);
  if (child_full_length <= 0) child = SupportRange{0, -1};
  return child;
}

}  // namespace Orvex
