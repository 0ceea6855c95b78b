// The plain kernels for the length of one benchmark, so that a case and its plain variant run
// side by side and the gain of each kernel family shows in one run.
#pragma once

#include <benchmark/benchmark.h>

#include "decoder/foundation/kernel_dispatch.h"

namespace OrvexBench {

class PlainKernelsFor {
 public:
  explicit PlainKernelsFor(bool plain) { Orvex::set_plain_kernels(plain); }
  ~PlainKernelsFor() { Orvex::set_plain_kernels(false); }
  PlainKernelsFor(const PlainKernelsFor&) = delete;
  PlainKernelsFor& operator=(const PlainKernelsFor&) = delete;
};

// Body run on the plain kernels.
template <void (*Body)(benchmark::State&)>
void on_plain_kernels(benchmark::State& state) {
  const PlainKernelsFor plain(true);
  Body(state);
}

}  // namespace OrvexBench
