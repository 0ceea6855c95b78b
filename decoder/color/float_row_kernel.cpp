// The decoding path's conversion kernels: the generic one and one per instruction set.
#include "decoder/color/float_row_kernel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "decoder/color/pixel_transformers.h"
#include "decoder/color/yiq_coefficients.h"
#include "decoder/foundation/kernel_dispatch.h"

#if ORVEX_X86_KERNELS
#include <immintrin.h>
#endif

namespace Orvex {
namespace {

template <class P, int kIn, int kOut>
void convert_generic(const FloatConversion& c) {
  if (c.reversed)
    convert_float_rows<P, kIn, kOut, true>(c);
  else
    convert_float_rows<P, kIn, kOut, false>(c);
}

using YiqToRgb = YIQtoRGBPixelTransformer<std::uint8_t, float>;
using YiqkToRgb = YIQKtoRGBPixelTransformer<std::uint8_t, float>;
using GreyCopier = PixelCopier<std::uint8_t, float>;

const FloatRowKernels kGenericKernels{"generic", &convert_generic<YiqToRgb, 3, 3>,
                                      &convert_generic<YiqkToRgb, 4, 3>,
                                      &convert_generic<GreyCopier, 1, 1>};

#if ORVEX_X86_KERNELS

// AVX2 kernels, eight pixels per step. They repeat the formulas of the
// operators operation for operation, so every intermediate float is rounded
// as in the plain loop.

// The bounds of every 8-bit destination are whole numbers from 0 to 255,
// which lets the kernels clamp after the conversion to bytes; anything else
// goes to the generic kernel.
bool has_byte_bounds(const FloatMapping& m) {
  const auto whole_byte = [](float v) {
    return v >= 0.0f && v <= 255.0f && static_cast<float>(static_cast<std::int32_t>(v)) == v;
  };
  return whole_byte(m.lowest) && whole_byte(m.highest);
}

struct Avx2Mapping {
  __m256 src_min;
  __m256 scale;
  __m256 base;
  __m256 highest;
  __m256i lowest_bytes;
  __m256i highest_bytes;
};

ORVEX_AVX2 inline Avx2Mapping avx2_mapping(const FloatMapping& m) {
  return {_mm256_set1_ps(m.src_min),
          _mm256_set1_ps(m.scale),
          _mm256_set1_ps(m.base),
          _mm256_set1_ps(m.highest),
          _mm256_set1_epi8(static_cast<char>(static_cast<std::int32_t>(m.lowest))),
          _mm256_set1_epi8(static_cast<char>(static_cast<std::int32_t>(m.highest)))};
}

// FloatMapping::map up to the bounds: (v - src_min) * scale + base, limited
// above by highest and truncated. NaN passes the limit (the second operand of
// min is returned for NaN), and NaN, -inf and whatever lies below the lowest
// value convert to integers below it, which the saturating packs and
// avx2_bounded_bytes() turn into the lowest value. kShift false skips
// subtracting a src_min of zero: that changes at most the sign of a zero,
// which adding base (at least 0.5) drops.
template <bool kShift>
ORVEX_AVX2 inline __m256i avx2_truncated(__m256 v, const Avx2Mapping& m) {
  if constexpr (kShift) v = _mm256_sub_ps(v, m.src_min);
  const __m256 d = _mm256_add_ps(_mm256_mul_ps(v, m.scale), m.base);
  return _mm256_cvttps_epi32(_mm256_min_ps(m.highest, d));
}

// Bytes limited to lowest and then highest, as FloatMapping::map orders its
// bounds; without kClamp the bounds are 0 and 255 and the packs did it.
template <bool kClamp>
ORVEX_AVX2 inline __m256i avx2_bounded_bytes(__m256i bytes, const Avx2Mapping& m) {
  if constexpr (kClamp)
    bytes = _mm256_min_epu8(_mm256_max_epu8(bytes, m.lowest_bytes), m.highest_bytes);
  return bytes;
}

// Byte orders of one lane of packed R, G, B (four pixels each, blue first):
// BGR or RGB pixels in its first 12 bytes.
ORVEX_AVX2 inline __m256i avx2_pixel_order(bool reversed) {
  return reversed ? _mm256_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1,  //
                                     0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1)
                  : _mm256_setr_epi8(8, 4, 0, 9, 5, 1, 10, 6, 2, 11, 7, 3, -1, -1, -1, -1,  //
                                     8, 4, 0, 9, 5, 1, 10, 6, 2, 11, 7, 3, -1, -1, -1, -1);
}

// Y + i * I + q * Q: one row of the YIQ-to-RGB matrix.
ORVEX_AVX2 inline __m256 avx2_yiq_row(__m256 y, __m256 i, __m256 q, YiqRow row) {
  return _mm256_add_ps(_mm256_add_ps(y, _mm256_mul_ps(_mm256_set1_ps(row.i), i)),
                       _mm256_mul_ps(_mm256_set1_ps(row.q), q));
}

// YIQtoRGBPixelTransformer::compute.
struct Avx2YiqToRgb {
  static constexpr int kIn = 3;
  explicit Avx2YiqToRgb(float /*full_scale*/) {}

