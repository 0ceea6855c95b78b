// Turns 8-bit pixels into the float planes that the decoder turns back into the same pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "encoder/sample_plane.h"

namespace Orvex {

enum class PixelModel { kGrey, kRgb, kCmyk };

// Interleaved 8-bit pixels: 1 sample (grey), 3 (R, G, B) or 4 (C, M, Y, K).
struct PixelView {
  const std::uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  PixelModel model = PixelModel::kGrey;
  std::size_t row_stride = 0;  // bytes between rows; 0: width * samples
};

int samples_per_pixel(PixelModel model);

// The decoder maps a float v to floor(v * 256 / 255 + 0.5), so every sample is
// scaled by 255 / 256 first: p then decodes to p. RGB becomes Y, I, Q by the exact
// inverse of the decoder's YIQ-to-RGB table; CMYK becomes the Y, I, Q of
// (255 - (C + K) / 2, ...) and a fourth plane min(C, M, Y), from which the
// decoder recovers K. Grey stays one plane.
std::vector<SamplePlane> make_planes(const PixelView& pixels);
// Plane `band` alone (0 .. samples_per_pixel - 1), equal to make_planes(pixels)[band].
SamplePlane make_plane(const PixelView& pixels, int band);

// The decoder's side, for checks: float planes back to 8-bit pixels.
std::vector<std::uint8_t> planes_to_pixels(const std::vector<SamplePlane>& planes,
                                           PixelModel model);

}  // namespace Orvex
