// Quantisation indices back to wavelet coefficients, and the subtractive dither.
#include "decoder/wavelet/dequantisation.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "decoder/foundation/exception.h"
#include "decoder/foundation/invalid_argument_exception.h"
#include "decoder/foundation/kernel_dispatch.h"

#if ORVEX_X86_KERNELS
#include <immintrin.h>
#endif
#include "decoder/foundation/null_pointer_exception.h"
#include "decoder/wavelet/dither_pattern.h"

namespace Orvex {
namespace {

// Raised by dth alone, for a plane of other than one band; dequantise_window reports the same
// condition as an InvalidArgumentException.
constexpr StatusCode kDitherBands = 0x01000013;

// Reduces a coordinate to 0 .. 127. The remainder in C++ takes the sign of v, so a negative one is
// moved up by a whole side: 130 gives 2, and -3 gives -3 + 128 = 125. The argument is 64 bits wide
// because callers add a coordinate and an offset, a sum that may not fit in 32 bits.
int pattern_position(std::int64_t v) {
  const int m = static_cast<int>(v % DitherPattern::kSide);
  return m < 0 ? m + DitherPattern::kSide : m;
}

// sample += delta x pattern over rows of width samples, row_stride apart.
void add_pattern(float* rows, std::ptrdiff_t row_stride, std::ptrdiff_t column_stride,
                 std::int32_t width, std::int32_t height, float delta, const DitherOffsets& o,
                 std::int32_t x0, std::int32_t y0) {
  const int cx = pattern_position(std::int64_t{x0} + o.x);
  const int cy = pattern_position(std::int64_t{y0} + o.y);
  for (std::int32_t r = 0; r < height; ++r) {
    const float* pattern = DitherPattern::row((cy + r) % DitherPattern::kSide);
    float* row = rows + r * row_stride;
    // Each row starts again at cx, so sample c takes pattern column (cx + c) mod 128. With cx =
    // 126 the first four samples take columns 126, 127, 0 and 1. The test for the wrap stands in
    // for a remainder per sample.
    for (std::int32_t c = 0, px = cx; c < width; ++c) {
      row[c * column_stride] = row[c * column_stride] + delta * pattern[px];
      if (++px == DitherPattern::kSide) px = 0;
    }
  }
}

// The plain kernels: the reconstruction table index by index, then the dither.
void plain_dequantise(const std::int32_t* q, std::int32_t width, std::int32_t height, float step,
                      const std::optional<DitherOffsets>& dither, std::int32_t x0, std::int32_t y0,
                      float* dest, std::ptrdiff_t dest_stride) {
  // Built anew on each call, since its 91 entries hold for one step only.
  const ReconstructionTable table(step);
  for (std::int32_t r = 0; r < height; ++r) {
    float* row = dest + r * dest_stride;
    // q runs on from one row to the next without a gap: the indices are packed, whereas the rows
    // of dest may lie further apart than width.
    for (std::int32_t c = 0; c < width; ++c) row[c] = table(*q++);
  }
  // A second pass over coefficients already rounded to float. The dither has to be added to the
  // rounded value and not inside the double arithmetic, or the last bit could differ from the
  // vector kernels, which also convert to float first.
  if (dither) add_pattern(dest, dest_stride, 1, width, height, -step, *dither, x0, y0);
}

// Fixes the column stride at 1 to fit the kernel signature. dth calls add_pattern itself because
// its planes bring a column stride of their own.
void plain_add_pattern(float* dest, std::ptrdiff_t dest_stride, std::int32_t width,
                       std::int32_t height, float delta, const DitherOffsets& o, std::int32_t x0,
                       std::int32_t y0) {
  add_pattern(dest, dest_stride, 1, width, height, delta, o, x0, y0);
}

const DequantisationKernels kPlainKernels{"plain", &plain_dequantise, &plain_add_pattern};

#if ORVEX_X86_KERNELS

// The constants of one step, spread over the lanes once per call and then shared by every span.
// The scalar step and half serve the samples left over after the groups of eight.
struct Avx2Step {
  float step, half;
  __m256d offset, scale, half_wide, magnitude;
  __m256i sign;
};

// kOffset is widened from its float value, as compute does, and not written as the double 0.44,
// which is a different number and could change the rounded results.
ORVEX_AVX2 Avx2Step avx2_step(float step) {
  const float half = ReconstructionTable::half_step(step);
  return {step,
          half,
          _mm256_set1_pd(double{ReconstructionTable::kOffset}),
          _mm256_set1_pd(double{step}),
          _mm256_set1_pd(double{half}),
          _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF)),
          _mm256_set1_epi32(static_cast<std::int32_t>(0x80000000u))};
}

