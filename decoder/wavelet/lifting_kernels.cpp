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

// The four steps one after the other: the reference that the others equal, and as fast as
// the plain kernels get (a loop over columns with the four steps in it does not vectorise).
void plain_lift_four_steps(const SweepRows& r, const SweepFactors& f, int count) {
  plain_lift(r.even_t, r.odd_t1, r.odd_t, f.first, count);
  plain_lift(r.odd_t1, r.even_t1, r.even_t, f.second, count);
  plain_lift(r.even_t1, r.odd_t2, r.odd_t1, f.third, count);
  plain_lift(r.odd_t2, r.even_t2, r.even_t1, f.fourth, count);
}

// The same rows from sample `from` on.
SweepRows rows_from(const SweepRows& r, int from) {
  return {r.even_t + from,  r.odd_t + from,  r.odd_t1 + from,
          r.even_t1 + from, r.odd_t2 + from, r.even_t2 + from};
}

const LiftingKernels kPlainKernels{"plain",
                                   &plain_lift,
                                   &plain_interleave,
                                   &plain_lift_from,
                                   &plain_lift_interleave,
                                   &plain_lift_four_steps,
                                   nullptr};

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

// All six rows are loaded before the first store: rows a multiple of 4 KiB apart alias in the
// processor's store-to-load check, and a load behind a store to such a row may wait for it
// (with the stores between the loads, this loop was the slower one).
ORVEX_AVX2 void avx2_lift_four_steps(const SweepRows& r, const SweepFactors& f, int count) {
  const __m256 f1 = _mm256_set1_ps(f.first), f2 = _mm256_set1_ps(f.second),
               f3 = _mm256_set1_ps(f.third), f4 = _mm256_set1_ps(f.fourth);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256 odd_t = _mm256_loadu_ps(r.odd_t + i), odd_t1 = _mm256_loadu_ps(r.odd_t1 + i),
                 odd_t2 = _mm256_loadu_ps(r.odd_t2 + i), even_t = _mm256_loadu_ps(r.even_t + i),
                 even_t1 = _mm256_loadu_ps(r.even_t1 + i), even_t2 = _mm256_loadu_ps(r.even_t2 + i);
    const __m256 step1 = _mm256_add_ps(even_t, _mm256_mul_ps(f1, _mm256_add_ps(odd_t1, odd_t)));
    const __m256 step2 = _mm256_add_ps(odd_t1, _mm256_mul_ps(f2, _mm256_add_ps(even_t1, step1)));
    const __m256 step3 = _mm256_add_ps(even_t1, _mm256_mul_ps(f3, _mm256_add_ps(odd_t2, step2)));
    const __m256 step4 = _mm256_add_ps(odd_t2, _mm256_mul_ps(f4, _mm256_add_ps(even_t2, step3)));
    _mm256_storeu_ps(r.even_t + i, step1);
    _mm256_storeu_ps(r.odd_t1 + i, step2);
    _mm256_storeu_ps(r.even_t1 + i, step3);
    _mm256_storeu_ps(r.odd_t2 + i, step4);
  }
  plain_lift_four_steps(rows_from(r, i), f, count - i);
}

const LiftingKernels kAvx2Kernels{"avx2",
                                  &avx2_lift,
                                  &avx2_interleave,
                                  &avx2_lift_from,
                                  &avx2_lift_interleave,
                                  &avx2_lift_four_steps,
                                  nullptr};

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

struct Avx512StepFactors {
  __m512 first, second, third, fourth;
};

// target + factor * (a + b), as the passes compute it.
ORVEX_AVX512 inline __m512 avx512_step(__m512 target, __m512 factor, __m512 a, __m512 b) {
  return _mm512_add_ps(target, _mm512_mul_ps(factor, _mm512_add_ps(a, b)));
}

