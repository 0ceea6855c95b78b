// The checks of prepare(): sample sizes, bits per sample and colour spaces of every operator.
#include <gtest/gtest.h>

#include <string>

#include "decoder/foundation/exception.h"
#include "decoder/foundation/invalid_argument_exception.h"
#include "operator_list.h"
#include "transformer_test_support.h"

namespace Orvex {
namespace {

using testing_support::layout_of;

// Feeds prepare() matching and mismatching layouts and compares the text of whatever exception
// comes back. failure_of() turns a call into a string, so acceptance and refusal are checked with
// the same kind of EXPECT_EQ. CheckPrepare is the visitor given to for_each_operator(); it
// instantiates a family for three source types and runs the same five probes on each, while the
// later tests take single operators through cases of their own. Throughout, prepare() takes the
// destination layout before the source layout.
std::string failure_of(const auto& prepare) {
  try {
    prepare();
  } catch (const Exception& e) {
    // A null text gets its own marker, because a std::string must not be built from a null
    // pointer.
    return e.message() ? e.message() : "<no text>";
  }
  return "<none>";
}

template <typename Src>
constexpr std::uint32_t sample_type_of() {
  if constexpr (std::is_same_v<Src, std::uint8_t>) return SAMPLE_UCHAR;
  if constexpr (std::is_same_v<Src, std::uint16_t>) return SAMPLE_USHORT;
  return SAMPLE_FLOAT;
}

struct CheckPrepare {
  int checked = 0;

  template <template <typename, typename> class Family>
  void operator()(std::int32_t source_code, std::int32_t destination_code) {
    // The destination stays 8-bit in all three instantiations; only the source type varies.
    check<Family<std::uint8_t, std::uint8_t>>(source_code, destination_code);
    check<Family<std::uint8_t, std::uint16_t>>(source_code, destination_code);
    check<Family<std::uint8_t, float>>(source_code, destination_code);
  }

