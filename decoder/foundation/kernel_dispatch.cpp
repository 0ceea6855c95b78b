// The processor test and the plain-kernels switch.
#include "decoder/foundation/kernel_dispatch.h"

namespace Orvex {
namespace {

// Probes the processor once and keeps the answers as flags, which processor_runs() looks up when a
// KernelTable is built. The switch for plain kernels is separate: it changes what chosen()
// returns, not which sets count as runnable.
struct CpuFeatures {
  bool avx2 = false;
  bool avx512 = false;
  bool avx512_bytes = false;
};

// Asked once, on first use. All false off x86.
const CpuFeatures& cpu_features() {
  static const CpuFeatures features = [] {
    CpuFeatures f;
#if ORVEX_X86_KERNELS
    __builtin_cpu_init();
    f.avx2 = __builtin_cpu_supports("avx2") != 0;
    // Each flag requires the narrower one, because wider kernels finish their rows with narrower
    // kernels.
    f.avx512 = f.avx2 && __builtin_cpu_supports("avx512f");
    f.avx512_bytes =
        f.avx512 && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
#endif
    return f;
  }();
  return features;
}

}  // namespace

bool processor_runs(InstructionSet set) {
  switch (set) {
    case InstructionSet::kPlain:
      return true;
    case InstructionSet::kAvx2:
      return cpu_features().avx2;
    case InstructionSet::kAvx512:
      return cpu_features().avx512;
    case InstructionSet::kAvx512Bytes:
      return cpu_features().avx512_bytes;
  }
  // Reached only by a value outside the enumerators, which counts as not runnable.
  return false;
}

void set_plain_kernels(bool plain) {
  kernel_dispatch_internal::plain_kernels.store(plain, std::memory_order_relaxed);
}

}  // namespace Orvex
