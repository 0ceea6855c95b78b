/*
 * Converts interleaved 8-bit pixels to float planes and back, with both directions resting on one
 * colour matrix: the forward side uses its computed inverse, the return side the matrix itself.
 * make_planes calls make_plane once per band, and make_plane checks its input and walks the whole
 * picture for the band asked for. planes_to_pixels undoes the range scaling in to_byte and
 * recovers K from the fourth plane. A change to the scaling, the matrix or the CMYK rule on one
 * side must be matched on the other.
 */
#include "encoder/colour_planes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "encoder/encoder_error.h"

namespace Orvex {
namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

// The decoder's YIQ-to-RGB coefficients (R, G, B = Y + cI * I + cQ * Q), bit for bit.
float bits(std::uint32_t pattern) { return std::bit_cast<float>(pattern); }
const Matrix kYiqToRgb = {{{1.0, bits(0x3F71F9AE), bits(0x3F21F9AE)},
                           {1.0, bits(0xBE9425ED), bits(0xBF1A12F7)},
                           {1.0, bits(0xBF8CBDA1), bits(0x3FDB425F)}}};

// Cofactor inverse. The cyclic indices modulo 3 give the cofactor signs by themselves; a and b
// come from j, c and d from i, which supplies the transpose. The determinant must not be zero.
Matrix inverse(const Matrix& m) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  Matrix r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
      r[i][j] = (m[a][c] * m[b][d] - m[a][d] * m[b][c]) / det;
    }
  }
  return r;
}

// Must stay below kYiqToRgb: namespace-scope objects of one file are initialised in order of
// definition.
const Matrix kRgbToYiq = inverse(kYiqToRgb);
constexpr double kRangeScale = 255.0 / 256.0;

std::uint8_t to_byte(double v) {
  // A sample of 200 is stored as 199.21875 and returns as floor(200.5) = 200. The clamps precede
  // the cast because converting a double outside the byte's range is undefined.
  const double d = v * 256.0 / 255.0 + 0.5;
  if (d > 255.0) return 255;
  if (d < 0.0) return 0;
  return static_cast<std::uint8_t>(d);
}

}  // namespace

int samples_per_pixel(PixelModel model) {
  switch (model) {
    case PixelModel::kGrey:
      return 1;
    case PixelModel::kRgb:
      return 3;
    case PixelModel::kCmyk:
      return 4;
  }
  return 1;
}

SamplePlane make_plane(const PixelView& pixels, int band) {
  if (!pixels.data || pixels.width < 1 || pixels.height < 1) {
    throw_encoder_error("the picture has no pixels");
  }
  const int spp = samples_per_pixel(pixels.model);
  if (band < 0 || band >= spp) throw_encoder_error("no such band");
  const std::size_t stride =
      pixels.row_stride ? pixels.row_stride : static_cast<std::size_t>(pixels.width) * spp;
  SamplePlane plane(pixels.width, pixels.height);
  for (int y = 0; y < pixels.height; ++y) {
    const std::uint8_t* src = pixels.data + static_cast<std::size_t>(y) * stride;
    float* out = plane.row(y);
    switch (pixels.model) {
      case PixelModel::kGrey:
        for (int x = 0; x < pixels.width; ++x) out[x] = static_cast<float>(src[x] * kRangeScale);
        break;
      case PixelModel::kRgb: {
        const double* m = kRgbToYiq[band].data();
        for (int x = 0; x < pixels.width; ++x, src += 3) {
          out[x] =
              static_cast<float>(kRangeScale * (m[0] * src[0] + m[1] * src[1] + m[2] * src[2]));
        }
        break;
      }
      case PixelModel::kCmyk:
        for (int x = 0; x < pixels.width; ++x, src += 4) {
          const double c = src[0] * kRangeScale, m = src[1] * kRangeScale;
          const double ye = src[2] * kRangeScale, k = src[3] * kRangeScale;
          if (band == 3) {
            out[x] = static_cast<float>(std::min({c, m, ye}));
          } else {
            // The 255 is left unscaled because the way back subtracts from the same 255; the ink
            // samples alone carry the 255 / 256 factor.
            const double* f = kRgbToYiq[band].data();
            out[x] =
                static_cast<float>(f[0] * (255.0 - (c + k) / 2) + f[1] * (255.0 - (m + k) / 2) +
                                   f[2] * (255.0 - (ye + k) / 2));
          }
        }
        break;
    }
  }
  return plane;
}

std::vector<SamplePlane> make_planes(const PixelView& pixels) {
  std::vector<SamplePlane> planes;
  for (int b = 0; b < samples_per_pixel(pixels.model); ++b) planes.push_back(make_plane(pixels, b));
  return planes;
}

std::vector<std::uint8_t> planes_to_pixels(const std::vector<SamplePlane>& planes,
                                           PixelModel model) {
  const int spp = samples_per_pixel(model);
  // Checked before planes[0] is read; the other planes are taken to have the size of the first.
  if (static_cast<int>(planes.size()) != spp) throw_encoder_error("wrong number of planes");
  const int width = planes[0].width;
  const int height = planes[0].height;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * spp);
  std::uint8_t* out = pixels.data();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (model == PixelModel::kGrey) {
        *out++ = to_byte(planes[0].at(x, y));
        continue;
      }
      double rgb[3];
      for (int i = 0; i < 3; ++i) {
        rgb[i] = planes[0].at(x, y) + kYiqToRgb[i][1] * planes[1].at(x, y) +
                 kYiqToRgb[i][2] * planes[2].at(x, y);
      }
      if (model == PixelModel::kRgb) {
        for (double v : rgb) *out++ = to_byte(v);
        continue;
      }
      // The decoder's YIQK-to-CMYK rule.
      double cmy[3];
      for (int i = 0; i < 3; ++i) cmy[i] = std::clamp(255.0 - rgb[i], 0.0, 255.0);
      // With C, M, Y, K = 100, 60, 80, 20 and the scaling left aside, cmy is 60, 40, 50 and u is
      // 80. The fourth plane gives k = 60, so u - k = 20 is K and 2 * 60 - 20 = 100 is C again.
      const double u = 2 * std::min({cmy[0], cmy[1], cmy[2]});
      const double k = std::min(u, std::max(static_cast<double>(planes[3].at(x, y)), 0.0));
      for (double v : cmy) *out++ = to_byte(2 * v - (u - k));
      *out++ = to_byte(u - k);
    }
  }
  return pixels;
}

}  // namespace Orvex
