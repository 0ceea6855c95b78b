#include "encoder/quantiser.h"

namespace Orvex {
namespace {

const double kLowGain = 1.1496044397354126;   // zeta
const double kHighGain = 0.8698644206960049;  // 1 / zeta
const float kHalfBinOffset = 0.44f;

}  // namespace

float dequantise(std::int32_t q, float step) {
  if (q == 0 || step == 0.0f) return 0.0f;
  const float half = step * 0.5f;
  if (q < 0) return static_cast<float>((static_cast<double>(q) + kHalfBinOffset) * step - half);
  return static_cast<float>(half + (static_cast<double>(q) - kHalfBinOffset) * step);
}

float subband_weight(int level, int k, int j) {
  // The root is the level-0 image with weight 1; without levels it is the only
  // subband. Otherwise the path down to the band runs through low-pass children
  // to level - 1, then takes the band's own child.
  if (level == 0) return 1.0f;
  float weight = 1.0f;
  for (int l = 1; l < level; ++l) weight = static_cast<float>(kLowGain * kLowGain * weight);
  return static_cast<float>((k ? kHighGain : kLowGain) * (j ? kHighGain : kLowGain) * weight);
}

float decoder_step(float stored_step, float weight) {
  const float factor = 1.0f / weight;
  return factor * stored_step;
}

}  // namespace Orvex
