/*
 * Predicts the PSNR of a coding from its squared coefficient errors, without decoding any pixels.
 * The 1-D gains come from impulses sent through the wavelet synthesis, are measured once and are
 * then shared by later calls. predicted_psnr weights each subband's error by the product of two
 * such gains, adds them up per plane, mixes the plane variances into output channels and applies
 * the 8-bit rounding before averaging.
 */
#include "encoder/distortion_model.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

#include "encoder/forward_wavelet.h"
#include "encoder/subband_layout.h"

namespace Orvex {
namespace {

// Past this level the energies grow by a constant factor per level.
constexpr int kMeasuredLevels = 10;

// Synthesises an impulse in the low (parity 0) or high band of a 1-D signal at
// `level` through all levels and returns the output's energy.
double measure_energy(int level, int parity) {
  // The length halves evenly down to 32 low and 32 high samples at the starting level, so the
  // impulse at index 16 lies well away from the mirrored ends.
  const int length = 32 << level;
  std::vector<int> sizes{length};
  for (int l = 1; l <= level; ++l) sizes.push_back((sizes.back() + 1) / 2);
  std::vector<float> low(static_cast<std::size_t>(sizes[level]), 0.0f);
  std::vector<float> high(static_cast<std::size_t>(sizes[level - 1] / 2), 0.0f);
  (parity ? high : low)[(parity ? high : low).size() / 2] = 1.0f;
  for (int l = level; l >= 1; --l) {
    std::vector<float> x(static_cast<std::size_t>(sizes[l - 1]));
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = i % 2 ? high[i / 2] : low[i / 2];
    synthesize_interleaved(x.data(), static_cast<int>(x.size()));
    low = x;
    // Only the first pass carries the impulse in a high band; the finer ones get zeros. At l == 1
    // no finer level is left, and sizes[l - 2] would be out of range.
    if (l > 1) high.assign(static_cast<std::size_t>(sizes[l - 2] / 2), 0.0f);
  }
  double energy = 0.0;
  for (float v : low) energy += static_cast<double>(v) * v;
  return energy;
}

// Needs level >= 1, as row 0 of the table is never measured. call_once lets several threads make
// the first call together.
double energy_1d(int level, int parity) {
  static std::once_flag once;
  static double table[kMeasuredLevels + 1][2];
  std::call_once(once, [] {
    for (int l = 1; l <= kMeasuredLevels; ++l) {
      for (int p = 0; p < 2; ++p) table[l][p] = measure_energy(l, p);
    }
  });
  if (level <= kMeasuredLevels) return table[level][parity];
  // Past the first synthesis step both parities continue as low-pass input, so the low band's
  // growth serves both: level 12 is the level 10 value times growth squared.
  const double growth = table[kMeasuredLevels][0] / table[kMeasuredLevels - 1][0];
  return table[kMeasuredLevels][parity] * std::pow(growth, level - kMeasuredLevels);
}

// E[round(e)^2] for a Gaussian error e of the given variance.
double rounded_variance(double variance) {
  if (variance <= 0.0) return 0.0;
  const double sigma = std::sqrt(variance);
  auto cdf = [&](double x) { return 0.5 * std::erfc(-x / (sigma * std::sqrt(2.0))); };
  double total = 0.0;
  // The k = 0 term is zero and the negative side mirrors the positive, hence the factor 2. With
  // sigma 1, k = 1 has p of about 0.242 and adds about 0.483; the loop ends after k = 11.
  for (int k = 1; k < 100000; ++k) {
    const double p = cdf(k + 0.5) - cdf(k - 0.5);
    total += 2.0 * k * k * p;
    if (k > 8.0 * sigma + 2.0) break;
  }
  return total;
}

// The decoder's YIQ-to-RGB coefficients of I and Q.
const double kIq[3][2] = {{std::bit_cast<float>(0x3F71F9AEu), std::bit_cast<float>(0x3F21F9AEu)},
                          {std::bit_cast<float>(0xBE9425EDu), std::bit_cast<float>(0xBF1A12F7u)},
                          {std::bit_cast<float>(0xBF8CBDA1u), std::bit_cast<float>(0x3FDB425Fu)}};

}  // namespace

double synthesis_energy(int level, int k, int j) {
  if (level == 0) return 1.0;
  return energy_1d(level, k) * energy_1d(level, j);
}

double predicted_psnr(const CodingErrors& errors, int width, int height, int nlev,
                      PixelModel model) {
  const double pixels = static_cast<double>(width) * height;
  std::vector<double> plane_variance;
  for (const auto& per_subband : errors.squared_error) {
    double energy = 0.0;
    for (const SubbandPlace& place : subband_places(width, height, nlev)) {
      const double gain = nlev == 0 ? 1.0 : synthesis_energy(place.level, place.k, place.j);
      energy += gain * per_subband[place.index];
    }
    plane_variance.push_back(energy / pixels);
  }
  const double scale = (256.0 / 255.0) * (256.0 / 255.0);
  std::vector<double> channel_variance;
  if (model == PixelModel::kGrey) {
    // at() throws when errors holds fewer planes than the model reads: one for grey, three for
    // RGB, four otherwise.
    channel_variance.push_back(plane_variance.at(0) * scale);
  } else {
    double rgb_mean = 0.0;
    std::vector<double> rgb;
    for (const auto& c : kIq) {
      // Variances add with squared coefficients, which treats the planes' errors as uncorrelated.
      rgb.push_back(plane_variance.at(0) + c[0] * c[0] * plane_variance.at(1) +
                    c[1] * c[1] * plane_variance.at(2));
      rgb_mean += rgb.back() / 3.0;
    }
    if (model == PixelModel::kRgb) {
      for (double v : rgb) channel_variance.push_back(v * scale);
    } else {
      // C = 2c - (u - k) with c = 255 - R: roughly twice the channel's and the
      // smallest channel's errors, plus the fourth plane's.
      const double k = plane_variance.at(3);
      // Doubling an error quadruples its variance: v = 1, rgb_mean = 1 and k = 0.5 give 8.5 before
      // scaling.
      for (double v : rgb) channel_variance.push_back((4.0 * v + 4.0 * rgb_mean + k) * scale);
      channel_variance.push_back((4.0 * rgb_mean + k) * scale);
    }
  }
  double mse = 0.0;
  // Rounding is not linear in the variance, so it is applied per channel before the mean.
  for (double v : channel_variance) mse += rounded_variance(v);
  mse /= static_cast<double>(channel_variance.size());
  if (mse <= 0.0) return std::numeric_limits<double>::infinity();
  return 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace Orvex
