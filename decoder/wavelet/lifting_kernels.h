// The inner loops of the lifting synthesis, in a plain form and one per instruction set.
#ifndef ORVEX_DECODER_WAVELET_LIFTING_KERNELS_H
#define ORVEX_DECODER_WAVELET_LIFTING_KERNELS_H

#include <vector>

#include "decoder/foundation/kernel_dispatch.h"

namespace Orvex {

// The six rows that the four lifting steps of one sweep position t touch, none overlapping
// another: step one lifts even row t from odd rows t - 1 and t, step two odd row t - 1 from even
// rows t - 1 and t, step three even row t - 1 from odd rows t - 2 and t - 1, and step four odd
// row t - 2 from even rows t - 2 and t - 1.
struct SweepRows {
  float* even_t;
  const float* odd_t;
  float* odd_t1;
  float* even_t1;
  float* odd_t2;
  const float* even_t2;
};
// The factors of the four steps, in their order.
struct SweepFactors {
  float first, second, third, fourth;
};

// Every kernel gives bit for bit what the plain one gives: the same operations on each
// sample, in the same order, with no fused multiply-add.
struct LiftingKernels {
  const char* name;
  // target[i] = target[i] + factor * (a[i] + b[i]) for i < count: one lifting step.
  void (*lift)(float* target, const float* a, const float* b, float factor, int count);
  // out[2k] = even[k] and out[2k + 1] = odd[k] for k < pairs.
  void (*interleave)(float* out, const float* even, const float* odd, int pairs);
  // out[i] = source[i] + factor * (a[i] + b[i]) for i < count: one lifting step into a new line.
  void (*lift_from)(float* out, const float* source, const float* a, const float* b, float factor,
                    int count);
  // out[2k] = even[k] and out[2k + 1] = odd[k] + factor * (even[k] + even[k + 1]) for
  // k < pairs (even[pairs] is read): the last lifting step written interleaved.
  void (*lift_interleave)(float* out, const float* even, const float* odd, float factor, int pairs);
  // The four steps of one sweep position on samples 0 .. count - 1 of its rows, each as lift
  // gives it after the steps before it: the rows go through the cache once, not four times.
  void (*lift_four_steps)(const SweepRows& rows, const SweepFactors& factors, int count);
  // The four steps along a row, from its two children straight to the interleaved output:
  // out[2k] and out[2k + 1] for k < pairs, the samples of even index m + k and odd index m + k
  // when low[k] is child sample m + k of the low-pass child and high[k] that of the high-pass
  // one. It reads low[-1 .. pairs + 1] and high[-2 .. pairs + 1], which must need no folding.
  // Null where the four passes over the row are the faster way.
  void (*synthesize_pairs)(float* out, const float* low, const float* high, int pairs,
                           const SweepFactors& factors);
};

// The plain kernels first, then those this processor runs, fastest last.
const KernelTable<LiftingKernels>& lifting_kernel_table();
inline std::vector<const LiftingKernels*> runnable_lifting_kernels() {
  return lifting_kernel_table().runnable();
}
// The fastest of them, or the plain ones while plain kernels are forced.
inline const LiftingKernels& lifting_kernels() { return lifting_kernel_table().chosen(); }

}  // namespace Orvex

#endif
