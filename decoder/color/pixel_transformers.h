// The eleven pixel operators: each one's traits and formula, under its class name.
#pragma once

#include <cstdint>

#include "decoder/color/color_formula.h"
#include "decoder/color/pixel_operator.h"
#include "decoder/color/yiq_coefficients.h"
#include "decoder/image/color_space.h"
#include "decoder/image/image_buffer_info.h"

namespace Orvex {

// What the checks and the registry need of an operator: its class name (the
// start of its colour-space failure text), its pair of colour spaces (-1 for
// the copier, which serves many pairs), the bands its formula reads and
// writes (0: as many as the destination has) and, where the colour-space
// check does not fit, the layout check that replaces it.
struct OperatorTraits {
  const char* name;
  std::int32_t source_colorspace;
  std::int32_t destination_colorspace;
  std::int32_t input_bands;
  std::int32_t output_bands;
  void (*check_layouts)(const ImageBufferInfo& destination,
                        const ImageBufferInfo& source) = nullptr;
};

// An operator written once: its traits and its formula. The formula is
// called as formula(in, out, bands, full_scale, narrow) in source units
// (full_scale is the source's maximum) and passes every intermediate result
// that the source type limits through narrow (PixelOperator::narrow).
template <class Formula>
struct PixelFormula {
  OperatorTraits traits;
  Formula formula;
};
template <class Formula>
PixelFormula(OperatorTraits, Formula) -> PixelFormula<Formula>;

// One operator of the family for one pair of sample types: the range state of
// PixelOperator, the layout check of its traits and its formula, called
// statically so that conversion loops inline it.
template <const auto& kOperator, typename Dst, typename Src>
class PixelTransformer : public PixelOperator<Dst, Src> {
  using Base = PixelOperator<Dst, Src>;
  static constexpr OperatorTraits kTraits = kOperator.traits;

 public:
  using Value = typename Base::Value;
  static constexpr const char* kName = kTraits.name;
  static constexpr std::int32_t kSourceColorSpace = kTraits.source_colorspace;
  static constexpr std::int32_t kDestinationColorSpace = kTraits.destination_colorspace;
  static constexpr std::int32_t kInputBands = kTraits.input_bands;
  static constexpr std::int32_t kOutputBands = kTraits.output_bands;

  // Throws the exceptions of PixelOperator::prepare, then those of the
  // operator's layout check: by default Exception "<name>: invalid colorspace
  // provided" unless the layouts have the operator's colour spaces and at
  // least the bands that it reads and writes.
  void prepare(const ImageBufferInfo& destination, const ImageBufferInfo& source) override {
    Base::prepare(destination, source);
    if (kTraits.check_layouts != nullptr)
      kTraits.check_layouts(destination, source);
    else
      require_colorspaces(kName, destination, kDestinationColorSpace, kOutputBands, source,
                          kSourceColorSpace, kInputBands);
  }

