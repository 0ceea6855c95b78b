// What the processor offers beyond the build's baseline, for the kernels that choose at run time.
#ifndef ORVEX_DECODER_FOUNDATION_CPU_FEATURES_H
#define ORVEX_DECODER_FOUNDATION_CPU_FEATURES_H

namespace Orvex {

// Whether the processor runs AVX2 instructions; asked once. Always false off x86.
bool cpu_runs_avx2();
// Whether it runs the AVX-512 foundation instructions (512-bit float vectors); asked once.
bool cpu_runs_avx512();
// Whether it also runs the AVX-512 byte and word instructions and byte permutes (BW, VBMI).
bool cpu_runs_avx512_bytes();

}  // namespace Orvex

#endif
