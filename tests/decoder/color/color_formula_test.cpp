// The colour formulas of the pixel operators, on known values and round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "decoder/color/color_space_transformer.h"
#include "operator_list.h"
#include "transformer_test_support.h"

namespace Orvex {
namespace {

using testing_support::convert_pixel;
using testing_support::layout_of;

// Runs one pixel through the whole transformer, so the result includes the mapping to bytes that
// compute() below leaves out. Src has to match the operator's own source type, because it also
// selects the sample type of the source layout; the destination is always 8 bits per sample.
template <class Operator, typename Src>
std::vector<std::uint8_t> convert(std::int32_t source_code, std::int32_t destination_code,
                                  const std::vector<Src>& samples) {
  ColorSpaceTransformer<Operator> transformer;
  // Any Src other than float and uint16_t is described as bytes, so a further sample type needs a
  // branch of its own here.
  const std::uint32_t type = std::is_same_v<Src, float>           ? SAMPLE_FLOAT
                             : std::is_same_v<Src, std::uint16_t> ? SAMPLE_USHORT
                                                                  : SAMPLE_UCHAR;
  return convert_pixel<Src>(transformer, samples, layout_of(source_code, type),
                            layout_of(destination_code, SAMPLE_UCHAR));
}

using Bytes = std::vector<std::uint8_t>;

// The calls stand in an extra pair of parentheses because the macro would otherwise split its
// arguments at the commas of the template list.
TEST(ColorFormula, EightBitSourcesOfEachOperator) {
  using U8 = std::uint8_t;
  // Grey weights 0.3, 0.6, 0.1: 255 * 0.3 = 76.5 is truncated to 76.
  EXPECT_EQ((convert<RGBtoGrayscalePixelTransformer<U8, U8>, U8>(
                COLORSPACE_RGB, COLORSPACE_GRAYSCALE, {255, 0, 0})),
            Bytes{76});
  // The complements are 0, 127 and 255; their minimum, 0, becomes K, so nothing is subtracted from
  // them.
  EXPECT_EQ((convert<RGBtoCMYKPixelTransformer<U8, U8>, U8>(COLORSPACE_RGB, COLORSPACE_CMYK,
                                                            {255, 128, 0})),
            (Bytes{0, 127, 255, 0}));
  // Here K is not zero: the complements 200, 150 and 250 share 150, which moves into K and leaves
  // 50, 0 and 100.
  EXPECT_EQ((convert<RGBtoCMYKPixelTransformer<U8, U8>, U8>(COLORSPACE_RGB, COLORSPACE_CMYK,
                                                            {55, 105, 5})),
            (Bytes{50, 0, 100, 150}));
  EXPECT_EQ((convert<GrayscaleToRGBPixelTransformer<U8, U8>, U8>(COLORSPACE_GRAYSCALE,
                                                                 COLORSPACE_RGB, {77})),
            (Bytes{77, 77, 77}));
  // R = 255 - (C + K) / 2 with integer halves; K' = min(C, M, Y).
  EXPECT_EQ((convert<CMYKtoRGBKPixelTransformer<U8, U8>, U8>(COLORSPACE_CMYK, COLORSPACE_RGBK,
                                                             {10, 21, 255, 100})),
            (Bytes{200, 195, 78, 10}));
}

TEST(ColorFormula, CmykToRgbUsesTheIntegerQuotientOfK) {
  using U8 = std::uint8_t;
  // K below max: d = 1, so R = avg(255 - (K + C), 255 - (K + C) / 2).
  EXPECT_EQ((convert<CMYKtoRGBPixelTransformer<U8, float>, float>(COLORSPACE_CMYK, COLORSPACE_RGB,
                                                                  {100.0f, 0.0f, 20.0f, 50.0f})),
            // 142.5, 217.5, 202.5 mapped by 256/255 plus a half.
            (Bytes{143, 218, 203}));
  // Full black: d = 0, so R = avg(255 - K, 255 - (K + C) / 2) = (255 - C) / 4.
  EXPECT_EQ((convert<CMYKtoRGBPixelTransformer<U8, float>, float>(COLORSPACE_CMYK, COLORSPACE_RGB,
                                                                  {100.0f, 0.0f, 255.0f, 255.0f})),
            (Bytes{39, 64, 0}));
  // Integer sources limit each term to the type before the average: 255 -
  // (100 + 200) is 0, not a wrapped 211, and the average of 0 and 105 is 52.
  EXPECT_EQ((convert<CMYKtoRGBPixelTransformer<U8, U8>, U8>(COLORSPACE_CMYK, COLORSPACE_RGB,
                                                            {200, 0, 0, 100})),
            (Bytes{52, 180, 180}));
}

// One pixel leaves the byte range at both ends, red above and green below. Keeping only the low
// byte would turn 602 into 602 - 2 * 256 = 90.
TEST(ColorFormula, IntegerResultsSaturateInsteadOfWrapping) {
  using U8 = std::uint8_t;
  // 200 + 0.945 * 255 + 0.633 * 255 is 602: the brightest red, not a dark 90.
  const Bytes rgb = convert<YIQtoRGBPixelTransformer<U8, U8>, U8>(COLORSPACE_YIQ, COLORSPACE_RGB,
                                                                  {200, 255, 255});
  EXPECT_EQ(rgb[0], 255);
  // 200 - 0.289 * 255 - 0.602 * 255 is -27: black, not 229.
  EXPECT_EQ(rgb[1], 0);
}

// The float formulas, unmapped.
template <class Operator, int kIn, int kOut>
std::vector<float> compute(const std::vector<float>& in) {
  std::vector<float> out(kOut);
  Operator::compute(in.data(), out.data(), kOut, 255.0f);
  (void)kIn;
  return out;
}

TEST(ColorFormula, YiqIsTheInverseOfRgbToYiq) {
  using ToYiq = RGBtoYIQPixelTransformer<std::uint8_t, float>;
  using ToRgb = YIQtoRGBPixelTransformer<std::uint8_t, float>;
  for (float r : {0.0f, 17.0f, 128.0f, 255.0f})
    for (float g : {0.0f, 90.0f, 255.0f})
      for (float b : {0.0f, 200.0f, 255.0f}) {
        // The tolerance of 0.01 is far below one 8-bit step, so it admits rounding in the
        // arithmetic but no visible colour shift.
        const auto back = compute<ToRgb, 3, 3>(compute<ToYiq, 3, 3>({r, g, b}));
        EXPECT_NEAR(back[0], r, 0.01f);
        EXPECT_NEAR(back[1], g, 0.01f);
        EXPECT_NEAR(back[2], b, 0.01f);
      }
}

TEST(ColorFormula, YiqkRecoversTheCmykThatCmykToYiqkWrote) {
  using ToYiqk = CMYKtoYIQKPixelTransformer<std::uint8_t, float>;
  using ToCmyk = YIQKtoCMYKPixelTransformer<std::uint8_t, float>;
  for (float c : {0.0f, 60.0f, 255.0f})
    for (float m : {0.0f, 130.0f, 255.0f})
      for (float y : {0.0f, 10.0f, 255.0f})
        for (float k : {0.0f, 99.0f, 255.0f}) {
          const auto back = compute<ToCmyk, 4, 4>(compute<ToYiqk, 4, 4>({c, m, y, k}));
          EXPECT_NEAR(back[0], c, 0.02f);
          EXPECT_NEAR(back[1], m, 0.02f);
          EXPECT_NEAR(back[2], y, 0.02f);
          EXPECT_NEAR(back[3], k, 0.02f);
        }
}

// K stops at 254 because the formula jumps at full black. If a K of 255 came back slightly lower,
// d would change from 0 to 1 and the first term from 255 - K to 255 - (K + C): for C = 60, from 0
// to -60. At 254 a small error stays on the same side.
TEST(ColorFormula, YiqkToRgbIsTheCmykToRgbOfTheRecoveredCmyk) {
  using U8 = std::uint8_t;
  using ToYiqk = CMYKtoYIQKPixelTransformer<U8, float>;
  for (float c : {0.0f, 60.0f, 255.0f})
    for (float m : {0.0f, 130.0f})
      for (float y : {10.0f, 255.0f})
        for (float k : {0.0f, 99.0f, 254.0f}) {
          const std::vector<float> yiqk = compute<ToYiqk, 4, 4>({c, m, y, k});
          const Bytes direct = convert<CMYKtoRGBPixelTransformer<U8, float>, float>(
              COLORSPACE_CMYK, COLORSPACE_RGB, {c, m, y, k});
          const Bytes chained = convert<YIQKtoRGBPixelTransformer<U8, float>, float>(
              COLORSPACE_YIQK, COLORSPACE_RGB, yiqk);
          // The recovered CMYK may differ by hundredths, enough to cross a truncation boundary and
          // change a byte by one.
          for (int b = 0; b < 3; ++b)
            EXPECT_NEAR(chained[b], direct[b], 1) << c << " " << m << " " << y << " " << k;
        }
}

TEST(ColorFormula, GreyFromLuminanceTakesTheFirstBand) {
  using U8 = std::uint8_t;
  // 200 * 256 / 255 plus a half is 201.28, truncated to 201; the other two bands play no part.
  EXPECT_EQ((convert<PixelCopier<U8, float>, float>(COLORSPACE_YIQ, COLORSPACE_GRAYSCALE,
                                                    {200.0f, -30.0f, 70.0f})),
            Bytes{201});
  // The remaining bands hold 9, so taking the wrong one, or mixing them in, would show.
  EXPECT_EQ((convert<PixelCopier<U8, std::uint16_t>, std::uint16_t>(
                COLORSPACE_YIQK, COLORSPACE_GRAYSCALE, {40, 9, 9, 9})),
            Bytes{40});
}

}  // namespace
}  // namespace Orvex