  static void compute(const Value* in, Value* out, std::int32_t bands, Value full_scale) {
    kOperator.formula(in, out, bands, full_scale, [](auto v) { return Base::narrow(v); });
  }
};

// Each destination band comes from the source band of the same position. A
// Grayscale destination also accepts a YIQ or YIQK source and takes its first
// band, Y: the luminance is the grey picture.
inline constexpr PixelFormula kCopy{
    {"PixelCopier", -1, -1, 0, 0, &require_copyable},
    [](const auto* in, auto* out, std::int32_t bands, auto /*full_scale*/, auto /*narrow*/) {
      ORVEX_UNROLL_BANDS
      for (std::int32_t b = 0; b < bands; ++b) out[b] = in[b];
    }};

// R = G = B = the grey value.
inline constexpr PixelFormula kGrayscaleToRgb{
    {"GrayscaleToRGBPixelTransformer", COLORSPACE_GRAYSCALE, COLORSPACE_RGB, 1, 3},
    [](const auto* in, auto* out, std::int32_t, auto /*full_scale*/, auto /*narrow*/) {
      out[0] = in[0];
      out[1] = in[0];
      out[2] = in[0];
    }};

// 0.3 R + 0.6 G + 0.1 B with double-precision weights.
inline constexpr PixelFormula kRgbToGrayscale{
    {"RGBtoGrayscalePixelTransformer", COLORSPACE_RGB, COLORSPACE_GRAYSCALE, 3, 1},
    [](const auto* in, auto* out, std::int32_t, auto /*full_scale*/, auto narrow) {
      out[0] = narrow(0.3 * in[0] + 0.6 * in[1] + 0.1 * in[2]);
    }};

// Y = 0.3 R + 0.6 G + 0.1 B, I = 0.6 R - 0.28 G - 0.32 B,
// Q = 0.21 R - 0.53 G + 0.32 B, with single-precision weights.
inline constexpr PixelFormula kRgbToYiq{
    {"RGBtoYIQPixelTransformer", COLORSPACE_RGB, COLORSPACE_YIQ, 3, 3},
    [](const auto* in, auto* out, std::int32_t, auto /*full_scale*/, auto narrow) {
      out[0] = narrow(0.3f * in[0] + 0.6f * in[1] + 0.1f * in[2]);
      out[1] = narrow(0.6f * in[0] - 0.28f * in[1] - 0.32f * in[2]);
      out[2] = narrow(0.21f * in[0] - 0.53f * in[1] + 0.32f * in[2]);
    }};

// R, G, B = Y + i * I + q * Q with the rows of the YIQ-to-RGB matrix.
inline constexpr PixelFormula kYiqToRgb{
    {"YIQtoRGBPixelTransformer", COLORSPACE_YIQ, COLORSPACE_RGB, 3, 3},
    [](const auto* in, auto* out, std::int32_t, auto /*full_scale*/, auto narrow) {
      out[0] = narrow(in[0] + kYiqToRed.i * in[1] + kYiqToRed.q * in[2]);
      out[1] = narrow(in[0] + kYiqToGreen.i * in[1] + kYiqToGreen.q * in[2]);
      out[2] = narrow(in[0] + kYiqToBlue.i * in[1] + kYiqToBlue.q * in[2]);
    }};

// With c = max - R, m = max - G, y = max - B and K = min(c, m, y): C = c - K,
// M = m - K, Y = y - K and K.
inline constexpr PixelFormula kRgbToCmyk{
    {"RGBtoCMYKPixelTransformer", COLORSPACE_RGB, COLORSPACE_CMYK, 3, 4},
    [](const auto* in, auto* out, std::int32_t, auto full_scale, auto narrow) {
      const auto c = full_scale - in[0];
      const auto m = full_scale - in[1];
      const auto y = full_scale - in[2];
      const auto k = min3(c, m, y);
      out[0] = narrow(c - k);
      out[1] = narrow(m - k);
      out[2] = narrow(y - k);
      out[3] = narrow(k);
    }};

// Y, I, Q are the YIQ of the half-strength RGB (max - (X + K) / 2), so that
// Y = max - K/2 - 0.15 C - 0.3 M - 0.05 Y, I = 0.16 Y + 0.14 M - 0.3 C and
// Q = 0.265 M - 0.105 C - 0.16 Y; the fourth band is min(C, M, Y), from which
// kYiqkToCmyk recovers C, M, Y and K.
inline constexpr PixelFormula kCmykToYiqk{
    {"CMYKtoYIQKPixelTransformer", COLORSPACE_CMYK, COLORSPACE_YIQK, 4, 4},
    [](const auto* in, auto* out, std::int32_t, auto full_scale, auto narrow) {
      const auto c = in[0];
      const auto m = in[1];
      const auto y = in[2];
      const auto k = in[3];
      out[0] = narrow(full_scale - halve(k) - 0.15f * c - 0.3f * m - 0.05f * y);
      out[1] = narrow(0.16f * y + 0.14f * m - 0.3f * c);
      out[2] = narrow(0.265f * m - 0.105f * c - 0.16f * y);
      out[3] = narrow(min3(c, m, y));
    }};

// R = max - (C + K) / 2 (and G, B alike), K = min(C, M, Y).
inline constexpr PixelFormula kCmykToRgbk{
    {"CMYKtoRGBKPixelTransformer", COLORSPACE_CMYK, COLORSPACE_RGBK, 4, 4},
    [](const auto* in, auto* out, std::int32_t, auto full_scale, auto narrow) {
      const auto k = in[3];
      ORVEX_UNROLL_BANDS
      for (int b = 0; b < 3; ++b) out[b] = narrow(full_scale - halve(in[b] + k));
      out[3] = narrow(min3(in[0], in[1], in[2]));
    }};

// R, G, B are the averages of max - (K + d * X) and max - (K + X) / 2 for X =
// C, M, Y, where d = 1 - K/max takes the integer quotient K/max; each term is
// limited to the source type first (integer sources).
inline constexpr PixelFormula kCmykToRgb{
    {"CMYKtoRGBPixelTransformer", COLORSPACE_CMYK, COLORSPACE_RGB, 4, 3},
    [](const auto* in, auto* out, std::int32_t, auto full_scale, auto narrow) {
      using V = decltype(full_scale);
      const V k = in[3];
      // d is 1 - K/max with an integer quotient: 1 below full black, 0 at it.
      const V d = V(1) - quotient(k, full_scale);
      ORVEX_UNROLL_BANDS
      for (int b = 0; b < 3; ++b) {
        const V subtractive = narrow(full_scale - (k + d * in[b]));
        const V half_strength = narrow(full_scale - halve(k + in[b]));
        out[b] = narrow(halve(subtractive + half_strength));
      }
    }};

// c, m, y = max - (Y + i * I + q * Q), each bounded to 0..max, are the
// half-strength (C + K) / 2 of kCmykToYiqk. With u = 2 min(c, m, y) and
// k = min(u, max(K, 0)): C = 2c - (u - k), M, Y alike, K = u - k. For samples
// that kCmykToYiqk wrote this is its exact inverse. Intermediate values stay
// in the source's units (floats are not rounded).
inline constexpr PixelFormula kYiqkToCmyk{
    {"YIQKtoCMYKPixelTransformer", COLORSPACE_YIQK, COLORSPACE_CMYK, 4, 4},
    [](const auto* in, auto* out, std::int32_t, auto full_scale, auto narrow) {
      // Floats also for integer sources: only the four outputs are limited to the type.
      const float full = static_cast<float>(full_scale);
      const float c = bounded(full - (in[0] + kYiqToRed.i * in[1] + kYiqToRed.q * in[2]), full);
      const float m = bounded(full - (in[0] + kYiqToGreen.i * in[1] + kYiqToGreen.q * in[2]), full);
      const float y = bounded(full - (in[0] + kYiqToBlue.i * in[1] + kYiqToBlue.q * in[2]), full);
      const float u = 2.0f * min3(c, m, y);
      const float k = min2(u, max2(static_cast<float>(in[3]), 0.0f));
      const float grey = u - k;
      out[0] = narrow(2.0f * c - grey);
      out[1] = narrow(2.0f * m - grey);
      out[2] = narrow(2.0f * y - grey);
      out[3] = narrow(grey);
    }};

// kYiqkToCmyk followed by kCmykToRgb. The CMYK values between them stay in the
// source's units: floats pass unrounded (they lie in 0 .. 2 max by
// construction), integer sources pass limited to the source type. The range
// mapping is applied once, to R, G and B.
inline constexpr PixelFormula kYiqkToRgb{
    {"YIQKtoRGBPixelTransformer", COLORSPACE_YIQK, COLORSPACE_RGB, 4, 3},
    [](const auto* in, auto* out, std::int32_t, auto full_scale, auto narrow) {
      decltype(full_scale) cmyk[4];
      kYiqkToCmyk.formula(in, cmyk, 4, full_scale, narrow);
      kCmykToRgb.formula(cmyk, out, 3, full_scale, narrow);
    }};

// The class names of the family, each for an unsigned 8-bit destination and
// an unsigned 8-bit, unsigned 16-bit or float source.
// clang-format off
template <typename Dst, typename Src> using PixelCopier = PixelTransformer<kCopy, Dst, Src>;
template <typename Dst, typename Src> using GrayscaleToRGBPixelTransformer = PixelTransformer<kGrayscaleToRgb, Dst, Src>;
template <typename Dst, typename Src> using RGBtoGrayscalePixelTransformer = PixelTransformer<kRgbToGrayscale, Dst, Src>;
template <typename Dst, typename Src> using RGBtoYIQPixelTransformer = PixelTransformer<kRgbToYiq, Dst, Src>;
template <typename Dst, typename Src> using YIQtoRGBPixelTransformer = PixelTransformer<kYiqToRgb, Dst, Src>;
template <typename Dst, typename Src> using RGBtoCMYKPixelTransformer = PixelTransformer<kRgbToCmyk, Dst, Src>;
template <typename Dst, typename Src> using CMYKtoYIQKPixelTransformer = PixelTransformer<kCmykToYiqk, Dst, Src>;
template <typename Dst, typename Src> using CMYKtoRGBKPixelTransformer = PixelTransformer<kCmykToRgbk, Dst, Src>;
template <typename Dst, typename Src> using CMYKtoRGBPixelTransformer = PixelTransformer<kCmykToRgb, Dst, Src>;
template <typename Dst, typename Src> using YIQKtoCMYKPixelTransformer = PixelTransformer<kYiqkToCmyk, Dst, Src>;
template <typename Dst, typename Src> using YIQKtoRGBPixelTransformer = PixelTransformer<kYiqkToRgb, Dst, Src>;
// clang-format on

}  // namespace Orvex
