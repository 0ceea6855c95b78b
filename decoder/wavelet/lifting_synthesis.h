// One-dimensional inverse 9/7 lifting over a window of a signal, for single lines and for rows.
#ifndef ORVEX_DECODER_WAVELET_LIFTING_SYNTHESIS_H
#define ORVEX_DECODER_WAVELET_LIFTING_SYNTHESIS_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Orvex {

// The lifting constants of the 9/7 filter pair, as 32-bit floats.
inline constexpr float kLiftAlpha = std::bit_cast<float>(std::uint32_t{0x3FCB0674});  // 1.5861344
inline constexpr float kLiftBeta = std::bit_cast<float>(std::uint32_t{0x3D5901AE});   // 0.052980117
inline constexpr float kLiftGamma = std::bit_cast<float>(std::uint32_t{0x3F620676});  // 0.8829111
inline constexpr float kLiftDelta = std::bit_cast<float>(std::uint32_t{0x3EE31354});  // 0.44350684
inline constexpr float kLiftZeta = std::bit_cast<float>(std::uint32_t{0x3F93263D});   // 1.1496044
inline constexpr float kLiftInverseZeta = std::bit_cast<float>(std::uint32_t{0x3F5EAF6F});

// First low-pass and high-pass sample that output positions first.. depend on (clamped at 0).
int synthesis_low_begin(int first);
int synthesis_high_begin(int first);

// The samples of one child that a synthesis may read: index begin .. end (inclusive) of the
// child's full signal, the first of them at data, successive ones stride floats apart.
struct LiftingInput {
  const float* data = nullptr;
  int begin = 0;
  int end = -1;
  std::ptrdiff_t stride = 1;
};

// Synthesises output samples first..last (inclusive, positions in the full signal of nL + nH
// samples) into last - first + 1 contiguous floats at out. The full signal interleaves
// x[2n] = low[n] and x[2n+1] = high[n] and is extended symmetrically about its first and last
// samples without repeating them; the four lifting steps then run on it, with no zeta scaling.
// Short signals (fewer than five samples) fold their extension as often as needed. A signal of
// one sample (nL = 1, nH = 0) has no high-pass sample and synthesises to its low-pass sample:
// x[0] = low[0]; the forward transform must do the inverse (low[0] = x[0]).
// Reads only the inputs' index ranges; an output that needs a sample outside them raises
// Exception 0x01000022, the tree being inconsistent.
void synthesize_1d(float* out, int first, int last, const LiftingInput& low,
                   const LiftingInput& high, int nL, int nH, std::vector<float>& scratch);

// The same with the interface of the subband tree: low starts at low-pass index
// synthesis_low_begin(first) and high at synthesis_high_begin(first), both stride floats apart,
// and the children hold every sample that the window needs.
void synthesize_1d(float* out, int first, int last, const float* low, const float* high,
                   std::ptrdiff_t stride, int nL, int nH);

// Row-wise form of the same synthesis, for the vertical pass: every sample of the signal is a
// row of width floats (row k of an input at data + (k - begin) * stride, contiguous within the
// row), output row p at out + (p - first) * out_stride. Gives, column by column, exactly what
// synthesize_1d gives, while walking memory along rows.
void synthesize_rows(float* out, std::ptrdiff_t out_stride, int first, int last,
                     const LiftingInput& low, const LiftingInput& high, int width, int nL, int nH,
                     std::vector<float>& scratch);

}  // namespace Orvex

#endif
