/*
 * Pins the numeric contract between quantise and dequantise, and the weights that scale the step
 * of a subband. Random coefficients and values just beside the bin edges show where an index
 * changes and how far its reconstruction may lie from the input. The clamp counter is shared by
 * consecutive calls and accumulates, so the tests read it after a group of calls.
 */
#include "encoder/quantiser.h"

#include <gtest/gtest.h>

#include <random>

namespace Orvex {
namespace {

TEST(QuantiserTest, ReconstructionSitsInTheMiddleOfEveryBin) {
  const float step = 10.0f;
  // A nonzero index is rebuilt 0.06 step further from zero than the index itself: 1 gives 1.06 *
  // 10 = 10.6.
  EXPECT_FLOAT_EQ(dequantise(1, step), 10.6f);
  EXPECT_FLOAT_EQ(dequantise(-1, step), -10.6f);
  EXPECT_FLOAT_EQ(dequantise(46, step), 460.6f);
  EXPECT_EQ(dequantise(0, step), 0.0f);
  std::uint64_t clamped = 0;
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> dist(-500.0f, 500.0f);
  for (int i = 0; i < 10000; ++i) {
    const float c = dist(rng);
    const std::int32_t q = quantise(c, 1.0f / step, &clamped);
    const float back = dequantise(q, step);
    if (q == 0) {
      EXPECT_LT(std::fabs(c), 0.7501f * step) << c;  // the dead zone
    } else {
      EXPECT_GE(std::fabs(c), 0.7499f * step) << c;
      // Bins beyond the first run from 0.56 to 1.56 around their index, for example 1.56 to 2.56
      // for index 2 with its centre at 2.06. Index 1 starts at 0.75 instead, which only shortens
      // its lower side, so half a step bounds both.
      EXPECT_LE(std::fabs(back - c), 0.5f * step + 1e-3f) << c;
      EXPECT_EQ(q > 0, c > 0);
    }
  }
  EXPECT_EQ(clamped, 0u);
}

TEST(QuantiserTest, BinEdgesAndTheCodedRange) {
  std::uint64_t clamped = 0;
  EXPECT_EQ(quantise(0.7499f, 1.0f, &clamped), 0);
  EXPECT_EQ(quantise(-0.7499f, 1.0f, &clamped), 0);
  EXPECT_EQ(quantise(0.7501f, 1.0f, &clamped), 1);
  EXPECT_EQ(quantise(-0.7501f, 1.0f, &clamped), -1);
  EXPECT_EQ(quantise(1.5599f, 1.0f, &clamped), 1);
  // The uniform dead zone of dithered bands.
  EXPECT_EQ(quantise(0.5599f, 1.0f, &clamped, kUniformDeadZone), 0);
  EXPECT_EQ(quantise(-0.5601f, 1.0f, &clamped, kUniformDeadZone), -1);
  EXPECT_EQ(quantise(-1.5599f, 1.0f, &clamped), -1);
  EXPECT_EQ(quantise(-1.5601f, 1.0f, &clamped), -2);
  EXPECT_EQ(clamped, 0u);
  EXPECT_EQ(quantise(1.0e6f, 1.0f, &clamped), kLargestIndex);
  EXPECT_EQ(quantise(-1.0e6f, 1.0f, &clamped), -kLargestIndex);
  EXPECT_EQ(clamped, 2u);
}

TEST(QuantiserTest, WeightsFollowTheSubbandPath) {
  const double low = 1.1496044397354126;
  const double high = 0.8698644206960049;
  // The two factors multiply to about 1, so a band that is high-pass in one direction and low-pass
  // in the other is nearly unweighted. Low times low gives about 1.32, high times high about
  // 0.757.
  EXPECT_FLOAT_EQ(subband_weight(1, 1, 0), static_cast<float>(high * low));
  EXPECT_FLOAT_EQ(subband_weight(1, 1, 1), static_cast<float>(high * high));
  EXPECT_FLOAT_EQ(subband_weight(1, 0, 0), static_cast<float>(low * low));
  // Two levels down: the level-1 low-pass node, then the band.
  EXPECT_FLOAT_EQ(subband_weight(2, 0, 1),
                  static_cast<float>(low * high * static_cast<float>(low * low)));
  EXPECT_EQ(subband_weight(0, 0, 0), 1.0f);  // no levels: the subband is the image
  // The decoder divides the base step by the weight: 3 / 1.5 = 2.
  EXPECT_FLOAT_EQ(decoder_step(3.0f, 1.5f), (1.0f / 1.5f) * 3.0f);
}

}  // namespace
}  // namespace Orvex
