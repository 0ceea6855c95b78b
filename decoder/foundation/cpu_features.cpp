// What the processor offers beyond the build's baseline.
#include "decoder/foundation/cpu_features.h"

namespace Orvex {
namespace {

struct CpuFeatures {
  bool avx2 = false;
  bool avx512 = false;
  bool avx512_bytes = false;
};

// Asked once, on first use. All false off x86.
const CpuFeatures& cpu_features() {
  static const CpuFeatures features = [] {
    CpuFeatures f;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    __builtin_cpu_init();
    f.avx2 = __builtin_cpu_supports("avx2") != 0;
    f.avx512 = __builtin_cpu_supports("avx512f") != 0;
    f.avx512_bytes =
        f.avx512 && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
#endif
    return f;
  }();
  return features;
}

}  // namespace

bool cpu_runs_avx2() { return cpu_features().avx2; }
bool cpu_runs_avx512() { return cpu_features().avx512; }
bool cpu_runs_avx512_bytes() { return cpu_features().avx512_bytes; }

}  // namespace Orvex
