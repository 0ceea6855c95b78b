// The inner loops of the lifting synthesis: the plain ones, AVX2 and AVX-512 ones.
#include "decoder/wavelet/lifting_kernels.h"

#include <cstdint>
#include <initializer_list>

#include "decoder/foundation/kernel_dispatch.h"

#if ORVEX_X86_KERNELS
#include <immintrin.h>
#endif

namespace Orvex {
namespace {

// Groups of eight let the compiler keep them in vector registers; each sample gets exactly the
// operations of the one-sample loop.
void plain_lift(float* __restrict target, const float* __restrict a, const float* __restrict b,
                float factor, int count) {
  constexpr int kGroup = 8;
  int i = 0;
  for (; i + kGroup <= count; i += kGroup)
    for (int k = 0; k < kGroup; ++k) target[i + k] = target[i + k] + factor * (a[i + k] + b[i + k]);
  for (; i < count; ++i) target[i] = target[i] + factor * (a[i] + b[i]);
}

void plain_interleave(float* out, const float* even, const float* odd, int pairs) {
  for (int k = 0; k < pairs; ++k) {
    out[2 * k] = even[k];
    out[2 * k + 1] = odd[k];
  }
}

void plain_lift_from(float* __restrict out, const float* __restrict source,
                     const float* __restrict a, const float* __restrict b, float factor,
                     int count) {
  for (int i = 0; i < count; ++i) out[i] = source[i] + factor * (a[i] + b[i]);
}

void plain_lift_interleave(float* __restrict out, const float* __restrict even,
                           const float* __restrict odd, float factor, int pairs) {
  for (int k = 0; k < pairs; ++k) {
    out[2 * k] = even[k];
    out[2 * k + 1] = odd[k] + factor * (even[k] + even[k + 1]);
  }
}

const LiftingKernels kPlainKernels{"plain", &plain_lift, &plain_interleave, &plain_lift_from,
                                   &plain_lift_interleave};

#if ORVEX_X86_KERNELS

ORVEX_AVX2 void avx2_lift(float* target, const float* a, const float* b, float factor, int count) {
  const __m256 f = _mm256_set1_ps(factor);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256 sum = _mm256_add_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i));
    _mm256_storeu_ps(target + i, _mm256_add_ps(_mm256_loadu_ps(target + i), _mm256_mul_ps(f, sum)));
  }
  for (; i < count; ++i) target[i] = target[i] + factor * (a[i] + b[i]);
}

ORVEX_AVX2 void avx2_interleave(float* out, const float* even, const float* odd, int pairs) {
  int k = 0;
  for (; k + 8 <= pairs; k += 8) {
    const __m256 e = _mm256_loadu_ps(even + k), o = _mm256_loadu_ps(odd + k);
    // Pairs 0, 1, 4, 5 and 2, 3, 6, 7; the lane permutes put them in order.
    const __m256 low = _mm256_unpacklo_ps(e, o), high = _mm256_unpackhi_ps(e, o);
    _mm256_storeu_ps(out + 2 * k, _mm256_permute2f128_ps(low, high, 0x20));
    _mm256_storeu_ps(out + 2 * k + 8, _mm256_permute2f128_ps(low, high, 0x31));
  }
  for (; k < pairs; ++k) {
    out[2 * k] = even[k];
    out[2 * k + 1] = odd[k];
  }
}

ORVEX_AVX2 void avx2_lift_from(float* out, const float* source, const float* a, const float* b,
                               float factor, int count) {
  const __m256 f = _mm256_set1_ps(factor);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256 sum = _mm256_add_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i));
    _mm256_storeu_ps(out + i, _mm256_add_ps(_mm256_loadu_ps(source + i), _mm256_mul_ps(f, sum)));
  }
  plain_lift_from(out + i, source + i, a + i, b + i, factor, count - i);
}

ORVEX_AVX2 void avx2_lift_interleave(float* out, const float* even, const float* odd, float factor,
                                     int pairs) {
  const __m256 f = _mm256_set1_ps(factor);
  int k = 0;
  for (; k + 8 <= pairs; k += 8) {
    const __m256 e = _mm256_loadu_ps(even + k);
    const __m256 o =
        _mm256_add_ps(_mm256_loadu_ps(odd + k),
                      _mm256_mul_ps(f, _mm256_add_ps(e, _mm256_loadu_ps(even + k + 1))));
    const __m256 low = _mm256_unpacklo_ps(e, o), high = _mm256_unpackhi_ps(e, o);
    _mm256_storeu_ps(out + 2 * k, _mm256_permute2f128_ps(low, high, 0x20));
    _mm256_storeu_ps(out + 2 * k + 8, _mm256_permute2f128_ps(low, high, 0x31));
  }
  plain_lift_interleave(out + 2 * k, even + k, odd + k, factor, pairs - k);
}

const LiftingKernels kAvx2Kernels{"avx2", &avx2_lift, &avx2_interleave, &avx2_lift_from,
                                  &avx2_lift_interleave};