// float(half + (|q| - 0.44) step) for four indices.
ORVEX_AVX2 inline __m128 avx2_magnitudes(__m128i four, const Avx2Step& s) {
  // The absolute value is taken after the conversion to double, by clearing the sign bit. Every
  // 32-bit index is exact there, even the lowest, whose magnitude does not fit a 32-bit integer.
  const __m256d a = _mm256_and_pd(_mm256_cvtepi32_pd(four), s.magnitude);
  return _mm256_cvtpd_ps(
      _mm256_add_pd(s.half_wide, _mm256_mul_pd(_mm256_sub_pd(a, s.offset), s.scale)));
}

// Eight indices as the table gives them: ReconstructionTable::compute, in the same double
// operations, for |q|; then the sign of q, since every rounding on the way is symmetric about
// zero (compute(-q) = -compute(q)); and 0 for q = 0. No FMA: a fused multiply-add would skip
// the rounding of the product.
ORVEX_AVX2 inline __m256 avx2_reconstruct(const std::int32_t* q, const Avx2Step& s) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
  // _mm256_set_m128 takes the upper half first, so indices 4 to 7 come before 0 to 3 here and the
  // results keep the order of q.
  const __m256 m = _mm256_set_m128(avx2_magnitudes(_mm256_extracti128_si256(v, 1), s),
                                   avx2_magnitudes(_mm256_castsi256_si128(v), s));
  // The sign bit of a 32-bit integer lies where that of a float does. It is flipped in and not
  // simply set, because m is itself negative for a negative step: q = -3 and step = -2 give m =
  // -6.12, and the result is +6.12.
  const __m256 signed_m = _mm256_xor_ps(m, _mm256_castsi256_ps(_mm256_and_si256(v, s.sign)));
  // For q = 0 the formula leaves 0.06 step and not zero, so those lanes are masked out.
  const __m256 zero = _mm256_castsi256_ps(_mm256_cmpeq_epi32(v, _mm256_setzero_si256()));
  return _mm256_andnot_ps(zero, signed_m);
}

// Calls the rule directly without a table; the table's entries come from the same compute, so both
// ways give equal values.
ORVEX_AVX2 float reconstruct_one(std::int32_t q, const Avx2Step& s) {
  return q == 0 ? 0.0f : ReconstructionTable::compute(q, s.step, s.half);
}

// n samples; with a pattern (n values of one pattern row, not wrapping), delta x pattern is
// added to each, rounded as the plain dither adds it.
ORVEX_AVX2 void avx2_dequantise_span(const std::int32_t* q, std::int32_t n, const Avx2Step& s,
                                     const float* pattern, float delta, float* out) {
  // Shared by the vector loop and the loop for the rest: with n = 20 the first handles samples 0
  // to 15 and the second 16 to 19, so no load or store passes n.
  std::int32_t c = 0;
  if (pattern) {
    const __m256 d = _mm256_set1_ps(delta);
    for (; c + 8 <= n; c += 8)
      _mm256_storeu_ps(out + c, _mm256_add_ps(avx2_reconstruct(q + c, s),
                                              _mm256_mul_ps(d, _mm256_loadu_ps(pattern + c))));
    for (; c < n; ++c) out[c] = reconstruct_one(q[c], s) + delta * pattern[c];
  } else {
    for (; c + 8 <= n; c += 8) _mm256_storeu_ps(out + c, avx2_reconstruct(q + c, s));
    for (; c < n; ++c) out[c] = reconstruct_one(q[c], s);
  }
}

