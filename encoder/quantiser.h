// Quantisation steps and indices matched to the decoder's reconstruction rule.
#pragma once

#include <cmath>
#include <cstdint>

namespace Orvex {

// The largest index magnitude that the code-block alphabet carries (symbol 104).
inline constexpr std::int32_t kLargestIndex = 32768;

// Magnitudes below this many steps become 0. A zero costs far fewer bits than
// a one, so a dead zone wider than the bins' 0.56 saves more rate (some 4.5 %
// at 43 dB) than it adds error.
inline constexpr float kDeadZone = 0.75f;
// Subtractive dither needs bins of one width: its dead zone is the bins' own.
inline constexpr float kUniformDeadZone = 0.56f;

// The decoder brings a non-zero index q back as sign(q) (|q| + 0.06) step, the
// centre of the bin [|q| - 0.44, |q| + 0.56) step; so the encoder rounds with
// 0.44: q = sign(c) floor(|c| / step + 0.44), given 1 / step, except that
// |c| / step below dead_zone gives 0 (with kDeadZone index 1 covers [0.75,
// 1.56) steps). Magnitudes beyond the coded range are cut to it and counted in
// *clamped.
inline std::int32_t quantise(float coefficient, float inverse_step, std::uint64_t* clamped,
                             float dead_zone = kDeadZone) {
  const float scaled = std::fabs(coefficient) * inverse_step;
  if (!(scaled >= dead_zone)) return 0;
  float magnitude = std::floor(scaled + 0.44f);
  if (magnitude > static_cast<float>(kLargestIndex)) {
    magnitude = static_cast<float>(kLargestIndex);
    ++*clamped;
  }
  const auto q = static_cast<std::int32_t>(magnitude);
  return coefficient < 0 ? -q : q;
}

// What the decoder makes of an index (without dither), in the same float steps.
float dequantise(std::int32_t q, float step);

// Gain of a subband relative to the image, as the decoder computes it: each
// level's low-pass band multiplies by zeta, each high-pass band by 1 / zeta, per
// direction, rounded to float at every node. Level 0 (a picture coded without
// levels, whose one subband is the image) has weight 1.
float subband_weight(int level, int k, int j);

// The step that the decoder uses at level 0 for a band of the given weight and
// stored step: float((1 / weight) * stored_step).
float decoder_step(float stored_step, float weight);

}  // namespace Orvex
