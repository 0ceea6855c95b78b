// The mapping of source values onto 8-bit samples, with window and level.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "decoder/color/basic_raster_transformer.h"
#include "decoder/color/color_space_transformer.h"
#include "decoder/color/pixel_transformers.h"
#include "decoder/color/sample_range.h"
#include "decoder/color/yiq_coefficients.h"
#include "decoder/foundation/invalid_argument_exception.h"
#include "transformer_test_support.h"

namespace Orvex {
namespace {

using testing_support::layout_of;

// Pins down the arithmetic that turns source samples into 8-bit output. The GreyMapping tests send
// one row of float samples through map_grey(), which gets a transformer from grey_copier(),
// applies window and level, binds both rasters and runs transform(). Each of them runs for both
// kinds of transformer against the same expected bytes. The RangeMapping tests cover integer
// sources, SampleRange on its own, the YIQ conversion and a refused bit count.
struct MappingCase {
  float value;
  int expected;
};

// Both the plain loop and the decoding path, as they must agree.
std::unique_ptr<ImageTransformer> grey_copier(bool plain) {
  if (plain) return std::make_unique<BasicRasterTransformer<PixelCopier<std::uint8_t, float>>>();
  return std::make_unique<ColorSpaceTransformer<PixelCopier<std::uint8_t, float>>>();
}

// Converts a row of float grey samples with the given settings.
std::vector<std::uint8_t> map_grey(const std::vector<float>& values, bool plain,
                                   const DynamicRangeSettings& settings = {}) {
  auto transformer = grey_copier(plain);
  transformer->set_source_window(settings.source_window);
  transformer->set_source_level(settings.source_level);
  transformer->set_destination_window(settings.destination_window);
  transformer->set_destination_level(settings.destination_level);
  // With a single band, BSQ places the samples just as BIP would, so the row can be passed as a
  // flat array.
  const auto grey_float = layout_of(COLORSPACE_GRAYSCALE, SAMPLE_FLOAT, BSQ);
  const auto grey_byte = layout_of(COLORSPACE_GRAYSCALE, SAMPLE_UCHAR);
  const _dimension<std::int32_t> size(static_cast<std::int32_t>(values.size()), 1);
  // The 0xEE fill (238) is a value that no expected row contains, so a pixel left unwritten shows
  // up as a mismatch.
  std::vector<std::uint8_t> out(values.size(), 0xEE);
  // Row strides are in bytes: 4 per float sample here, 1 per output sample below.
  transformer->set_source(values.data(), size, size.width * 4, grey_float);
  transformer->set_destination(out.data(), size, size.width, grey_byte);
  transformer->transform();
  return out;
}

// The parameter is passed on as plain: true selects BasicRasterTransformer, false
// ColorSpaceTransformer.
class GreyMapping : public testing::TestWithParam<bool> {};

TEST_P(GreyMapping, FloatGreyOfEightBitsTruncatesAfterAddingAHalf) {
  // The source range 0 .. 255 is scaled by 256 / 255 before the half is added. So 128 gives
  // 128.502 + 0.5 = 129.002 and becomes 129, while 99 gives 99.388 + 0.5 = 99.888 and stays 99.
  // The clamp comes into play at the ends: 255 reaches 256.5 and is held at 255, and -4 is held at
  // 0.
  const MappingCase cases[] = {{0.0f, 0},     {1.0f, 1},  {128.0f, 129}, {254.4f, 255},
                               {300.0f, 255}, {-0.4f, 0}, {255.0f, 255}, {127.5f, 128},
                               {0.3f, 0},     {-4.0f, 0}, {99.0f, 99},   {254.0f, 255}};
  std::vector<float> values;
  for (const MappingCase& c : cases) values.push_back(c.value);
  const std::vector<std::uint8_t> out = map_grey(values, GetParam());
  for (std::size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(out[i], cases[i].expected) << "value " << values[i];
}

TEST_P(GreyMapping, NonFiniteValuesTakeTheBounds) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<std::uint8_t> out =
      map_grey({std::nanf(""), inf, -inf, 3e38f, -3e38f}, GetParam());
  // NaN compares false with everything, so it needs a defined result; it takes the lower bound, as
  // negative infinity does.
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 255, 0, 255, 0}));
}