ORVEX_AVX2 void avx2_dequantise(const std::int32_t* q, std::int32_t width, std::int32_t height,
                                float step, const std::optional<DitherOffsets>& dither,
                                std::int32_t x0, std::int32_t y0, float* dest,
                                std::ptrdiff_t dest_stride) {
  const Avx2Step s = avx2_step(step);
  // Without dither there is no wrap to stop at, and a whole row is one span.
  if (!dither) {
    for (std::int32_t r = 0; r < height; ++r)
      avx2_dequantise_span(q + std::ptrdiff_t{r} * width, width, s, nullptr, 0.0f,
                           dest + r * dest_stride);
    return;
  }
  const int cx = pattern_position(std::int64_t{x0} + dither->x);
  const int cy = pattern_position(std::int64_t{y0} + dither->y);
  for (std::int32_t r = 0; r < height; ++r) {
    const float* pattern = DitherPattern::row((cy + r) % DitherPattern::kSide);
    const std::int32_t* row_q = q + std::ptrdiff_t{r} * width;
    float* row = dest + r * dest_stride;
    // Pieces that end where the pattern row wraps.
    for (std::int32_t c = 0, px = cx; c < width; px = 0) {
      // The first piece starts at cx, later ones at column 0. A width of 300 with cx = 100 is cut
      // into 28, 128, 128 and 16 samples. The span loads eight pattern values at a time and relies
      // on this cut to stay within the row.
      const std::int32_t n = std::min(width - c, DitherPattern::kSide - px);
      avx2_dequantise_span(row_q + c, n, s, pattern + px, -step, row + c);
      c += n;
    }
  }
}

// Adds to samples already in dest, in the same wrap-free pieces as avx2_dequantise. Product and
// sum are separate operations here too, to match the plain kernel's rounding.
ORVEX_AVX2 void avx2_add_pattern(float* dest, std::ptrdiff_t dest_stride, std::int32_t width,
                                 std::int32_t height, float delta, const DitherOffsets& o,
                                 std::int32_t x0, std::int32_t y0) {
  const int cx = pattern_position(std::int64_t{x0} + o.x);
  const int cy = pattern_position(std::int64_t{y0} + o.y);
  const __m256 d = _mm256_set1_ps(delta);
  for (std::int32_t r = 0; r < height; ++r) {
    const float* pattern = DitherPattern::row((cy + r) % DitherPattern::kSide);
    float* row = dest + r * dest_stride;
    for (std::int32_t c = 0, px = cx; c < width; px = 0) {
      const std::int32_t n = std::min(width - c, DitherPattern::kSide - px);
      const float* p = pattern + px;
      float* out = row + c;
      std::int32_t k = 0;
      for (; k + 8 <= n; k += 8)
        _mm256_storeu_ps(out + k, _mm256_add_ps(_mm256_loadu_ps(out + k),
                                                _mm256_mul_ps(d, _mm256_loadu_ps(p + k))));
      for (; k < n; ++k) out[k] = out[k] + delta * p[k];
      c += n;
    }
  }
}

const DequantisationKernels kAvx2Kernels{"avx2", &avx2_dequantise, &avx2_add_pattern};

#endif  // ORVEX_X86_KERNELS

// The sets beyond the plain one, slowest first.
constexpr std::initializer_list<KernelCandidate<DequantisationKernels>> kWiderKernels = {
#if ORVEX_X86_KERNELS
    {InstructionSet::kAvx2, &kAvx2Kernels},
#endif
};

}  // namespace

// The table is built on the first call, which the language makes safe between threads, and the
// reference stays valid from then on.
const KernelTable<DequantisationKernels>& dequantisation_kernel_table() {
  static const KernelTable<DequantisationKernels> table(kPlainKernels, kWiderKernels);
  return table;
}

void subtract_dither(float* dest, std::ptrdiff_t dest_stride, std::int32_t width,
                     std::int32_t height, float step, const DitherOffsets& dither, std::int32_t x0,
                     std::int32_t y0) {
  // Vector and scalar sums round alike; only the NaN a non-finite step makes may differ, so
  // such a step takes the plain kernel on every processor.
  const DequantisationKernels& kernels =
      std::isfinite(step) ? dequantisation_kernels() : dequantisation_kernel_table().plain();
  // The kernel adds, so the step goes in negated: with step 4, a pattern value of 0.125 changes
  // the sample by -0.5.
  kernels.add_pattern(dest, dest_stride, width, height, -step, dither, x0, y0);
}

ReconstructionTable::ReconstructionTable(float step) : step_(step), half_(half_step(step)) {
  // Index q is stored at q + 45, so -45 lies at 0, zero at 45 and 45 at 90, as operator() looks
  // them up.
  for (std::int32_t q = -kTableRange; q <= kTableRange; ++q)
    table_[static_cast<std::size_t>(q + kTableRange)] = q == 0 ? 0.0f : compute(q, step_, half_);
}