// Sixteen samples per step; what is left goes through the AVX2 kernels.

// Samples before the first one at a 64-byte boundary of p (all of them if fewer): a vector
// that crosses a cache line costs two accesses, so the stores (and the loads of the same
// samples) start on a line.
inline int samples_before_line(const float* p, int count) {
  const auto misaligned = reinterpret_cast<std::uintptr_t>(p) & 63;
  const int before = misaligned == 0 || (misaligned & 3) != 0
                         ? 0
                         : static_cast<int>((64 - misaligned) / sizeof(float));
  return before < count ? before : count;
}

ORVEX_AVX512 void avx512_lift(float* target, const float* a, const float* b, float factor,
                              int count) {
  const __m512 f = _mm512_set1_ps(factor);
  int i = samples_before_line(target, count);
  plain_lift(target, a, b, factor, i);
  for (; i + 16 <= count; i += 16) {
    const __m512 sum = _mm512_add_ps(_mm512_loadu_ps(a + i), _mm512_loadu_ps(b + i));
    _mm512_storeu_ps(target + i, _mm512_add_ps(_mm512_loadu_ps(target + i), _mm512_mul_ps(f, sum)));
  }
  avx2_lift(target + i, a + i, b + i, factor, count - i);
}

// Indices of _mm512_permutex2var_ps: 0..15 pick from the first vector, 16..31 from the second.
ORVEX_AVX512 inline __m512i avx512_interleave_low() {
  return _mm512_set_epi32(23, 7, 22, 6, 21, 5, 20, 4, 19, 3, 18, 2, 17, 1, 16, 0);
}
ORVEX_AVX512 inline __m512i avx512_interleave_high() {
  return _mm512_set_epi32(31, 15, 30, 14, 29, 13, 28, 12, 27, 11, 26, 10, 25, 9, 24, 8);
}

ORVEX_AVX512 void avx512_interleave(float* out, const float* even, const float* odd, int pairs) {
  const __m512i low = avx512_interleave_low(), high = avx512_interleave_high();
  int k = 0;
  for (; k + 16 <= pairs; k += 16) {
    const __m512 e = _mm512_loadu_ps(even + k), o = _mm512_loadu_ps(odd + k);
    _mm512_storeu_ps(out + 2 * k, _mm512_permutex2var_ps(e, low, o));
    _mm512_storeu_ps(out + 2 * k + 16, _mm512_permutex2var_ps(e, high, o));
  }
  avx2_interleave(out + 2 * k, even + k, odd + k, pairs - k);
}

ORVEX_AVX512 void avx512_lift_from(float* out, const float* source, const float* a, const float* b,
                                   float factor, int count) {
  const __m512 f = _mm512_set1_ps(factor);
  int i = samples_before_line(out, count);
  plain_lift_from(out, source, a, b, factor, i);
  for (; i + 16 <= count; i += 16) {
    const __m512 sum = _mm512_add_ps(_mm512_loadu_ps(a + i), _mm512_loadu_ps(b + i));
    _mm512_storeu_ps(out + i, _mm512_add_ps(_mm512_loadu_ps(source + i), _mm512_mul_ps(f, sum)));
  }
  avx2_lift_from(out + i, source + i, a + i, b + i, factor, count - i);
}

ORVEX_AVX512 void avx512_lift_interleave(float* out, const float* even, const float* odd,
                                         float factor, int pairs) {
  const __m512 f = _mm512_set1_ps(factor);
  const __m512i low = avx512_interleave_low(), high = avx512_interleave_high();
  int k = 0;
  for (; k + 16 <= pairs; k += 16) {
    const __m512 e = _mm512_loadu_ps(even + k);
    const __m512 o =
        _mm512_add_ps(_mm512_loadu_ps(odd + k),
                      _mm512_mul_ps(f, _mm512_add_ps(e, _mm512_loadu_ps(even + k + 1))));
    _mm512_storeu_ps(out + 2 * k, _mm512_permutex2var_ps(e, low, o));
    _mm512_storeu_ps(out + 2 * k + 16, _mm512_permutex2var_ps(e, high, o));
  }
  avx2_lift_interleave(out + 2 * k, even + k, odd + k, factor, pairs - k);
}

const LiftingKernels kAvx512Kernels{"avx512", &avx512_lift, &avx512_interleave, &avx512_lift_from,
                                    &avx512_lift_interleave};

#endif  // ORVEX_X86_KERNELS

// The sets beyond the plain one, slowest first; the AVX-512 kernels finish their rows with the
// AVX2 ones.
constexpr std::initializer_list<KernelCandidate<LiftingKernels>> kWiderKernels = {
#if ORVEX_X86_KERNELS
    {InstructionSet::kAvx2, &kAvx2Kernels},
    {InstructionSet::kAvx512, &kAvx512Kernels},
#endif
};

}  // namespace

const KernelTable<LiftingKernels>& lifting_kernel_table() {
  static const KernelTable<LiftingKernels> table(kPlainKernels, kWiderKernels);
  return table;
}

}  // namespace Orvex