  ORVEX_AVX2 void rgb(const float* const (&planes)[kIn], std::int32_t x, __m256& r, __m256& g,
                      __m256& b) const {
    const __m256 y = _mm256_loadu_ps(planes[0] + x);
    const __m256 i = _mm256_loadu_ps(planes[1] + x);
    const __m256 q = _mm256_loadu_ps(planes[2] + x);
    r = avx2_yiq_row(y, i, q, kYiqToRed);
    g = avx2_yiq_row(y, i, q, kYiqToGreen);
    b = avx2_yiq_row(y, i, q, kYiqToBlue);
  }
};

// bounded(v, full): v > 0 ? v : 0, then that < full ? that : full.
ORVEX_AVX2 inline __m256 avx2_bounded(__m256 v, __m256 full) {
  return _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), full);
}

// One band of CMYKtoRGBPixelTransformer from the half-strength value h of
// YIQKtoCMYKPixelTransformer: X = 2h - grey, then the average of
// full - (grey + d * X) and full - (grey + X) / 2. x * 0.5 is x / 2 exactly.
ORVEX_AVX2 inline __m256 avx2_cmyk_band(__m256 h, __m256 grey, __m256 d, __m256 full) {
  const __m256 half = _mm256_set1_ps(0.5f);
  const __m256 x = _mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(2.0f), h), grey);
  const __m256 subtractive = _mm256_sub_ps(full, _mm256_add_ps(grey, _mm256_mul_ps(d, x)));
  const __m256 half_strength = _mm256_sub_ps(full, _mm256_mul_ps(_mm256_add_ps(grey, x), half));
  return _mm256_mul_ps(_mm256_add_ps(subtractive, half_strength), half);
}

// YIQKtoCMYKPixelTransformer::compute followed by CMYKtoRGBPixelTransformer::compute.
// Where the formulas pick with min2/max2 (b < a ? b : a), min and max take
// their operands in the order that returns the same value for NaN and ties.
struct Avx2YiqkToRgb {
  static constexpr int kIn = 4;
  float full_scale;
  explicit Avx2YiqkToRgb(float full) : full_scale(full) {}

  ORVEX_AVX2 void rgb(const float* const (&planes)[kIn], std::int32_t x, __m256& r, __m256& g,
                      __m256& b) const {
    const __m256 full = _mm256_set1_ps(full_scale);
    const __m256 y = _mm256_loadu_ps(planes[0] + x);
    const __m256 i = _mm256_loadu_ps(planes[1] + x);
    const __m256 q = _mm256_loadu_ps(planes[2] + x);
    const __m256 black = _mm256_loadu_ps(planes[3] + x);
    const __m256 c = avx2_bounded(_mm256_sub_ps(full, avx2_yiq_row(y, i, q, kYiqToRed)), full);
    const __m256 m = avx2_bounded(_mm256_sub_ps(full, avx2_yiq_row(y, i, q, kYiqToGreen)), full);
    const __m256 ye = avx2_bounded(_mm256_sub_ps(full, avx2_yiq_row(y, i, q, kYiqToBlue)), full);
    const __m256 u = _mm256_mul_ps(_mm256_set1_ps(2.0f), _mm256_min_ps(ye, _mm256_min_ps(m, c)));
    const __m256 k = _mm256_min_ps(_mm256_max_ps(_mm256_setzero_ps(), black), u);
    const __m256 grey = _mm256_sub_ps(u, k);
    // d = 1 - whole_part(grey / full). Rounding toward zero differs from
    // whole_part only in the sign of a zero, which 1 - w does not keep.
    const __m256 d = _mm256_sub_ps(
        _mm256_set1_ps(1.0f),
        _mm256_round_ps(_mm256_div_ps(grey, full), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
    r = avx2_cmyk_band(c, grey, d, full);
    g = avx2_cmyk_band(m, grey, d, full);
    b = avx2_cmyk_band(ye, grey, d, full);
  }
};

// Stores eight packed pixels: the first 12 bytes of each lane, with 16-byte
// stores; the last 4 bytes written are spare.
ORVEX_AVX2 inline void avx2_store_pixels(std::uint8_t* out, __m256i pixels) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(pixels));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12), _mm256_extracti128_si256(pixels, 1));
}

