// The fixed 128 x 128 pattern of subtractive dither shared by the encoder and the decoder.
#ifndef ORVEX_DECODER_WAVELET_DITHER_PATTERN_H
#define ORVEX_DECODER_WAVELET_DITHER_PATTERN_H

namespace Orvex {

// Every value lies strictly between -0.25 and +0.25. Images coded with dither only decode
// exactly when this table equals, value for value, the one their encoder added.
class DitherPattern {
 public:
  static constexpr int kSide = 128;
  static constexpr int kSize = kSide * kSide;

  // row and column in 0 .. kSide - 1.
  static float at(int row, int column) { return kValues[row * kSide + column]; }
  static const float* row(int r) { return kValues + r * kSide; }

 private:
  static const float kValues[kSize];
};

}  // namespace Orvex

#endif
