// The inner loops of the lifting synthesis, in a plain form and one per instruction set.
#ifndef ORVEX_DECODER_WAVELET_LIFTING_KERNELS_H
#define ORVEX_DECODER_WAVELET_LIFTING_KERNELS_H

#include <vector>

#include "decoder/foundation/kernel_dispatch.h"

namespace Orvex {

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
