// The inclusive range of samples that a subband-tree node needs in one direction, and the rule
// that derives a child's range from its parent's.
#ifndef ORVEX_DECODER_WAVELET_SUPPORT_RANGE_H
#define ORVEX_DECODER_WAVELET_SUPPORT_RANGE_H

namespace Orvex {

struct SupportRange {
  int lo = 0;
  int hi = -1;
  int size() const { return hi - lo + 1; }
  bool empty() const { return hi < lo; }
  friend bool operator==(const SupportRange&, const SupportRange&) = default;
};

// The samples of the child of parity p (0 low-pass, 1 high-pass) that the synthesis of the
// parent's samples lo..hi reads: lo' = ceil((lo - 3 - 2p) / 2), hi' = floor((hi + 3) / 2),
// widened to at least five samples, then clipped to the child's full length. A child of full
// length 0 (the high-pass child of a one-sample signal) gets an empty range.
SupportRange child_support(SupportRange parent, int parity, int child_full_length);

}  // namespace Orvex

#endif