// The operations are in double, with one rounding to float at the end. For step 2, half is 1 and q
// = 3 gives 1 + 2.56 x 2 = 6.12, which is 3.06 steps. The negative branch mirrors this operation
// for operation; the vector kernels depend on that symmetry.
float ReconstructionTable::compute(std::int32_t q, float step, float half) {
  if (q < 0) return static_cast<float>((double(q) + kOffset) * step - half);
  if (q > 0) return static_cast<float>(half + (double(q) - kOffset) * step);
  return 0.0f;
}

void dequantise_into_plain(std::span<const std::int32_t> indices, std::int32_t width,
                           std::int32_t height, float step,
                           const std::optional<DitherOffsets>& dither, std::int32_t x0,
                           std::int32_t y0, float* dest, std::ptrdiff_t dest_stride) {
  // This also holds for -0.0f. The indices are not read, and the gap between rows of dest stays
  // untouched.
  if (step == 0.0f) {
    for (std::int32_t r = 0; r < height; ++r)
      for (std::int32_t c = 0; c < width; ++c) dest[r * dest_stride + c] = 0.0f;
    return;
  }
  plain_dequantise(indices.data(), width, height, step, dither, x0, y0, dest, dest_stride);
}

void dequantise_into(std::span<const std::int32_t> indices, std::int32_t width, std::int32_t height,
                     float step, const std::optional<DitherOffsets>& dither, std::int32_t x0,
                     std::int32_t y0, float* dest, std::ptrdiff_t dest_stride) {
  // The sign rule of the vector kernels needs a finite step; a zero or non-finite one is the
  // plain form's work on every processor.
  if (step == 0.0f || !std::isfinite(step)) {
    dequantise_into_plain(indices, width, height, step, dither, x0, y0, dest, dest_stride);
    return;
  }
  // The product is formed in size_t because it may exceed 32 bits. The kernels get a bare pointer
  // and cannot check the count themselves.
  if (indices.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    throw InvalidArgumentException("Fewer indices than the window holds.");
  dequantisation_kernels().dequantise(indices.data(), width, height, step, dither, x0, y0, dest,
                                      dest_stride);
}

Array2DFloat dequantise_window(const Array2D<int>& indices, float step,
                               const std::optional<DitherOffsets>& dither, std::int32_t x0,
                               std::int32_t y0) {
  if (indices.nbands() != 1) throw InvalidArgumentException("Index window of more than one band.");
  const std::int32_t width = indices.width(), height = indices.height();
  Array2DFloat window(width, height, 1);
  window.allocate_planes();
  // An empty window returns before the source pointer is looked at, so it is no error for it to
  // have no samples.
  if (width == 0 || height == 0) return window;
  const int* source = indices.band(0);
  if (!source) throw Orvex::NullPointerException();
  // The indices in raster order, whatever the strides of the window they came in.
  std::vector<std::int32_t> raster;
  raster.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::int32_t r = 0; r < height; ++r)
    for (std::int32_t c = 0; c < width; ++c)
      raster.push_back(source[r * std::ptrdiff_t{indices.row_stride()} +
                              c * std::ptrdiff_t{indices.column_stride()}]);
  // Only the row stride is handed on: the samples of a row are written next to each other.
  dequantise_into(raster, width, height, step, dither, x0, y0, window.band(0), window.row_stride());
  return window;
}

void dth(Array2D<float>& plane, float step, const std::optional<DitherOffsets>& offsets, int sign,
         std::int32_t x0, std::int32_t y0) {
  if (plane.nbands() != 1) throw Exception(kDitherBands);
  // The band count is checked before this, so a plane of several bands throws even when there is
  // nothing to add; a null plane throws only when there is.
  if (!offsets || sign == 0) return;
  float* samples = plane.band(0);
  if (!samples) throw Orvex::NullPointerException();
  // Only whether sign is negative or positive counts, not its size: -1 takes the pattern away and
  // 1 puts it back.
  add_pattern(samples, plane.row_stride(), plane.column_stride(), plane.width(), plane.height(),
              sign < 0 ? -step : step, *offsets, x0, y0);
}

}  // namespace Orvex
