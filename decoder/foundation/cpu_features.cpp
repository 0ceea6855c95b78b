// What the processor offers beyond the build's baseline.
#include "decoder/foundation/cpu_features.h"

namespace Orvex {

bool cpu_runs_avx2() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  static const bool runs = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return runs;
#else
  return false;
#endif
}

bool cpu_runs_avx512() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  static const bool runs = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0;
  }();
  return runs;
#else
  return false;
#endif
}

bool cpu_runs_avx512_bytes() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  static const bool runs = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
  }();
  return runs;
#else
  return false;
#endif
}

}  // namespace Orvex