// Pixels x to x + 7 of Op, mapped to bytes: pixels 0-3 in the first 12 bytes
// of the low lane, 4-7 in those of the high lane, in memory order.
template <class Op, bool kShift, bool kClamp>
ORVEX_AVX2 inline __m256i avx2_rgb_step(const Op& op, const float* const (&planes)[Op::kIn],
                                        std::int32_t x, const Avx2Mapping& m, __m256i order) {
  __m256 r;
  __m256 g;
  __m256 b;
  op.rgb(planes, x, r, g, b);
  const __m256i red = avx2_truncated<kShift>(r, m);
  const __m256i bg = _mm256_packs_epi32(avx2_truncated<kShift>(b, m), avx2_truncated<kShift>(g, m));
  const __m256i rr = _mm256_packs_epi32(red, red);
  const __m256i bytes = avx2_bounded_bytes<kClamp>(_mm256_packus_epi16(bg, rr), m);
  return _mm256_shuffle_epi8(bytes, order);
}

// Rows of three-sample pixels. Steps store 28 bytes for 24, so they run while
// the spare bytes still fall on the row's later pixels; the last pixels of a
// row are converted from padded copies into a local block.
template <class Op, bool kShift, bool kClamp>
ORVEX_AVX2 void avx2_rgb_rows(const FloatConversion& c) {
  constexpr int kIn = Op::kIn;
  const Op op(c.full_scale);
  const Avx2Mapping m = avx2_mapping(c.mapping);
  const __m256i order = avx2_pixel_order(c.reversed);
  // In locals: the byte stores could alias c, which would reload them every step.
  const std::int32_t width = c.width;
  const std::int32_t height = c.height;
  for (std::int32_t y = 0; y < height; ++y) {
    const float* planes[kIn];
    for (int b = 0; b < kIn; ++b) planes[b] = source_row(c, b, y);
    std::uint8_t* out = c.destination.row(y);
    std::int32_t x = 0;
    for (; x + 10 <= width; x += 8)
      avx2_store_pixels(out + 3 * x, avx2_rgb_step<Op, kShift, kClamp>(op, planes, x, m, order));
    const std::int32_t rest = width - x;  // 0 to 9
    if (rest == 0) continue;
    float padded[kIn][16] = {};
    const float* padded_planes[kIn];
    for (int b = 0; b < kIn; ++b) {
      std::copy(planes[b] + x, planes[b] + width, padded[b]);
      padded_planes[b] = padded[b];
    }
    std::uint8_t block[64];
    avx2_store_pixels(block, avx2_rgb_step<Op, kShift, kClamp>(op, padded_planes, 0, m, order));
    avx2_store_pixels(block + 24,
                      avx2_rgb_step<Op, kShift, kClamp>(op, padded_planes, 8, m, order));
    std::memcpy(out + 3 * x, block, static_cast<std::size_t>(rest) * 3);
  }
}

// 32 grey bytes from 32 floats.
template <bool kShift, bool kClamp>
ORVEX_AVX2 inline __m256i avx2_grey_step(const float* in, const Avx2Mapping& m) {
  const __m256i v0 = avx2_truncated<kShift>(_mm256_loadu_ps(in), m);
  const __m256i v1 = avx2_truncated<kShift>(_mm256_loadu_ps(in + 8), m);
  const __m256i v2 = avx2_truncated<kShift>(_mm256_loadu_ps(in + 16), m);
  const __m256i v3 = avx2_truncated<kShift>(_mm256_loadu_ps(in + 24), m);
  const __m256i bytes = avx2_bounded_bytes<kClamp>(
      _mm256_packus_epi16(_mm256_packs_epi32(v0, v1), _mm256_packs_epi32(v2, v3)), m);
  // The packs work within lanes: 4-byte groups come out in the order 0 2 4 6 1 3 5 7.
  return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

template <bool kShift, bool kClamp>
ORVEX_AVX2 void avx2_grey_rows(const FloatConversion& c) {
  const Avx2Mapping m = avx2_mapping(c.mapping);
  const std::int32_t width = c.width;
  const std::int32_t height = c.height;
  for (std::int32_t y = 0; y < height; ++y) {
    const float* in = source_row(c, 0, y);
    std::uint8_t* out = c.destination.row(y);
    std::int32_t x = 0;
    for (; x + 32 <= width; x += 32)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                          avx2_grey_step<kShift, kClamp>(in + x, m));
    const std::int32_t rest = width - x;  // 0 to 31
    if (rest == 0) continue;
    float padded[32] = {};
    std::copy(in + x, in + width, padded);
    std::uint8_t block[32];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(block),
                        avx2_grey_step<kShift, kClamp>(padded, m));
    std::memcpy(out + x, block, static_cast<std::size_t>(rest));
  }
}