// The four steps on sixteen samples from i: a chain of twelve operations, which the loop
// below runs for two vectors side by side. The rows are held by value, so that the loop keeps
// them in registers.
struct Avx512FourSteps {
  SweepRows r;
  Avx512StepFactors c;
  ORVEX_AVX512 void operator()(int i) const {
    const __m512 o0 = _mm512_loadu_ps(r.odd_t + i), o1 = _mm512_loadu_ps(r.odd_t1 + i),
                 o2 = _mm512_loadu_ps(r.odd_t2 + i), e0 = _mm512_loadu_ps(r.even_t + i),
                 e1 = _mm512_loadu_ps(r.even_t1 + i), e2 = _mm512_loadu_ps(r.even_t2 + i);
    const __m512 step1 = avx512_step(e0, c.first, o1, o0);
    const __m512 step2 = avx512_step(o1, c.second, e1, step1);
    const __m512 step3 = avx512_step(e1, c.third, o2, step2);
    const __m512 step4 = avx512_step(o2, c.fourth, e2, step3);
    _mm512_storeu_ps(r.even_t + i, step1);
    _mm512_storeu_ps(r.odd_t1 + i, step2);
    _mm512_storeu_ps(r.even_t1 + i, step3);
    _mm512_storeu_ps(r.odd_t2 + i, step4);
  }
};

// Rows of fewer samples than this go through avx512_lift step by step: their three rows stay in
// the first-level cache through a step, where the chain of the four steps at once costs more
// than the loads it saves (against the four passes, rows of 2048 samples took about 1.2 times the
// time, 4096 0.84 and 8192 0.80).
constexpr int kLeastSamplesForFourAvx512Steps = 3072;

ORVEX_AVX512 void avx512_lift_four_steps(const SweepRows& r, const SweepFactors& f, int count) {
  if (count < kLeastSamplesForFourAvx512Steps) {
    avx512_lift(r.even_t, r.odd_t1, r.odd_t, f.first, count);
    avx512_lift(r.odd_t1, r.even_t1, r.even_t, f.second, count);
    avx512_lift(r.even_t1, r.odd_t2, r.odd_t1, f.third, count);
    avx512_lift(r.odd_t2, r.even_t2, r.even_t1, f.fourth, count);
    return;
  }
  int i = samples_before_line(r.even_t, count);
  plain_lift_four_steps(r, f, i);
  const Avx512FourSteps four{r,
                             {_mm512_set1_ps(f.first), _mm512_set1_ps(f.second),
                              _mm512_set1_ps(f.third), _mm512_set1_ps(f.fourth)}};
  for (; i + 32 <= count; i += 32) {
    four(i);
    four(i + 16);
  }
  for (; i + 16 <= count; i += 16) four(i);
  avx2_lift_four_steps(rows_from(r, i), f, count - i);
}

// One pair of synthesize_pairs, each step as the passes compute it (the recomputed values are
// the same operations on the same samples).
void one_pair(float* out, const float* low, const float* high, int k, const SweepFactors& f) {
  auto even1 = [&](int i) { return low[i] + f.first * (high[i - 1] + high[i]); };
  auto odd2 = [&](int i) { return high[i] + f.second * (even1(i) + even1(i + 1)); };
  auto even3 = [&](int i) { return even1(i) + f.third * (odd2(i - 1) + odd2(i)); };
  const float even = even3(k);
  out[2 * k] = even;
  out[2 * k + 1] = odd2(k) + f.fourth * (even + even3(k + 1));
}

// Step one at the sixteen even indices from i.
ORVEX_AVX512 inline __m512 avx512_even1(const float* low, const float* high, int i,
                                        const Avx512StepFactors& c) {
  return _mm512_add_ps(_mm512_loadu_ps(low + i),
                       _mm512_mul_ps(c.first, _mm512_add_ps(_mm512_loadu_ps(high + i - 1),
                                                            _mm512_loadu_ps(high + i))));
}

// The sixteen values from one index later (lanes 1 .. 15 of v, lane 0 of after) and from one
// index earlier (lane 15 of before, lanes 0 .. 14 of v). The masked form with every lane set
// is the plain one; the unmasked one draws a false warning from GCC 12.
ORVEX_AVX512 inline __m512 avx512_one_later(__m512 v, __m512 after) {
  const __m512i a = _mm512_castps_si512(after);
  return _mm512_castsi512_ps(_mm512_mask_alignr_epi32(a, 0xFFFF, a, _mm512_castps_si512(v), 1));
}
ORVEX_AVX512 inline __m512 avx512_one_earlier(__m512 v, __m512 before) {
  const __m512i a = _mm512_castps_si512(v);
  return _mm512_castsi512_ps(
      _mm512_mask_alignr_epi32(a, 0xFFFF, a, _mm512_castps_si512(before), 15));
}

