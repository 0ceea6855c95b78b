/*
 * Checks the lifting wavelet against an independent double-precision synthesis, and checks the
 * layout of the subbands that it leaves in a plane. The 1-D tests pass seeded random signals
 * through analyze_interleaved or synthesize_interleaved and compare with literal_synthesis, so an
 * error shared by the two tested routines cannot cancel out. The 2-D tests transform a plane in
 * place, then look at known gains, at the inverse, or at the 1-D result along a column. The
 * subband tests pin how sizes round and how many levels a size allows.
 */
#include "encoder/forward_wavelet.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "encoder/subband_layout.h"

namespace Orvex {
namespace {

// The synthesis as its formulas read: interleave, mirror the signal about its
// first and last samples, apply each lifting step to every position of its parity.
std::vector<double> literal_synthesis(const std::vector<double>& x) {
  const int n = static_cast<int>(x.size());
  // Bit patterns fix the exact single-precision values, and widening a float to double is exact,
  // so only the arithmetic runs at higher precision.
  const double alpha = std::bit_cast<float>(std::uint32_t{0x3FCB0674});
  const double beta = std::bit_cast<float>(std::uint32_t{0x3D5901AE});
  const double gamma = std::bit_cast<float>(std::uint32_t{0x3F620676});
  const double delta = std::bit_cast<float>(std::uint32_t{0x3EE31354});
  std::vector<double> v = x;
  // The reflection does not repeat the end sample: for n = 5, index -1 reads v[1] and index 5
  // reads v[3]. It also keeps the parity of the index. n must be at least 2, because with n = 1
  // the index -1 would bounce between 1 and -1 for ever.
  auto at = [&](int i) {
    while (i < 0 || i > n - 1) i = i < 0 ? -i : 2 * (n - 1) - i;
    return v[i];
  };
  // A step changes one parity using neighbours of the other, so the order of the four calls below
  // matters: the values that one step corrects are the input of the next.
  auto step = [&](int parity, double c) {
    std::vector<double> next = v;
    for (int i = parity; i < n; i += 2) next[i] = v[i] + c * (at(i - 1) + at(i + 1));
    v = next;
  };
  step(0, -delta);
  step(1, -gamma);
  step(0, beta);
  step(1, alpha);
  return v;
}

std::vector<float> random_signal(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-100.0f, 100.0f);
  std::vector<float> x(n);
  for (float& v : x) v = dist(rng);
  return x;
}

TEST(ForwardWaveletTest, SynthesisMatchesTheLiteralFormulasForEveryLength) {
  for (int n = 2; n <= 64; ++n) {
    std::vector<float> x = random_signal(n, n);
    const std::vector<double> expected = literal_synthesis(std::vector<double>(x.begin(), x.end()));
    synthesize_interleaved(x.data(), n);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], expected[i], 1e-3) << "n " << n << " i " << i;
  }
}

TEST(ForwardWaveletTest, AnalysisIsUndoneBySynthesisForEveryLength) {
  for (int n = 1; n <= 64; ++n) {
    const std::vector<float> original = random_signal(n, 100 + n);
    std::vector<float> x = original;
    analyze_interleaved(x.data(), n);
    // One sample passes through; longer signals come back through the formulas.
    const std::vector<double> back =
        n == 1 ? std::vector<double>{x[0]}
               : literal_synthesis(std::vector<double>(x.begin(), x.end()));
    for (int i = 0; i < n; ++i) EXPECT_NEAR(back[i], original[i], 1e-3) << "n " << n << " i " << i;
  }
}

TEST(ForwardWaveletTest, LowPassOfAConstantGainsWithoutZetaScaling) {
  // The unscaled low-pass gain is 1.2301799 per direction, 1.5133282 per level in 2-D.
  SamplePlane plane(37, 20);
  for (float& v : plane.samples) v = 10.0f;
  forward_transform(plane, 2);
  // Two levels apply the 2-D gain twice, so 10 becomes about 22.90.
  EXPECT_NEAR(plane.at(0, 0), 10.0 * 1.5133282207855925 * 1.5133282207855925, 1e-3);
  const auto places = subband_places(37, 20, 2);
  for (const SubbandPlace& place : places) {
    // Index 0 is the low-pass subband. The others hold differences, which vanish on a constant
    // plane.
    if (place.index == 0) continue;
    for (int y = 0; y < place.height; ++y) {
      for (int x = 0; x < place.width; ++x) {
        EXPECT_NEAR(plane.at(place.x0 + x, place.y0 + y), 0.0f, 1e-3);
      }
    }
  }
}

