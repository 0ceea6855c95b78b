// An 8-bit picture in memory, as the image-file readers give it and the writers take it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "encoder/colour_planes.h"

namespace Orvex::ImageIO {

// Interleaved samples, row after row without padding: 1 (grey), 3 (R, G, B) or
// 4 (C, M, Y, K) per pixel.
struct Image {
  int width = 0;
  int height = 0;
  PixelModel model = PixelModel::kGrey;
  std::vector<std::uint8_t> pixels;

  int samples() const { return samples_per_pixel(model); }
  std::size_t row_bytes() const { return static_cast<std::size_t>(width) * samples(); }
  const std::uint8_t* row(int y) const { return pixels.data() + y * row_bytes(); }
  std::uint8_t* row(int y) { return pixels.data() + y * row_bytes(); }
  PixelView view() const { return {pixels.data(), width, height, model, row_bytes()}; }
};

// Largest side and number of pixels that the readers accept; larger headers are
// taken for damage rather than allocated.
inline constexpr int kMaxSide = 1 << 20;
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 32;

// Allocates the pixels of a width x height picture after checking the size.
Image make_image(int width, int height, PixelModel model, const char* format);

}  // namespace Orvex::ImageIO
