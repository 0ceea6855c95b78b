// The inner loops of the lifting synthesis: the plain ones and AVX2 ones.
#include "decoder/wavelet/lifting_kernels.h"

#include "decoder/foundation/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#define ORVEX_X86_KERNELS 1
#include <immintrin.h>
#else
#define ORVEX_X86_KERNELS 0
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

const LiftingKernels kPlainKernels{"plain", &plain_lift, &plain_interleave};

#if ORVEX_X86_KERNELS

// The target leaves out FMA: a fused multiply-add would skip the rounding of the product.
#define ORVEX_AVX2 __attribute__((target("avx2")))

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

const LiftingKernels kAvx2Kernels{"avx2", &avx2_lift, &avx2_interleave};

#endif  // ORVEX_X86_KERNELS

}  // namespace

std::vector<const LiftingKernels*> runnable_lifting_kernels() {
  std::vector<const LiftingKernels*> kernels{&kPlainKernels};
#if ORVEX_X86_KERNELS
  if (cpu_runs_avx2()) kernels.push_back(&kAvx2Kernels);
#endif
  return kernels;
}

const LiftingKernels& lifting_kernels() {
  static const LiftingKernels* const fastest = runnable_lifting_kernels().back();
  return *fastest;
}

}  // namespace Orvex