// Picks the instance for the mapping: whether src_min is subtracted and
// whether the bytes need bounds other than 0 and 255.
template <template <bool, bool> class Rows>
void avx2_dispatch(const FloatConversion& c, FloatConversionKernel generic) {
  if (!has_byte_bounds(c.mapping)) return generic(c);
  const bool shift = c.mapping.src_min != 0.0f;
  const bool clamp = c.mapping.lowest != 0.0f || c.mapping.highest != 255.0f;
  if (shift)
    clamp ? Rows<true, true>::run(c) : Rows<true, false>::run(c);
  else
    clamp ? Rows<false, true>::run(c) : Rows<false, false>::run(c);
}

template <class Op>
struct Avx2RgbRows {
  template <bool kShift, bool kClamp>
  struct Instance {
    static void run(const FloatConversion& c) { avx2_rgb_rows<Op, kShift, kClamp>(c); }
  };
};

template <bool kShift, bool kClamp>
struct Avx2GreyRows {
  static void run(const FloatConversion& c) { avx2_grey_rows<kShift, kClamp>(c); }
};

void avx2_yiq_to_rgb(const FloatConversion& c) {
  avx2_dispatch<Avx2RgbRows<Avx2YiqToRgb>::Instance>(c, kGenericKernels.yiq_to_rgb);
}
void avx2_yiqk_to_rgb(const FloatConversion& c) {
  avx2_dispatch<Avx2RgbRows<Avx2YiqkToRgb>::Instance>(c, kGenericKernels.yiqk_to_rgb);
}
void avx2_grey(const FloatConversion& c) { avx2_dispatch<Avx2GreyRows>(c, kGenericKernels.grey); }

const FloatRowKernels kAvx2Kernels{"avx2", &avx2_yiq_to_rgb, &avx2_yiqk_to_rgb, &avx2_grey};

// AVX-512 YIQ to RGB, sixteen pixels per step, the same operations as the AVX2 kernel. The
// bytes of the three colours gather into pixels with one byte permute (VBMI); masked loads
// and stores take the last pixels of a row, so nothing is written past them.

struct Avx512Mapping {
  __m512 src_min, scale, base, highest;
  __m128i lowest_bytes, highest_bytes;
};

ORVEX_AVX512_BYTES inline Avx512Mapping avx512_mapping(const FloatMapping& m) {
  return {_mm512_set1_ps(m.src_min),
          _mm512_set1_ps(m.scale),
          _mm512_set1_ps(m.base),
          _mm512_set1_ps(m.highest),
          _mm_set1_epi8(static_cast<char>(static_cast<std::int32_t>(m.lowest))),
          _mm_set1_epi8(static_cast<char>(static_cast<std::int32_t>(m.highest)))};
}

// avx2_truncated and the packs: integers below 0 (NaN, -inf and what lies below the lowest
// value among them) become 0 and those above 255 become 255, as the saturating packs give.
template <bool kShift, bool kClamp>
ORVEX_AVX512_BYTES inline __m128i avx512_bytes(__m512 v, const Avx512Mapping& m) {
  if constexpr (kShift) v = _mm512_sub_ps(v, m.src_min);
  // The zero-masked forms with every lane set: GCC 12's plain ones start from an undefined
  // vector that -Wmaybe-uninitialized takes for an uninitialised one.
  constexpr __mmask16 kAll = 0xFFFF;
  const __m512 d = _mm512_add_ps(_mm512_mul_ps(v, m.scale), m.base);
  const __m512i t = _mm512_maskz_cvttps_epi32(kAll, _mm512_maskz_min_ps(kAll, m.highest, d));
  __m128i bytes =
      _mm512_maskz_cvtusepi32_epi8(kAll, _mm512_maskz_max_epi32(kAll, t, _mm512_setzero_si512()));
  if constexpr (kClamp) bytes = _mm_min_epu8(_mm_max_epu8(bytes, m.lowest_bytes), m.highest_bytes);
  return bytes;
}

// Byte k of sixteen pixels from R (bytes 0-15), G (16-31) and B (32-47).
ORVEX_AVX512_BYTES inline __m512i avx512_pixel_order(bool reversed) {
  alignas(64) std::int8_t order[64] = {};
  for (int p = 0; p < 16; ++p)
    for (int c = 0; c < 3; ++c)
      order[3 * p + c] = static_cast<std::int8_t>(16 * (reversed ? 2 - c : c) + p);
  return _mm512_load_si512(order);
}

