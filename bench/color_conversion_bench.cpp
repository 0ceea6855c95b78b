// Colour conversion of decoded float planes into 8-bit pixels, against a plain copy of the output.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "decoder/color/basic_raster_transformer.h"
#include "decoder/color/color_space_transformer.h"
#include "decoder/color/float_row_kernel.h"
#include "decoder/color/pixel_transformers.h"
#include "decoder/color/transformer_registry.h"
#include "decoder/image/image_buffer_info.h"

namespace Orvex {
namespace {

// One decoder strip: 128 rows of the benchmark's width.
constexpr std::int32_t kStripRows = 128;

// The decoder's output layout: one float plane per band, planes back to back.
ImageBufferInfo planar_layout(std::int32_t colorspace, std::int32_t plane_size) {
  ImageBufferInfo info;
  info.set_colorspace(colorspace);
  info.set_sample_type(SAMPLE_FLOAT);
  info.set_organization(BSQ);
  std::vector<std::int32_t> offsets;
  for (std::int32_t b = 0; b < info.nbands(); ++b) offsets.push_back(b * plane_size);
  info.set_band_map(offsets.data());
  return info;
}

// The plug-in's layouts: blue-green-red or grey, rows aligned to 4 bytes.
ImageBufferInfo bitmap_layout(std::int32_t colorspace) {
  ImageBufferInfo info;
  info.set_colorspace(colorspace);
  if (info.nbands() == 3) {
    const std::int32_t bgr[] = {2, 1, 0};
    info.set_band_map(bgr);
  }
  info.set_row_alignment(4);
  return info;
}

std::vector<float> decoded_planes(std::int32_t bands, std::size_t plane_size) {
  std::mt19937 random(1234);
  std::uniform_real_distribution<float> luminance(-20.0f, 280.0f);
  std::uniform_real_distribution<float> chroma(-60.0f, 60.0f);
  std::vector<float> planes(static_cast<std::size_t>(bands) * plane_size);
  for (std::size_t i = 0; i < planes.size(); ++i)
    planes[i] = i < plane_size ? luminance(random) : chroma(random);
  return planes;
}

// Converts one strip per iteration through transformer, as the image buffer does.
void run_conversion(benchmark::State& state, std::unique_ptr<ImageTransformer> transformer,
                    std::int32_t source_space, std::int32_t destination_space) {
  const auto width = static_cast<std::int32_t>(state.range(0));
  const std::int32_t plane = width * kStripRows;
  const ImageBufferInfo source = planar_layout(source_space, plane);
  const ImageBufferInfo destination = bitmap_layout(destination_space);
  const std::int32_t row_bytes = (width * destination.samples_per_pixel() + 3) / 4 * 4;
  const std::vector<float> planes = decoded_planes(source.nbands(), plane);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(row_bytes) * kStripRows);
  const _dimension<std::int32_t> size(width, kStripRows);
  for (auto _ : state) {
    transformer->set_source(planes.data(), size, width * 4, source);
    transformer->set_destination(out.data(), size, row_bytes, destination);
    transformer->transform();
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  const double pixels = static_cast<double>(plane) * state.iterations();
  state.counters["MP/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(out.size()) * state.iterations());
}

std::unique_ptr<ImageTransformer> registered(std::int32_t source, std::int32_t destination) {
  register_standard_factories();
  return find_transformer(bitmap_layout(destination), planar_layout(source, 1));
}

void YiqToBgr(benchmark::State& state) {
  run_conversion(state, registered(COLORSPACE_YIQ, COLORSPACE_RGB), COLORSPACE_YIQ, COLORSPACE_RGB);
}
void GreyToGrey(benchmark::State& state) {
  run_conversion(state, registered(COLORSPACE_GRAYSCALE, COLORSPACE_GRAYSCALE),
                 COLORSPACE_GRAYSCALE, COLORSPACE_GRAYSCALE);
}
void YiqkToBgr(benchmark::State& state) {
  run_conversion(state, registered(COLORSPACE_YIQK, COLORSPACE_RGB), COLORSPACE_YIQK,
                 COLORSPACE_RGB);
}

// The generic kernels (plain C++, vectorised by the compiler), which
// processors without AVX2 run, for A/B runs against the registry's choice.
template <class Operator>
std::unique_ptr<ImageTransformer> generic() {
  return std::make_unique<ColorSpaceTransformer<Operator>>(*runnable_float_row_kernels().front());
}
void YiqToBgrGeneric(benchmark::State& state) {
  run_conversion(state, generic<YIQtoRGBPixelTransformer<std::uint8_t, float>>(), COLORSPACE_YIQ,
                 COLORSPACE_RGB);
}
void GreyToGreyGeneric(benchmark::State& state) {
  run_conversion(state, generic<PixelCopier<std::uint8_t, float>>(), COLORSPACE_GRAYSCALE,
                 COLORSPACE_GRAYSCALE);
}
void YiqkToBgrGeneric(benchmark::State& state) {
  run_conversion(state, generic<YIQKtoRGBPixelTransformer<std::uint8_t, float>>(), COLORSPACE_YIQK,
                 COLORSPACE_RGB);
}

// The plain per-pixel loops that the fast path is tested against, for A/B runs.
void YiqToBgrPlainLoop(benchmark::State& state) {
  run_conversion(
      state,
      std::make_unique<BasicRasterTransformer<YIQtoRGBPixelTransformer<std::uint8_t, float>>>(),
      COLORSPACE_YIQ, COLORSPACE_RGB);
}
void GreyToGreyPlainLoop(benchmark::State& state) {
  run_conversion(state,
                 std::make_unique<BasicRasterTransformer<PixelCopier<std::uint8_t, float>>>(),
                 COLORSPACE_GRAYSCALE, COLORSPACE_GRAYSCALE);
}
void YiqkToBgrPlainLoop(benchmark::State& state) {
  run_conversion(
      state,
      std::make_unique<BasicRasterTransformer<YIQKtoRGBPixelTransformer<std::uint8_t, float>>>(),
      COLORSPACE_YIQK, COLORSPACE_RGB);
}

// The same output bytes, of one strip with the conversion's row size,
// copied with memcpy from one buffer into another: the floor a conversion is
// measured against. The target starts at the same offset within a page as
// the source. (This machine's memcpy, rep movsb, runs over ten times slower
// when the target lies 1 to 32 bytes past the source modulo 4096; that case
// would flatter every ratio to the copy. Every other offset copies alike.)
void CopyOutputBytes(benchmark::State& state, std::int32_t samples_per_pixel) {
  const auto width = static_cast<std::int32_t>(state.range(0));
  const std::int32_t row_bytes = (width * samples_per_pixel + 3) / 4 * 4;
  const std::size_t bytes = static_cast<std::size_t>(row_bytes) * kStripRows;
  constexpr std::size_t kPage = 4096;
  const std::vector<std::uint8_t> in(bytes, 7);
  std::vector<std::uint8_t> out(bytes + kPage);
  const std::size_t shift =
      (reinterpret_cast<std::uintptr_t>(in.data()) - reinterpret_cast<std::uintptr_t>(out.data())) %
      kPage;
  std::uint8_t* target = out.data() + shift;
  for (auto _ : state) {
    std::memcpy(target, in.data(), bytes);
    benchmark::DoNotOptimize(target);
    benchmark::ClobberMemory();
  }
  const double pixels = static_cast<double>(width) * kStripRows * state.iterations();
  state.counters["MP/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
void CopyBgrBytes(benchmark::State& state) { CopyOutputBytes(state, 3); }
void CopyGreyBytes(benchmark::State& state) { CopyOutputBytes(state, 1); }

// Strip widths: a 1024-pixel picture and a 4096-pixel one.
#define ORVEX_STRIP_WIDTHS Arg(1024)->Arg(4096)

BENCHMARK(YiqToBgr)->ORVEX_STRIP_WIDTHS;
BENCHMARK(YiqkToBgr)->ORVEX_STRIP_WIDTHS;
BENCHMARK(CopyBgrBytes)->ORVEX_STRIP_WIDTHS;
BENCHMARK(GreyToGrey)->ORVEX_STRIP_WIDTHS;
BENCHMARK(CopyGreyBytes)->ORVEX_STRIP_WIDTHS;
BENCHMARK(YiqToBgrGeneric)->ORVEX_STRIP_WIDTHS;
BENCHMARK(YiqkToBgrGeneric)->ORVEX_STRIP_WIDTHS;
BENCHMARK(GreyToGreyGeneric)->ORVEX_STRIP_WIDTHS;
BENCHMARK(YiqToBgrPlainLoop)->ORVEX_STRIP_WIDTHS;
BENCHMARK(YiqkToBgrPlainLoop)->ORVEX_STRIP_WIDTHS;
BENCHMARK(GreyToGreyPlainLoop)->ORVEX_STRIP_WIDTHS;

}  // namespace
}  // namespace Orvex
