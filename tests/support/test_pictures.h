// Pictures for tests: one interleaved 8-bit picture type, synthetic pixels,
// binary PNM files, and the peak signal-to-noise ratio between two pictures.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "encoder/colour_planes.h"

namespace Orvex::TestSupport {

// Interleaved 8-bit pixels, rows unpadded, top row first.
struct Picture {
  int width = 0;
  int height = 0;
  Orvex::PixelModel model = Orvex::PixelModel::kGrey;
  std::vector<std::uint8_t> pixels;

  int samples() const { return Orvex::samples_per_pixel(model); }
  std::uint8_t at(int x, int y, int sample) const {
    return pixels[(static_cast<std::size_t>(y) * width + x) * samples() + sample];
  }
  Orvex::PixelView view() const { return {pixels.data(), width, height, model, 0}; }
};

// Smooth shading, a sharp edge and a little noise (from seed), different in
// every channel, so that every subband holds data.
Picture synthetic_picture(int width, int height, Orvex::PixelModel model, unsigned seed = 1);

// A binary PGM (P5) or PPM (P6) file with 8-bit samples; anything else, or a
// file cut short, throws std::runtime_error naming the path.
Picture read_pnm(const std::string& path);
// read_pnm of a file in tests/data.
Picture read_test_pnm(const std::string& name);

// Peak signal-to-noise ratio in dB of a summed squared error over count
// 8-bit samples; infinite when the error is 0.
double psnr_of_squared_error(double squared_error, double count);
// The same for two equally long sample sequences; differing or empty lengths
// throw std::invalid_argument.
double psnr(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

}  // namespace Orvex::TestSupport
