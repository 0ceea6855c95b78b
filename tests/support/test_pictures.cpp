// Pictures for tests.
#include "tests/support/test_pictures.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <stdexcept>

namespace Orvex::TestSupport {

// Makes, loads and compares interleaved 8-bit pictures. Synthetic pixels come from a formula plus
// seeded noise, so the same arguments repeat the same picture, while PNM headers are checked
// before any pixel is read. The span comparison sums squared differences and leaves the conversion
// to dB to psnr_of_squared_error.
Picture synthetic_picture(int width, int height, Orvex::PixelModel model, unsigned seed) {
  Picture picture{width, height, model, {}};
  const int samples = picture.samples();
  picture.pixels.reserve(std::size_t(width) * height * samples);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int s = 0; s < samples; ++s) {
        double v = 128 + 90 * std::sin(0.09 * (x + 23 * s)) * std::cos(0.11 * (y - 7 * s));
        // Inverting the lower right part makes the edge: 200 becomes 55 there.
        if (x > width / 2 && y > height / 3) v = 255 - v;
        // Noise from -2 to 2. The cast precedes the subtraction, which would otherwise wrap as
        // unsigned.
        v += static_cast<int>(random() % 5) - 2;
        picture.pixels.push_back(static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)));
      }
    }
  }
  return picture;
}

Picture read_pnm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  Picture picture;
  in >> magic >> picture.width >> picture.height >> maxval;
  // Takes the single whitespace byte that ends the header; skipping more could swallow pixels
  // whose values are 10 or 32.
  in.get();
  if (!in || (magic != "P5" && magic != "P6") || maxval != 255 || picture.width <= 0 ||
      picture.height <= 0) {
    throw std::runtime_error("not an 8-bit binary PGM or PPM file: " + path);
  }
  picture.model = magic == "P6" ? Orvex::PixelModel::kRgb : Orvex::PixelModel::kGrey;
  picture.pixels.resize(std::size_t(picture.width) * picture.height * picture.samples());
  in.read(reinterpret_cast<char*>(picture.pixels.data()),
          static_cast<std::streamsize>(picture.pixels.size()));
  if (!in) throw std::runtime_error("the file is cut short: " + path);
  return picture;
}

Picture read_test_pnm(const std::string& name) {
  return read_pnm(std::string(ORVEX_TEST_DATA_DIR) + "/" + name);
}

double psnr_of_squared_error(double squared_error, double count) {
  if (squared_error == 0) return std::numeric_limits<double>::infinity();
  // A squared error of 100 over 100 samples is a mean of 1, or about 48.13 dB.
  return 10.0 * std::log10(255.0 * 255.0 * count / squared_error);
}

double psnr(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  if (a.size() != b.size() || a.empty()) {
    throw std::invalid_argument("psnr: the pictures differ in size");
  }
  double squared = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    squared += d * d;
  }
  return psnr_of_squared_error(squared, static_cast<double>(a.size()));
}

}  // namespace Orvex::TestSupport
