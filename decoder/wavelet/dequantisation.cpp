// Quantisation indices back to wavelet coefficients, and the subtractive dither.
#include "decoder/wavelet/dequantisation.h"

#include <vector>

#include "decoder/foundation/exception.h"
#include "decoder/foundation/invalid_argument_exception.h"
#include "decoder/foundation/null_pointer_exception.h"
#include "decoder/wavelet/dither_pattern.h"

namespace Orvex {
namespace {

constexpr StatusCode kDitherBands = 0x01000013;

int pattern_position(std::int64_t v) {
  const int m = static_cast<int>(v % DitherPattern::kSide);
  return m < 0 ? m + DitherPattern::kSide : m;
}

// sample += delta x pattern over rows of width samples, row_stride apart.
void add_pattern(float* rows, std::ptrdiff_t row_stride, std::ptrdiff_t column_stride,
                 std::int32_t width, std::int32_t height, float delta, const DitherOffsets& o,
                 std::int32_t x0, std::int32_t y0) {
  const int cx = pattern_position(std::int64_t{x0} + o.x);
  const int cy = pattern_position(std::int64_t{y0} + o.y);
  for (std::int32_t r = 0; r < height; ++r) {
    const float* pattern = DitherPattern::row((cy + r) % DitherPattern::kSide);
    float* row = rows + r * row_stride;
    for (std::int32_t c = 0, px = cx; c < width; ++c) {
      row[c * column_stride] = row[c * column_stride] + delta * pattern[px];
      if (++px == DitherPattern::kSide) px = 0;
    }
  }
}

}  // namespace

ReconstructionTable::ReconstructionTable(float step)
    : step_(step), half_(static_cast<float>(double{step} * 0.5)) {
  for (std::int32_t q = -kTableRange; q <= kTableRange; ++q)
    table_[static_cast<std::size_t>(q + kTableRange)] = q == 0 ? 0.0f : compute(q);
}

float ReconstructionTable::compute(std::int32_t q) const {
  if (q < 0) return static_cast<float>((double(q) + kOffset) * step_ - half_);
  if (q > 0) return static_cast<float>(half_ + (double(q) - kOffset) * step_);
  return 0.0f;
}

void dequantise_into(std::span<const std::int32_t> indices, std::int32_t width, std::int32_t height,
                     float step, const std::optional<DitherOffsets>& dither, std::int32_t x0,
                     std::int32_t y0, float* dest, std::ptrdiff_t dest_stride) {
  if (step == 0.0f) {
    for (std::int32_t r = 0; r < height; ++r)
      for (std::int32_t c = 0; c < width; ++c) dest[r * dest_stride + c] = 0.0f;
    return;
  }
  const ReconstructionTable table(step);
  const std::int32_t* q = indices.data();
  for (std::int32_t r = 0; r < height; ++r) {
    float* row = dest + r * dest_stride;
    for (std::int32_t c = 0; c < width; ++c) row[c] = table(*q++);
  }
  if (dither) add_pattern(dest, dest_stride, 1, width, height, -step, *dither, x0, y0);
}

Array2DFloat dequantise_window(const Array2D<int>& indices, float step,
                               const std::optional<DitherOffsets>& dither, std::int32_t x0,
                               std::int32_t y0) {
  if (indices.nbands() != 1) throw InvalidArgumentException("Index window of more than one band.");
  const std::int32_t width = indices.width(), height = indices.height();
  Array2DFloat window(width, height, 1);
  window.allocate_planes();
  if (width == 0 || height == 0) return window;
  const int* source = indices.band(0);
  if (!source) throw Orvex::NullPointerException();
  // The indices in raster order, whatever the strides of the window they came in.
  std::vector<std::int32_t> raster;
  raster.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::int32_t r = 0; r < height; ++r)
    for (std::int32_t c = 0; c < width; ++c)
      raster.push_back(source[r * std::ptrdiff_t{indices.row_stride()} +
                              c * std::ptrdiff_t{indices.column_stride()}]);
  dequantise_into(raster, width, height, step, dither, x0, y0, window.band(0), window.row_stride());
  return window;
}

void dth(Array2D<float>& plane, float step, const std::optional<DitherOffsets>& offsets, int sign,
         std::int32_t x0, std::int32_t y0) {
  if (plane.nbands() != 1) throw Exception(kDitherBands);
  if (!offsets || sign == 0) return;
  float* samples = plane.band(0);
  if (!samples) throw Orvex::NullPointerException();
  add_pattern(samples, plane.row_stride(), plane.column_stride(), plane.width(), plane.height(),
              sign < 0 ? -step : step, *offsets, x0, y0);
}

}  // namespace Orvex