TEST(ForwardWaveletTest, InverseTransformRestoresPlanesOfOddAndEvenSizes) {
  struct Case {
    int width, height, nlev;
  };
  // The level counts stay within what the smaller side allows: 7 rows shrink as 7, 4, 2, 1, which
  // is exactly the three levels of the last case.
  const Case cases[] = {{1, 1, 0}, {2, 2, 1}, {5, 3, 2}, {33, 17, 4}, {64, 64, 6}, {100, 7, 3}};
  for (const Case& c : cases) {
    SamplePlane plane(c.width, c.height);
    std::mt19937 rng(c.width * 31 + c.height);
    std::uniform_real_distribution<float> dist(0.0f, 255.0f);
    for (float& v : plane.samples) v = dist(rng);
    const SamplePlane original = plane;
    forward_transform(plane, c.nlev);
    inverse_transform(plane, c.nlev);
    for (std::size_t i = 0; i < plane.samples.size(); ++i) {
      ASSERT_NEAR(plane.samples[i], original.samples[i], 2e-3) << c.width << "x" << c.height;
    }
  }
}

TEST(ForwardWaveletTest, ColumnsOfThePyramidAreTheOneDimensionalAnalysis) {
  // A plane that varies down the rows only: every column is the same 1-D signal.
  const int n = 13;
  const std::vector<float> signal = random_signal(n, 7);
  SamplePlane plane(4, n);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < 4; ++x) plane.at(x, y) = signal[y];
  }
  forward_transform(plane, 1);
  std::vector<float> expected = signal;
  analyze_interleaved(expected.data(), n);
  const float row_gain = 1.2301799f;  // the rows are constant
  for (int y = 0; y < n; ++y) {
    // The pyramid stores the 7 low-pass rows first, then the 6 high-pass rows, while the 1-D
    // result is interleaved. Row 3 is therefore compared with position 6, and row 8 with position
    // 3.
    const float want = y < 7 ? expected[2 * y] : expected[2 * (y - 7) + 1];
    EXPECT_NEAR(plane.at(0, y), want * row_gain, 1e-2) << y;
    // Column 3 lies in the high-pass half across (columns 2 and 3), which is zero because each row
    // is constant.
    EXPECT_NEAR(plane.at(3, y), 0.0f, 1e-3) << y;
  }
}

TEST(SubbandLayoutTest, SizesHalveRoundingUpForLowPass) {
  // The width halves as 100, 50, 25, 13 and the height as 9, 5, 3, 2. Three levels give one
  // low-pass subband plus three per level, coarsest first.
  const auto places = subband_places(100, 9, 3);
  ASSERT_EQ(places.size(), 10u);
  EXPECT_EQ(places[0].width, 13);  // level 3 low-pass
  EXPECT_EQ(places[1].width, 12);  // level 3 high-pass across
  EXPECT_EQ(places[1].x0, 13);
  EXPECT_EQ(places[4].width, 25);  // level 2 high-pass across
  EXPECT_EQ(places[7].width, 50);  // level 1
  EXPECT_EQ(places[7].x0, 50);
  EXPECT_EQ(places[8].y0, 5);  // level 1 high-pass down starts below 5 low rows
  EXPECT_EQ(places[8].height, 4);
  EXPECT_EQ(places[9].level, 1);
}

TEST(SubbandLayoutTest, LevelsStopBeforeAnySubbandIsEmpty) {
  EXPECT_EQ(max_levels(1, 100), 0);
  EXPECT_EQ(max_levels(2, 2), 1);
  EXPECT_EQ(max_levels(3, 1000), 2);  // 3 -> 2 -> 1
  // 2^12 = 4096 is below 8000 and 2^13 = 8192 is not, so 13 halvings that round up are needed to
  // reach 1.
  EXPECT_EQ(max_levels(8000, 8000), 13);
  for (int w = 1; w < 40; ++w) {
    for (const SubbandPlace& p : subband_places(w, 5, max_levels(w, 5))) {
      EXPECT_GT(p.width, 0);
      EXPECT_GT(p.height, 0);
    }
  }
}

}  // namespace
}  // namespace Orvex