ORVEX_AVX512 inline void avx512_store_pairs(float* out, __m512 even, __m512 odd) {
  _mm512_storeu_ps(out, _mm512_permutex2var_ps(even, avx512_interleave_low(), odd));
  _mm512_storeu_ps(out + 16, _mm512_permutex2var_ps(even, avx512_interleave_high(), odd));
}

// Sixteen pairs from k on their own: each step's values at the neighbouring indices are made
// again (ten steps' work for four), for the last blocks, where the pipeline below would read
// past the row.
ORVEX_AVX512 inline void avx512_pairs_alone(float* out, const float* low, const float* high, int k,
                                            const Avx512StepFactors& c) {
  const __m512 even1_before = avx512_even1(low, high, k - 1, c);
  const __m512 even1 = avx512_even1(low, high, k, c);
  const __m512 even1_next = avx512_even1(low, high, k + 1, c);
  const __m512 even1_after = avx512_even1(low, high, k + 2, c);
  const __m512 odd2_before =
      avx512_step(_mm512_loadu_ps(high + k - 1), c.second, even1_before, even1);
  const __m512 odd2 = avx512_step(_mm512_loadu_ps(high + k), c.second, even1, even1_next);
  const __m512 odd2_next =
      avx512_step(_mm512_loadu_ps(high + k + 1), c.second, even1_next, even1_after);
  const __m512 even3 = avx512_step(even1, c.third, odd2_before, odd2);
  const __m512 even3_next = avx512_step(even1_next, c.third, odd2, odd2_next);
  avx512_store_pairs(out + 2 * k, even3, avx512_step(odd2, c.fourth, even3, even3_next));
}

// Block after block of sixteen pairs, every step once: a block's last step needs step three
// one index into the next block, which needs step two there, which needs step one two indices
// in; so step one runs two blocks ahead, steps two and three one block ahead, and the blocks
// hand their values on in registers.
ORVEX_AVX512 void avx512_synthesize_pairs(float* out, const float* low, const float* high,
                                          int pairs, const SweepFactors& f) {
  const Avx512StepFactors c{_mm512_set1_ps(f.first), _mm512_set1_ps(f.second),
                            _mm512_set1_ps(f.third), _mm512_set1_ps(f.fourth)};
  int k = 0;
  if (pairs >= 48) {
    // Step two at index -1, for step three at index 0: lane 15 of the block before.
    const float even1_minus1 = low[-1] + f.first * (high[-2] + high[-1]);
    const float even1_0 = low[0] + f.first * (high[-1] + high[0]);
    const __m512 odd2_before = _mm512_set1_ps(high[-1] + f.second * (even1_minus1 + even1_0));
    const __m512 even1 = avx512_even1(low, high, 0, c);
    __m512 even1_next = avx512_even1(low, high, 16, c);
    __m512 odd2 =
        avx512_step(_mm512_loadu_ps(high), c.second, even1, avx512_one_later(even1, even1_next));
    __m512 even3 = avx512_step(even1, c.third, avx512_one_earlier(odd2, odd2_before), odd2);
    // Step one of block k + 32 reads up to low[k + 47] and high[k + 47].
    for (; k + 46 <= pairs; k += 16) {
      const __m512 even1_after = avx512_even1(low, high, k + 32, c);
      const __m512 odd2_next = avx512_step(_mm512_loadu_ps(high + k + 16), c.second, even1_next,
                                           avx512_one_later(even1_next, even1_after));
      const __m512 even3_next =
          avx512_step(even1_next, c.third, avx512_one_earlier(odd2_next, odd2), odd2_next);
      avx512_store_pairs(out + 2 * k, even3,
                         avx512_step(odd2, c.fourth, even3, avx512_one_later(even3, even3_next)));
      even1_next = even1_after;
      odd2 = odd2_next;
      even3 = even3_next;
    }
  }
  for (; k + 16 <= pairs; k += 16) avx512_pairs_alone(out, low, high, k, c);
  for (; k < pairs; ++k) one_pair(out, low, high, k, f);
}

const LiftingKernels kAvx512Kernels{"avx512",
                                    &avx512_lift,
                                    &avx512_interleave,
                                    &avx512_lift_from,
                                    &avx512_lift_interleave,
                                    &avx512_lift_four_steps,
                                    &avx512_synthesize_pairs};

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