  template <class Operator>
  void check(std::int32_t source_code, std::int32_t destination_code) {
    using Src = typename Operator::Source;
    const std::uint32_t type = sample_type_of<Src>();
    const ImageBufferInfo source = layout_of(source_code, type);
    const ImageBufferInfo destination = layout_of(destination_code, SAMPLE_UCHAR);
    Operator op;
    EXPECT_EQ(failure_of([&] { op.prepare(destination, source); }), "<none>") << Operator::kName;
    EXPECT_EQ(failure_of([&] { op.prepare(layout_of(destination_code, SAMPLE_USHORT), source); }),
              "PixelOperator: destination buffer properties mismatch")
        << Operator::kName;
    // Picks a type that is sure to differ: float for an 8-bit source, 8-bit for the 16-bit and
    // float ones.
    const std::uint32_t other_type = type == SAMPLE_UCHAR ? SAMPLE_FLOAT : SAMPLE_UCHAR;
    EXPECT_EQ(failure_of([&] { op.prepare(destination, layout_of(source_code, other_type)); }),
              "PixelOperator: source buffer properties mismatch")
        << Operator::kName;
    // Both sample types are right here, so the refusal can only come from the -2 bits per sample
    // of the destination.
    EXPECT_EQ(failure_of([&] {
                op.prepare(layout_of(destination_code, SAMPLE_UCHAR, BIP, {}, -2), source);
              }),
              "Invalid argument passed to function: Attempt to set range with min > max.")
        << Operator::kName;
    // Multispectral fits no operator, not even the copier against RGB.
    const std::string expected =
        std::string(Operator::kName) == "PixelCopier"
            ? "PixelCopier: incompatible source and destination colorspace"
            : std::string(Operator::kName) + ": invalid colorspace provided";
    EXPECT_EQ(failure_of([&] {
                // Works on a copy so that only the colour space changes. The sample type still
                // matches, otherwise the source mismatch text would appear instead. Four bands
                // equal the band count of CMYK, so for the CMYK copier the refusal rests on the
                // colour space code.
                ImageBufferInfo multispectral = source;
                multispectral.set_colorspace(ColorSpace(COLORSPACE_MULTISPECTRAL, 4));
                op.prepare(destination, multispectral);
              }),
              expected);
    ++checked;
  }
};

TEST(PixelOperator, PrepareChecksEveryOperatorAndSourceType) {
  CheckPrepare check;
  testing_support::for_each_operator(check);
  // Guards against a visit that silently skips operators: 15 calls from for_each_operator() times
  // 3 source types give 45. Adding an operator to that list changes this number.
  EXPECT_EQ(check.checked, 45);
}

// The first case has the wrong source space, the second the wrong destination space; both give the
// same text, prefixed with the operator's own name.
TEST(PixelOperator, ColorSpaceTextNamesTheOperator) {
  YIQtoRGBPixelTransformer<std::uint8_t, float> yiq;
  EXPECT_EQ(failure_of([&] {
              yiq.prepare(layout_of(COLORSPACE_RGB, SAMPLE_UCHAR),
                          layout_of(COLORSPACE_RGB, SAMPLE_FLOAT));
            }),
            "YIQtoRGBPixelTransformer: invalid colorspace provided");
  CMYKtoRGBPixelTransformer<std::uint8_t, std::uint8_t> cmyk;
  EXPECT_EQ(failure_of([&] {
              cmyk.prepare(layout_of(COLORSPACE_RGBK, SAMPLE_UCHAR),
                           layout_of(COLORSPACE_CMYK, SAMPLE_UCHAR));
            }),
            "CMYKtoRGBPixelTransformer: invalid colorspace provided");
}

TEST(PixelOperator, TooFewBandsForTheFormulaAreRefused) {
  // Reading band 2 of a one-band "YIQ" layout would run past the pixel.
  YIQtoRGBPixelTransformer<std::uint8_t, float> yiq;
  ImageBufferInfo narrow = layout_of(COLORSPACE_YIQ, SAMPLE_FLOAT);
  narrow.set_colorspace(ColorSpace(COLORSPACE_YIQ, 1));
  EXPECT_EQ(failure_of([&] { yiq.prepare(layout_of(COLORSPACE_RGB, SAMPLE_UCHAR), narrow); }),
            "YIQtoRGBPixelTransformer: invalid colorspace provided");
}

TEST(PixelOperator, CopierAcceptsGreyFromLuminanceAndEqualSpacesOnly) {
  PixelCopier<std::uint8_t, float> copier;
  const auto prepare = [&](std::int32_t destination, std::int32_t source) {
    return failure_of([&] {
      copier.prepare(layout_of(destination, SAMPLE_UCHAR), layout_of(source, SAMPLE_FLOAT));
    });
  };
  EXPECT_EQ(prepare(COLORSPACE_GRAYSCALE, COLORSPACE_YIQ), "<none>");
  EXPECT_EQ(prepare(COLORSPACE_GRAYSCALE, COLORSPACE_YIQK), "<none>");
  EXPECT_EQ(prepare(COLORSPACE_RGBK, COLORSPACE_RGBK), "<none>");
  EXPECT_EQ(prepare(COLORSPACE_CMYK, COLORSPACE_RGB),
            "PixelCopier: incompatible source and destination colorspace");
  EXPECT_EQ(prepare(COLORSPACE_GRAYSCALE, COLORSPACE_RGB),
            "PixelCopier: incompatible source and destination colorspace");
  // Equal codes are not enough for the copier: both sides are multispectral, but 5 bands do not
  // match 6.
  ImageBufferInfo five = layout_of(COLORSPACE_MULTISPECTRAL, SAMPLE_FLOAT);
  five.set_colorspace(ColorSpace(COLORSPACE_MULTISPECTRAL, 5));
  ImageBufferInfo six = five;
  six.set_colorspace(ColorSpace(COLORSPACE_MULTISPECTRAL, 6));
  // The copy inherited float samples; without 8-bit ones the destination check would have a reason
  // of its own to refuse.
  six.set_sample_type(SAMPLE_UCHAR);
  EXPECT_EQ(failure_of([&] { copier.prepare(six, five); }),
            "PixelCopier: incompatible source and destination colorspace");
}

}  // namespace
}  // namespace Orvex