// Y + i * I + q * Q, as avx2_yiq_row adds them.
ORVEX_AVX512_BYTES inline __m512 avx512_yiq_row(__m512 y, __m512 i, __m512 q, YiqRow row) {
  return _mm512_add_ps(_mm512_add_ps(y, _mm512_mul_ps(_mm512_set1_ps(row.i), i)),
                       _mm512_mul_ps(_mm512_set1_ps(row.q), q));
}

// Sixteen pixels (the lanes of the mask; the others read as 0) as 48 bytes of pixels.
template <bool kShift, bool kClamp>
ORVEX_AVX512_BYTES inline __m512i avx512_yiq_step(const float* py, const float* pi, const float* pq,
                                                  __mmask16 lanes, const Avx512Mapping& m,
                                                  __m512i order) {
  const __m512 y = _mm512_maskz_loadu_ps(lanes, py);
  const __m512 i = _mm512_maskz_loadu_ps(lanes, pi);
  const __m512 q = _mm512_maskz_loadu_ps(lanes, pq);
  // Named first: the insert is a macro where some compilers have it, and the
  // template's comma would split its arguments.
  const __m128i red = avx512_bytes<kShift, kClamp>(avx512_yiq_row(y, i, q, kYiqToRed), m);
  const __m128i green = avx512_bytes<kShift, kClamp>(avx512_yiq_row(y, i, q, kYiqToGreen), m);
  const __m128i blue = avx512_bytes<kShift, kClamp>(avx512_yiq_row(y, i, q, kYiqToBlue), m);
  __m512i rgb = _mm512_zextsi128_si512(red);
  rgb = _mm512_inserti32x4(rgb, green, 1);
  rgb = _mm512_inserti32x4(rgb, blue, 2);
  return _mm512_maskz_permutexvar_epi8(~__mmask64{0}, order, rgb);
}

template <bool kShift, bool kClamp>
ORVEX_AVX512_BYTES void avx512_yiq_rows(const FloatConversion& c) {
  const Avx512Mapping m = avx512_mapping(c.mapping);
  const __m512i order = avx512_pixel_order(c.reversed);
  const std::int32_t width = c.width;
  const std::int32_t height = c.height;
  for (std::int32_t row = 0; row < height; ++row) {
    const float* py = source_row(c, 0, row);
    const float* pi = source_row(c, 1, row);
    const float* pq = source_row(c, 2, row);
    std::uint8_t* out = c.destination.row(row);
    std::int32_t x = 0;
    constexpr __mmask64 kPixelBytes = (__mmask64{1} << 48) - 1;
    for (; x + 16 <= width; x += 16)
      _mm512_mask_storeu_epi8(
          out + 3 * x, kPixelBytes,
          avx512_yiq_step<kShift, kClamp>(py + x, pi + x, pq + x, 0xFFFF, m, order));
    const std::int32_t rest = width - x;  // 0 to 15
    if (rest == 0) continue;
    const auto lanes = static_cast<__mmask16>((1u << rest) - 1);
    const __mmask64 bytes = (__mmask64{1} << (3 * rest)) - 1;
    _mm512_mask_storeu_epi8(
        out + 3 * x, bytes,
        avx512_yiq_step<kShift, kClamp>(py + x, pi + x, pq + x, lanes, m, order));
  }
}

template <bool kShift, bool kClamp>
struct Avx512YiqRows {
  static void run(const FloatConversion& c) { avx512_yiq_rows<kShift, kClamp>(c); }
};

void avx512_yiq_to_rgb(const FloatConversion& c) {
  avx2_dispatch<Avx512YiqRows>(c, kGenericKernels.yiq_to_rgb);
}

const FloatRowKernels kAvx512Kernels{"avx512", &avx512_yiq_to_rgb, &avx2_yiqk_to_rgb, &avx2_grey};

#endif  // ORVEX_X86_KERNELS

// The sets beyond the generic one, slowest first; YIQK and grey rows stay with the AVX2
// kernels.
constexpr std::initializer_list<KernelCandidate<FloatRowKernels>> kWiderKernels = {
#if ORVEX_X86_KERNELS
    {InstructionSet::kAvx2, &kAvx2Kernels},
    {InstructionSet::kAvx512Bytes, &kAvx512Kernels},
#endif
};

}  // namespace

const KernelTable<FloatRowKernels>& float_row_kernel_table() {
  static const KernelTable<FloatRowKernels> table(kGenericKernels, kWiderKernels);
  return table;
}

}  // namespace Orvex
