// Pictures for the tests of the plug-in and its host: synthetic pixels, encoded by our encoder,
// and the library's own decode of a level as the oracle of the bitmap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decoder/foundation/rectangle.h"
#include "encoder/colour_planes.h"

namespace TestPictures {

struct Picture {
  int width = 0;
  int height = 0;
  Orvex::PixelModel model = Orvex::PixelModel::kRgb;
  std::vector<std::uint8_t> pixels;  // interleaved, top row first

  int samples() const { return Orvex::samples_per_pixel(model); }
  std::uint8_t at(int x, int y, int sample) const {
    return pixels[(static_cast<std::size_t>(y) * width + x) * samples() + sample];
  }
};

// Smooth shading with an edge, different in every channel.
Picture synthetic_picture(int width, int height, Orvex::PixelModel model, unsigned seed = 1);

// The picture coded by our encoder with levels levels (-1: the encoder's
// choice) and a fine step, with the given metadata block (empty: none).
std::vector<std::uint8_t> encode_picture(const Picture& picture, int levels,
                                         const std::vector<std::uint8_t>& metadata = {});

// A metadata block holding "IMAGE::COLOR_SCHEME" as one unsigned 32-bit value.
std::vector<std::uint8_t> color_scheme_metadata(std::uint32_t code);

// The library decodes region at level of the file into rows of row_size bytes
// laid out as the plug-in's buffer: blue, green, red, or grey.
std::vector<std::uint8_t> library_decode(const std::string& path, std::int32_t level,
                                         const Orvex::_rectangle& region, bool grey);

// The region the navigator shows after set_level(level) and
// set_size(width, height, 1) on a new navigator of the file.
Orvex::_rectangle region_after_set_size(const std::string& path, std::int32_t level,
                                        std::int32_t width, std::int32_t height);

// Peak signal-to-noise ratio of two equally long sample sequences, in dB.
double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

}  // namespace TestPictures