TEST_P(GreyMapping, SourceWindowOfAHundredAtLevelFifty) {
  DynamicRangeSettings settings;
  settings.source_window = 100.0f;
  settings.source_level = 50.0f;
  const std::vector<std::uint8_t> out =
      map_grey({0.0f, 100.0f, 50.0f, -10.0f, 120.0f}, GetParam(), settings);
  // 100 maps to 256.5 before the clamp; 50 to 128.5.
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 255, 128, 0, 255}));
}

TEST_P(GreyMapping, SourceWindowAloneIsCentredOnTheSourceRange) {
  DynamicRangeSettings settings;
  // The centre of 0 .. 255 is 127.5, and half the window on each side gives 102 .. 153. The scale
  // is 256 / 51, so 127.5 maps to 25.5 * 256 / 51 + 0.5 = 128.5 and is cut to 128.
  settings.source_window = 51.0f;  // 102 .. 153 of 0 .. 255
  const std::vector<std::uint8_t> out =
      map_grey({102.0f, 101.0f, 153.0f, 127.5f}, GetParam(), settings);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 0, 255, 128}));
}

TEST_P(GreyMapping, DestinationWindowOfHundredAndOneAtLevelHundred) {
  DynamicRangeSettings settings;
  // A window of 101 around 100 spans the 101 output values 50 .. 150. The scale is 101 / 255: 127
  // gives 50 + 50.30 + 0.5 = 100.80, hence 100, and 255 reaches 151.5 before it is held at 150.
  // Values outside the source range stop at 50 and 150, not at 0 and 255.
  settings.destination_window = 101.0f;
  settings.destination_level = 100.0f;
  const std::vector<std::uint8_t> out =
      map_grey({0.0f, 255.0f, 127.0f, -50.0f, 1000.0f}, GetParam(), settings);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{50, 150, 100, 50, 150}));
}

TEST_P(GreyMapping, DestinationLevelNearTheTopStaysInsideTheType) {
  DynamicRangeSettings settings;
  settings.destination_window = 101.0f;
  settings.destination_level = 400.0f;  // 350 .. 450 before the bounds
  const std::vector<std::uint8_t> out = map_grey({0.0f, 255.0f}, GetParam(), settings);
  // Both ends of the window lie above 255, so 255 is the only value left for any input.
  EXPECT_EQ(out, (std::vector<std::uint8_t>{255, 255}));
}

TEST_P(GreyMapping, UnsetSettingsChangeNothing) {
  const std::vector<float> values = {0.0f, 17.25f, 200.0f, 255.0f};
  DynamicRangeSettings unset;
  EXPECT_EQ(map_grey(values, GetParam(), unset), map_grey(values, GetParam()));
}

// Instantiates the suite with false and true; without it none of the TEST_P bodies above would
// run.
INSTANTIATE_TEST_SUITE_P(PlainAndFast, GreyMapping, testing::Bool());

TEST(RangeMapping, SixteenBitSourceOfTwelveBits) {
  // This test has no fixture to fill the registry, so it does so itself before the lookup.
  register_standard_factories();
  auto transformer = find_transformer(layout_of(COLORSPACE_GRAYSCALE, SAMPLE_UCHAR),
                                      layout_of(COLORSPACE_GRAYSCALE, SAMPLE_USHORT, BIP, {}, 12));
  ASSERT_NE(transformer, nullptr);
  // Integer sources get no added half: 15 / 16 = 0.94 becomes 0, where a half would have made it
  // 1. 4095 / 16 = 255.9 becomes 255, and 65535, which is beyond 12 bits, is clamped to 255.
  const std::vector<std::uint16_t> values = {0, 15, 16, 2048, 4095, 65535};
  std::vector<std::uint8_t> out(values.size());
  const _dimension<std::int32_t> size(6, 1);
  transformer->set_source(values.data(), size, 12,
                          layout_of(COLORSPACE_GRAYSCALE, SAMPLE_USHORT, BIP, {}, 12));
  transformer->set_destination(out.data(), size, 6, layout_of(COLORSPACE_GRAYSCALE, SAMPLE_UCHAR));
  transformer->transform();
  // Scale 256 / 4096: one output step per 16 source steps.
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 0, 1, 128, 255, 255}));
}

