// Forward 9/7 lifting: the exact inverse of the decoder's synthesis, whole image, nlev levels.
#pragma once

#include "encoder/sample_plane.h"

namespace Orvex {

// The synthesis runs four lifting steps with whole-sample symmetric extension
// and no zeta scaling; the analysis undoes them in reverse order. A signal of
// one sample passes through unchanged (it synthesises to its low-pass sample).

// Lifts the n samples at x in place: even positions end as low-pass, odd as high-pass.
void analyze_interleaved(float* x, int n);
// Undoes analyze_interleaved: the synthesis formulas applied to the whole signal.
void synthesize_interleaved(float* x, int n);

// Transforms the plane in place into the usual pyramid layout: after each level
// the low-pass image sits at the top left, the band high-pass across columns to its
// right, high-pass down below it, high-pass both ways diagonally. Rows are analysed
// first and columns second, the reverse of the synthesis.
void forward_transform(SamplePlane& plane, int nlev);
// Whole-image synthesis of that layout (columns first, then rows): the plain
// oracle that the encoder's own tests and the distortion model use.
void inverse_transform(SamplePlane& plane, int nlev);

}  // namespace Orvex
