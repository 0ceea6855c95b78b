// A benchmark body run on the plain kernels, so that a case and its plain variant run
// side by side and the gain of each kernel family shows in one run.
#pragma once

#include <benchmark/benchmark.h>

#include "decoder/foundation/kernel_dispatch.h"

namespace OrvexBench {

template <void (*Body)(benchmark::State&)>
void on_plain_kernels(benchmark::State& state) {
  const Orvex::PlainKernelsScope plain;
  Body(state);
}

}  // namespace OrvexBench
