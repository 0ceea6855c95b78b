// Test oracle: the synthesis formulas applied to whole signals and whole images.
#ifndef ORVEX_TESTS_DECODER_WAVELET_REFERENCE_SYNTHESIS_H
#define ORVEX_TESTS_DECODER_WAVELET_REFERENCE_SYNTHESIS_H

#include <cstdint>
#include <functional>
#include <vector>

namespace Orvex::test {

// The four lifting steps on the whole interleaved signal, extended symmetrically (reflected as
// often as a short signal needs); one sample is its low-pass sample.
std::vector<float> whole_signal_synthesis(const std::vector<float>& low,
                                          const std::vector<float>& high);

// A plane of width x height floats, row after row.
struct Plane {
  int width = 0;
  int height = 0;
  std::vector<float> samples;
  float at(int x, int y) const { return samples[static_cast<std::size_t>(y) * width + x]; }
};

// The value of sample (x, y) of the file subband with the given index.
using SubbandSamples = std::function<float(int index, int x, int y)>;

// A fixed pseudo-random value in -100 .. 100 for every sample of every subband: a
// SubbandSamples for trees whose synthesis the tests compare.
float pseudo_random_sample(int index, int x, int y);

// Whole-image synthesis of an image of W x H with nlev levels, from level nlev up to level L
// (0 or above), columns first, then rows: the image at level L.
Plane whole_image_synthesis(int W, int H, int nlev, int L, const SubbandSamples& samples);

// Sizes at level l: halved l times, each rounding up.
int size_at_level(int n, int level);

}  // namespace Orvex::test

#endif
