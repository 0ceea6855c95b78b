// Predicts the PSNR of the decoded pixels from the coefficient errors of a coding.
#pragma once

#include "encoder/colour_planes.h"
#include "encoder/wavelet_coder.h"

namespace Orvex {

// Energy that a unit coefficient of the subband (level, k, j) puts into the
// level-0 planes through the synthesis (product of the two 1-D energies).
double synthesis_energy(int level, int k, int j);

// The decoded pixels' PSNR (peak 255, mean over all samples) that the errors
// imply: each plane's error is the energy-weighted sum of its subbands' errors,
// the colour conversion mixes the planes' variances, and the final rounding to
// 8 bits is taken as that of a Gaussian error. The picture is width x height.
double predicted_psnr(const CodingErrors& errors, int width, int height, int nlev,
                      PixelModel model);

}  // namespace Orvex
