// Pixels: construction from samples and layouts, and conversion into another layout.
#include "decoder/image/pixel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "decoder/color/transformer_registry.h"
#include "decoder/foundation/exception.h"
#include "decoder/image/pixel_conversion.h"
#include "decoder/image/typed_pixel.h"

namespace Orvex {
namespace {

// The colour space comes before the map because setting it resets the map. An empty band_map keeps
// the identity; otherwise it must hold one entry per band, since the raw pointer passes no length.
ImageBufferInfo layout(std::int32_t colorspace, std::uint32_t sample_type,
                       const std::vector<std::int32_t>& band_map = {}) {
  ImageBufferInfo info;
  info.set_colorspace(colorspace);
  info.set_sample_type(sample_type);
  if (!band_map.empty()) info.set_band_map(band_map.data());
  return info;
}

TEST(Pixel, DefaultHasNoSamplesAndUnsetRange) {
  const Pixel pixel;
  EXPECT_FALSE(pixel.has_samples());
  EXPECT_EQ(pixel.samples(), nullptr);
  EXPECT_FALSE(is_window_set(pixel.dynamic_range_window()));
  EXPECT_FALSE(is_level_set(pixel.dynamic_range_level()));
}

TEST(Pixel, FromLayoutHoldsZeros) {
  ImageBufferInfo info;
  info.set_colorspace(COLORSPACE_CMYK);
  info.set_sample_type(SAMPLE_USHORT);
  const Pixel pixel(info);
  ASSERT_TRUE(pixel.has_samples());
  // Four CMYK samples of two bytes each.
  ASSERT_EQ(pixel.sample_bytes(), 8u);
  EXPECT_EQ(std::memcmp(pixel.samples(), std::vector<char>(8, 0).data(), 8), 0);
}

TEST(Pixel, PicksBandsThroughTheBandMap) {
  const std::uint8_t samples[] = {10, 20, 30};
  // Band 0 takes samples[2] = 30. The pixel stores its bands already sorted, so its own map goes
  // back to the identity; keeping the reversed map would swap the bands a second time.
  const Pixel pixel(samples, layout(COLORSPACE_RGB, SAMPLE_UCHAR, {2, 1, 0}), 7.0f, 3.0f);
  EXPECT_EQ(pixel.sample<std::uint8_t>(0), 30);
  EXPECT_EQ(pixel.sample<std::uint8_t>(1), 20);
  EXPECT_EQ(pixel.sample<std::uint8_t>(2), 10);
  EXPECT_EQ(pixel.info().band_map()[0], 0);  // now in band order
  EXPECT_EQ(pixel.info().band_map()[2], 2);
  EXPECT_EQ(pixel.dynamic_range_window(), 7.0f);
  EXPECT_EQ(pixel.dynamic_range_level(), 3.0f);
}

TEST(Pixel, SamplesTakeTheLayoutsSampleType) {
  const std::uint8_t bytes[] = {10, 200};
  ImageBufferInfo grey_alpha = layout(COLORSPACE_RGB, SAMPLE_FLOAT);
  // Cuts the layout from three bands to two, matching the two bytes above; with three the
  // constructor would read past the array.
  grey_alpha.set_colorspace(ColorSpace(COLORSPACE_MULTISPECTRAL, 2));
  const TypedPixel<float> as_float(
      Pixel(bytes, grey_alpha, kUnsetDynamicRangeWindow, kUnsetDynamicRangeLevel));
  EXPECT_EQ(as_float[0], 10.0f);
  EXPECT_EQ(as_float[1], 200.0f);
  // Narrower types saturate.
  const float floats[] = {300.7f, -5.0f, 77.9f};
  // Values inside the range lose their fraction: 77.9 becomes 77, not 78. The float conversion in
  // convert_pixel adds a half; this constructor does not.
  const TypedPixel<std::uint8_t> as_byte(Pixel(floats, layout(COLORSPACE_RGB, SAMPLE_UCHAR),
                                               kUnsetDynamicRangeWindow, kUnsetDynamicRangeLevel));
  EXPECT_EQ(as_byte[0], 255);
  EXPECT_EQ(as_byte[1], 0);
  EXPECT_EQ(as_byte[2], 77);
}

TEST(Pixel, OtherSampleTypesNeedSamplesOfTheirSize) {
  const std::uint8_t bytes[] = {1, 2, 3};
  const float floats[] = {1.5f, 2.5f, 3.5f};
  // Type 2 takes four bytes per sample. One-byte samples do not match that size and are refused,
  // while floats do and come back unchanged.
  EXPECT_THROW(Pixel(bytes, layout(COLORSPACE_RGB, 2), 0.0f, 0.0f), Exception);
  const Pixel raw(floats, layout(COLORSPACE_RGB, 2), 0.0f, 0.0f);
  EXPECT_EQ(raw.sample<float>(2), 3.5f);
}

TEST(Pixel, SetSamplesCopiesOrZeroes) {
  Pixel pixel(layout(COLORSPACE_RGB, SAMPLE_UCHAR));
  const std::uint8_t raw[] = {4, 5, 6};
  pixel.set_samples(raw);
  EXPECT_EQ(pixel.sample<std::uint8_t>(2), 6);
  // Null sets the samples to zero instead of removing them, so the pixel can still be read.
  pixel.set_samples(nullptr);
  EXPECT_EQ(pixel.sample<std::uint8_t>(2), 0);
}

TEST(Pixel, CopiesOwnTheirSamples) {
  const std::uint8_t samples[] = {1, 2, 3};
  const Pixel original(samples, layout(COLORSPACE_RGB, SAMPLE_UCHAR), 1.0f, 2.0f);
  Pixel copy(original);
  const std::uint8_t other[] = {9, 9, 9};
  // Writing through the copy must leave the original at 1, so the two cannot share sample storage.
  copy.set_samples(other);
  EXPECT_EQ(original.sample<std::uint8_t>(0), 1);
  EXPECT_EQ(copy.dynamic_range_level(), 2.0f);
}

TEST(Pixel, ConvertsIntoAnotherLayoutAndRange) {
  register_standard_factories();
  const float rgb[] = {255.0f, 127.5f, 0.0f};
  const Pixel source(rgb, layout(COLORSPACE_RGB, SAMPLE_FLOAT), kUnsetDynamicRangeWindow,
                     kUnsetDynamicRangeLevel);
  Pixel grey(layout(COLORSPACE_GRAYSCALE, SAMPLE_UCHAR));
  convert_pixel(source, grey);
  // 0.3 * 255 + 0.6 * 127.5 = 153, mapped by 256/255 plus a half.
  EXPECT_EQ(grey.sample<std::uint8_t>(0), 154);

  // The destination's window applies: 101 levels centred on 100.
  Pixel windowed(layout(COLORSPACE_RGB, SAMPLE_UCHAR));
  windowed.set_dynamic_range_window(101.0f);
  windowed.set_dynamic_range_level(100.0f);
  // The window turns 0..255 into the levels 50..150, 100 minus and plus 50: 255 ends on 150 and 0
  // on 50. It must be set before the conversion, which reads it from the destination.
  convert_pixel(source, windowed);
  EXPECT_EQ(windowed.sample<std::uint8_t>(0), 150);
  EXPECT_EQ(windowed.sample<std::uint8_t>(2), 50);
}

TEST(Pixel, ConversionWithoutTransformerNamesBothSpaces) {
  // With the factories registered, the failure comes from the missing pair and not from an empty
  // registry.
  register_standard_factories();
  const std::uint8_t samples[] = {1, 2, 3};
  const Pixel source(samples, layout(COLORSPACE_RGB, SAMPLE_UCHAR), 0.0f, 0.0f);
  Pixel destination;
  ImageBufferInfo yiqk = layout(COLORSPACE_YIQK, SAMPLE_UCHAR);
  destination = Pixel(yiqk);
  try {
    convert_pixel(source, destination);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.message(), "Cannot find transformer for RGB to YIQK");
  }
}

}  // namespace
}  // namespace Orvex
