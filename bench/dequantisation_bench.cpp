// Dequantisation of code-block windows into a leaf plane: the processor's fastest kernels against
// the plain ones, with and without the dither of band 0, on sparse indices as detail bands hold
// them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "bench/plain_kernels.h"
#include "decoder/wavelet/dequantisation.h"

namespace {

using namespace Orvex;

constexpr int kSide = 64;
constexpr int kWindows = 64;
constexpr int kStride = kSide * 8;  // windows side by side in one plane row band

// kWindows windows of Laplacian indices, mostly zero.
const std::vector<std::int32_t>& indices() {
  static const std::vector<std::int32_t> q = [] {
    std::mt19937 rng(5);
    std::exponential_distribution<double> magnitude(1.0 / 0.8);
    std::bernoulli_distribution negative(0.5);
    std::vector<std::int32_t> v(std::size_t{kWindows} * kSide * kSide);
    for (auto& x : v) {
      const auto m = static_cast<std::int32_t>(std::floor(magnitude(rng)));
      x = negative(rng) ? -m : m;
    }
    return v;
  }();
  return q;
}

void BM_Dequantise(benchmark::State& state) {
  const std::vector<std::int32_t>& q = indices();
  const std::optional<DitherOffsets> dither =
      state.range(0) ? std::optional<DitherOffsets>(DitherOffsets{17, 99}) : std::nullopt;
  std::vector<float> plane(std::size_t{kStride} * kSide);
  for (auto _ : state) {
    for (int w = 0; w < kWindows; ++w) {
      const std::span<const std::int32_t> window(
          q.data() + static_cast<std::size_t>(w) * kSide * kSide, std::size_t{kSide} * kSide);
      const int column = (w % 8) * kSide;
      dequantise_into(window, kSide, kSide, 3.25f, dither, column, 0, plane.data() + column,
                      kStride);
    }
    benchmark::ClobberMemory();
  }
  state.counters["coefficients/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kWindows * kSide * kSide),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Dequantise)->Name("Dequantise/fast")->Arg(0)->Arg(1);
BENCHMARK(OrvexBench::on_plain_kernels<BM_Dequantise>)->Name("Dequantise/plain")->Arg(0)->Arg(1);

}  // namespace
