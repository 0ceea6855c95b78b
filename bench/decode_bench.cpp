// The whole decode through the navigator, as the plug-in and sidtool run it,
// on the pictures that scripts/bench-pictures makes: full resolution, a
// reduced level and a region away from the edges, each also on the plain
// kernels ("/plain") and with the rolling decode ("/rolling") that sidtool uses;
// the mosaics also through the parallel decode on one thread and on eight.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "decoder/color/transformer_registry.h"
#include "decoder/database/mrsid_navigator.h"
#include "decoder/database/parallel_decode.h"
#include "decoder/foundation/kernel_dispatch.h"
#include "decoder/image/color_space.h"
#include "decoder/image/image_buffer.h"
#include "decoder/mrsid/mrsid_file.h"

namespace {

using Orvex::_rectangle;

// The plug-in's layout: grey, or blue, green and red bytes; rows of four-byte multiples.
Orvex::ImageBufferInfo plugin_layout(bool grey) {
  Orvex::ImageBufferInfo layout;
  layout.set_row_alignment(4);
  if (grey) {
    layout.set_colorspace(Orvex::COLORSPACE_GRAYSCALE);
  } else {
    const std::int32_t blue_green_red[] = {2, 1, 0};
    layout.set_band_map(blue_green_red);
  }
  return layout;
}

// Decodes view at level into a buffer of the plug-in's layout, as often as
// the benchmark asks, on the plain kernels or the processor's fastest.
void decode_view(benchmark::State& state, const std::string& path, int level,
                 const _rectangle& view, bool plain, bool rolling) {
  if (!std::filesystem::exists(path)) {
    state.SkipWithError(("missing " + path + ": run scripts/bench-pictures").c_str());
    return;
  }
  Orvex::register_standard_factories();
  Orvex::MrSIDFile file(Orvex::FileSpecification(path.c_str()));
  const bool grey = file.color_scheme().code() == Orvex::COLORSPACE_GRAYSCALE;
  const Orvex::ImageBufferInfo layout = plugin_layout(grey);
  const std::int64_t row_bytes = (view.width() * (grey ? 1 : 3) + 3) / 4 * 4;
  std::vector<std::uint8_t> memory(static_cast<std::size_t>(row_bytes * view.height()));
  const Orvex::PlainKernelsScope kernels(plain);
  Orvex::MrSIDNavigator navigator(file.image());
  navigator.set_level(level);
  navigator.set_region(view);
  navigator.set_rolling_decode(rolling);
  for (auto _ : state) {
    Orvex::ImageBuffer buffer(layout, memory.data());
    navigator.decode(buffer);
    benchmark::DoNotOptimize(memory.data());
  }
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(view.width() * view.height()) * 1e-6,
                         benchmark::Counter::kIsIterationInvariantRate);
}

// The same view decoded by decode_parallel on `threads` threads into one buffer: what the
// threads gain without a file to write.
void decode_view_in_parallel(benchmark::State& state, const std::string& path, int level,
                             const _rectangle& view, int threads) {
  if (!std::filesystem::exists(path)) {
    state.SkipWithError(("missing " + path + ": run scripts/bench-pictures").c_str());
    return;
  }
  Orvex::register_standard_factories();
  Orvex::MrSIDFile file(Orvex::FileSpecification(path.c_str()));
  Orvex::ParallelDecodeRequest request;
  request.level = level;
  request.region = view;
  request.layout = plugin_layout(file.color_scheme().code() == Orvex::COLORSPACE_GRAYSCALE);
  request.threads = threads;
  request.strip_rows = 64;
  std::vector<std::uint8_t> memory(
      static_cast<std::size_t>(Orvex::parallel_decode_row_bytes(request) * view.height()));
  for (auto _ : state) {
    Orvex::decode_parallel(file.image(), request, memory.data());
    benchmark::DoNotOptimize(memory.data());
  }
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(view.width() * view.height()) * 1e-6,
                         benchmark::Counter::kIsIterationInvariantRate);
}

_rectangle whole_level(const std::string& path, int level) {
  if (!std::filesystem::exists(path)) return _rectangle(0, 0, 0, 0, 0, 0);
  Orvex::MrSIDFile file(Orvex::FileSpecification(path.c_str()));
  const Orvex::_dimension<int> size = file.size_at_level(level);
  return _rectangle(0, 0, 0, size.width - 1, size.height - 1, 0);
}

// A side x side square at the centre of level 0.
_rectangle centre(const std::string& path, int side) {
  const _rectangle full = whole_level(path, 0);
  const int x0 = static_cast<int>(full.width() / 2 - side / 2);
  const int y0 = static_cast<int>(full.height() / 2 - side / 2);
  return _rectangle(x0, y0, 0, x0 + side - 1, y0 + side - 1, 0);
}

const bool registered = [] {
  const std::string folder = ORVEX_BENCH_PICTURES;
  for (const char* name : {"crop_rgb", "crop_grey", "mosaic_rgb", "mosaic_grey"}) {
    const std::string path = folder + "/" + name + ".sid";
    const bool mosaic = std::string(name).rfind("mosaic", 0) == 0;
    for (const auto& [plain, rolling] : {std::pair{false, false}, {true, false}, {false, true}}) {
      const std::string prefix =
          std::string("Decode/") + name + (plain ? "/plain" : "") + (rolling ? "/rolling" : "");
      auto* full = benchmark::RegisterBenchmark((prefix + "/level0").c_str(), [=](auto& s) {
        decode_view(s, path, 0, whole_level(path, 0), plain, rolling);
      });
      auto* level3 = benchmark::RegisterBenchmark((prefix + "/level3").c_str(), [=](auto& s) {
        decode_view(s, path, 3, whole_level(path, 3), plain, rolling);
      });
      const int side = mosaic ? 1024 : 512;
      auto* region = benchmark::RegisterBenchmark(
          (prefix + "/region" + std::to_string(side)).c_str(),
          [=](auto& s) { decode_view(s, path, 0, centre(path, side), plain, rolling); });
      for (auto* b : {full, level3, region}) b->Unit(benchmark::kMillisecond);
      if (mosaic) full->Iterations(3);
    }
    if (!mosaic) continue;
    for (const int threads : {1, 8}) {
      benchmark::RegisterBenchmark(
          (std::string("Decode/") + name + "/threads:" + std::to_string(threads) + "/level0")
              .c_str(),
          [=](benchmark::State& s) {
            decode_view_in_parallel(s, path, 0, whole_level(path, 0), threads);
          })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(3);
    }
  }
  return true;
}();

}  // namespace