TEST(RangeMapping, EightBitSourceMapsOntoItself) {
  const SampleRange<std::uint8_t, std::uint8_t> range =
      SampleRange<std::uint8_t, std::uint8_t>::for_layouts(layout_of(COLORSPACE_RGB, SAMPLE_UCHAR),
                                                           layout_of(COLORSPACE_RGB, SAMPLE_UCHAR));
  // For integers the scale is 256 / 256, not 256 / 255 as for floats, so all 256 values come back
  // unchanged.
  for (int v = 0; v <= 255; ++v) EXPECT_EQ(range.map(v), v);
}

TEST(RangeMapping, DestinationBitsBeyondTheTypeAreLimitedToIt) {
  const auto range = SampleRange<std::uint8_t, float>::for_layouts(
      layout_of(COLORSPACE_GRAYSCALE, SAMPLE_UCHAR, BIP, {}, 16),
      layout_of(COLORSPACE_GRAYSCALE, SAMPLE_FLOAT));
  // The layout claims 16 bits, but the maximum has to fit the 8-bit type that stores the result.
  EXPECT_EQ(range.dst_max, 255);
  EXPECT_EQ(range.map(1e9f), 255);
}

TEST(RangeMapping, YiqGreyOfAHundredGivesAHundredInEachBand) {
  ColorSpaceTransformer<YIQtoRGBPixelTransformer<std::uint8_t, float>> transformer;
  const auto out = testing_support::convert_pixel<float>(transformer, {100.0f, 0.0f, 0.0f},
                                                         layout_of(COLORSPACE_YIQ, SAMPLE_FLOAT),
                                                         layout_of(COLORSPACE_RGB, SAMPLE_UCHAR));
  EXPECT_EQ(out, (std::vector<std::uint8_t>{100, 100, 100}));
}

TEST(RangeMapping, YiqMatrixIsExactlyItsBitPatterns) {
  struct Coefficient {
    float value;
    std::uint32_t bits;
  };
  const Coefficient table[] = {{kYiqToRed.i, 0x3F71F9AE},   {kYiqToRed.q, 0x3F21F9AE},
                               {kYiqToGreen.i, 0xBE9425ED}, {kYiqToGreen.q, 0xBF1A12F7},
                               {kYiqToBlue.i, 0xBF8CBDA1},  {kYiqToBlue.q, 0x3FDB425F}};
  // Comparing bits leaves no tolerance, so a change in the last place of a coefficient fails even
  // where rounded output would hide it.
  for (const Coefficient& c : table) EXPECT_EQ(std::bit_cast<std::uint32_t>(c.value), c.bits);
}

TEST(RangeMapping, NegativeBitsPerSampleAreRefused) {
  PixelCopier<std::uint8_t, float> copier;
  try {
    copier.prepare(layout_of(COLORSPACE_GRAYSCALE, SAMPLE_UCHAR),
                   layout_of(COLORSPACE_GRAYSCALE, SAMPLE_FLOAT, BIP, {}, -1));
    // Reached only if prepare() accepts the layout; without it the test would pass when nothing is
    // thrown.
    FAIL() << "no exception";
  } catch (const InvalidArgumentException& e) {
    EXPECT_STREQ(e.message(),
                 "Invalid argument passed to function: Attempt to set range with min > max.");
  }
}

}  // namespace
}  // namespace Orvex
