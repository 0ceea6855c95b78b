// Inverse 9/7 synthesis: whole trees and the strips a decode works in, and the vertical pass
// row-wise against column by column; "/plain" runs the same on the plain lifting kernels.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "bench/plain_kernels.h"
#include "decoder/foundation/orvex_default_callbacks.h"
#include "decoder/foundation/rectangle.h"
#include "decoder/wavelet/lifting_synthesis.h"
#include "decoder/wavelet/subband.h"
#include "decoder/wavelet/subband_synthesis.h"

namespace {

using namespace Orvex;
using OrvexBench::on_plain_kernels;

// Gives each leaf that the region needs its planes and fills them with noise; it has to run before
// synthesize, which takes these values as input. The generator restarts from the same seed on each
// call, so every iteration works on equal data.
void fill_leaves(Subband& root) {
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> value(-50.0f, 50.0f);
  root.for_each_leaf([&](Subband& leaf) {
    // A leaf without support contributes nothing to the region and gets no planes.
    if (!leaf.support()) return;
    leaf.allocate_planes();
    for (int b = 0; b < leaf.nbands(); ++b) {
      float* p = leaf.band(b);
      for (int i = 0; i < leaf.width() * leaf.height(); ++i) p[i] = value(rng);
    }
  });
}

// Synthesis of a region (x0, y0, width, height) of a 4096 x 4096 picture with 5 levels.
void BM_SynthesizeRegion(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  // Starting at row 512 keeps the top edge inside the picture, while the left edge lies on its
  // border. Arguments 4096 and 128 give rows 512 to 639 across the full width.
  const _rectangle region(0, 512, 0, width - 1, 512 + height - 1, 0);
  Orvex_DefaultCallbacks callbacks;
  for (auto _ : state) {
    // Each iteration gets a newly built and filled tree, and the clock stands still meanwhile so
    // that only the synthesis is compared.
    state.PauseTiming();
    auto root = build_subband_tree(4096, 4096, 1, 5, region, 0);
    fill_leaves(*root);
    state.ResumeTiming();
    synthesize(*root, &callbacks);
    benchmark::DoNotOptimize(root->band(0));
  }
  state.counters["samples/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * width * height, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SynthesizeRegion)
    ->Name("Synthesis/tree")
    ->Args({1024, 1024})
    ->Args({4096, 128})
    ->Args({512, 128})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(on_plain_kernels<BM_SynthesizeRegion>)
    ->Name("Synthesis/tree/plain")
    ->Args({1024, 1024})
    ->Args({4096, 128})
    ->Args({512, 128})
    ->Unit(benchmark::kMillisecond);

// One line of 4096 output samples.
void BM_SynthesizeLine(benchmark::State& state) {
  const int n = 4096;
  // The scratch buffer lives outside the loop, so its storage can be reused from one iteration to
  // the next.
  std::vector<float> low(n / 2, 1.5f), high(n / 2, -0.5f), out(n), scratch;
  // Ranges are inclusive: each child supplies samples 0 to 2047, one float apart, for output
  // samples 0 to 4095.
  const LiftingInput lo{low.data(), 0, n / 2 - 1, 1}, hi{high.data(), 0, n / 2 - 1, 1};
  for (auto _ : state) {
    synthesize_1d(out.data(), 0, n - 1, lo, hi, n / 2, n / 2, scratch);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["samples/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SynthesizeLine)->Name("Synthesis/line");
BENCHMARK(on_plain_kernels<BM_SynthesizeLine>)->Name("Synthesis/line/plain");

// The vertical pass of a 2048-column strip of 128 rows: row-wise lifting, or one strided
// column at a time.
void BM_VerticalPass(benchmark::State& state) {
  const bool row_wise = state.range(0) != 0;
  // The strip is cut from a column of 4096 samples, 2048 in each child, so its first row is a
  // picture edge but its last row is not. That is why the inputs reach to child row 67, past the
  // 64 rows that 128 output rows halve to.
  const int width = 2048, rows = 128, nl = 2048, nh = 2048;
  const SupportRange ls = {0, 67}, hs = {0, 67};  // what rows 0..127 need of each child
  std::vector<float> low(static_cast<std::size_t>(ls.size()) * width, 1.0f);
  std::vector<float> high(static_cast<std::size_t>(hs.size()) * width, -1.0f);
  std::vector<float> out(static_cast<std::size_t>(rows) * width), scratch, column(rows);
  for (auto _ : state) {
    if (row_wise) {
      const LiftingInput lo{low.data(), ls.lo, ls.hi, width}, hi{high.data(), hs.lo, hs.hi, width};
      // Eight groups of 256 columns cover the width. Output and both inputs move by the same x and
      // keep the full row stride; since the group size is fixed, the width must stay a multiple of
      // 256.
      for (int x = 0; x < width; x += 256)
        synthesize_rows(out.data() + x, width, 0, rows - 1,
                        LiftingInput{lo.data + x, lo.begin, lo.end, width},
                        LiftingInput{hi.data + x, hi.begin, hi.end, width}, 256, nl, nh, scratch);
    } else {
      // Inputs are read in place with a stride of one row, but synthesize_1d writes its output
      // contiguously, so each finished column is then scattered into out. That copy belongs to the
      // measured cost.
      for (int x = 0; x < width; ++x) {
        const LiftingInput lo{low.data() + x, ls.lo, ls.hi, width};
        const LiftingInput hi{high.data() + x, hs.lo, hs.hi, width};
        synthesize_1d(column.data(), 0, rows - 1, lo, hi, nl, nh, scratch);
        for (int y = 0; y < rows; ++y) out[static_cast<std::size_t>(y) * width + x] = column[y];
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["samples/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * width * rows, benchmark::Counter::kIsRate);
}
// Argument 1 runs the row-wise pass and 0 the column loop; both yield the same number of samples,
// so their rates compare directly.
BENCHMARK(BM_VerticalPass)->Name("Synthesis/vertical_pass")->ArgName("row_wise")->Arg(1)->Arg(0);
BENCHMARK(on_plain_kernels<BM_VerticalPass>)
    ->Name("Synthesis/vertical_pass/plain")
    ->ArgName("row_wise")
    ->Arg(1);

}  // namespace
