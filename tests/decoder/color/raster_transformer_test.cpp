// Binding, the checks of transform() and conversions through colour tables.
#include "decoder/color/raster_transformer.h"

#include <gtest/gtest.h>

#include <vector>

#include "decoder/color/color_space_transformer.h"
#include "decoder/color/pixel_transformers.h"
#include "decoder/foundation/invalid_argument_exception.h"
#include "decoder/foundation/null_pointer_exception.h"
#include "transformer_test_support.h"

namespace Orvex {
namespace {

using testing_support::layout_of;
using U8 = std::uint8_t;

// Exercises a transformer from binding to output: the samples and layouts of both sides are set,
// optional colour tables are added, and transform() does the work. The tests show which step
// reports which error: incompatible layouts while binding, missing sides and unfit tables in
// transform(). index_layout() and rgb_table() supply the one-band raster and the four-entry table
// that the table tests share. Row strides are given in bytes, so two float YIQ pixels take 2 * 3 *
// 4 = 24.
const _dimension<std::int32_t> kTwoPixels(2, 1);

// One 8-bit index per pixel.
ImageBufferInfo index_layout() {
  ImageBufferInfo info = layout_of(COLORSPACE_RGB, SAMPLE_UCHAR);
  // The code stays RGB, the space of the table's entries; only the band count drops to one.
  info.set_colorspace(ColorSpace(COLORSPACE_RGB, 1));
  info.set_samples_per_pixel(1);
  return info;
}

TEST(RasterTransformer, TransformNeedsBothSides) {
  ColorSpaceTransformer<YIQtoRGBPixelTransformer<U8, float>> transformer;
  EXPECT_THROW(transformer.transform(), NullPointerException);
  std::vector<float> source(6, 0.0f);
  transformer.set_source(source.data(), kTwoPixels, 24, layout_of(COLORSPACE_YIQ, SAMPLE_FLOAT));
  // A bound source alone is not enough; the destination is still missing.
  EXPECT_THROW(transformer.transform(), NullPointerException);
}

TEST(RasterTransformer, NewSamplesWithoutALayoutAreRefused) {
  ColorSpaceTransformer<YIQtoRGBPixelTransformer<U8, float>> transformer;
  std::vector<float> source(6, 0.0f);
  // set_source_plane() takes no layout and relies on one from an earlier set_source(), which has
  // not been called here.
  EXPECT_THROW(transformer.set_source_plane(source.data(), kTwoPixels, 24), NullPointerException);
}

TEST(RasterTransformer, NewSamplesKeepTheLayoutAndSettings) {
  ColorSpaceTransformer<PixelCopier<U8, float>> transformer;
  const auto grey = layout_of(COLORSPACE_GRAYSCALE, SAMPLE_FLOAT);
  std::vector<float> first = {10.0f, 20.0f};
  std::vector<float> second = {0.0f, 100.0f};
  std::vector<U8> out(2);
  // Level 50 and window 100 select 0 .. 100 as the source range, so the second row maps to 0 and
  // 255. The first row would give 26 and 51, so the expected output also proves that the new
  // samples were read.
  transformer.set_source_window(100.0f);
  transformer.set_source_level(50.0f);
  transformer.set_source(first.data(), kTwoPixels, 8, grey);
  transformer.set_destination(out.data(), kTwoPixels, 2,
                              layout_of(COLORSPACE_GRAYSCALE, SAMPLE_UCHAR));
  transformer.set_source_plane(second.data(), kTwoPixels, 8);
  transformer.transform();
  EXPECT_EQ(out, (std::vector<U8>{0, 255}));
  // A second run of the same settings does not apply them twice.
  transformer.transform();
  EXPECT_EQ(out, (std::vector<U8>{0, 255}));
}

TEST(RasterTransformer, ConvertsOnlyWhereSourceAndDestinationOverlap) {
  ColorSpaceTransformer<PixelCopier<U8, float>> transformer;
  // A source of 4 x 1 and a destination of 2 x 3 share 2 x 1 pixels. Only the first two output
  // bytes may change; the other four must keep their 0xEE fill.
  std::vector<float> source = {1.0f, 2.0f, 3.0f, 4.0f};
  std::vector<U8> out(6, 0xEE);
  transformer.set_source(source.data(), _dimension<std::int32_t>(4, 1), 16,
                         layout_of(COLORSPACE_GRAYSCALE, SAMPLE_FLOAT));
  transformer.set_destination(out.data(), _dimension<std::int32_t>(2, 3), 2,
                              layout_of(COLORSPACE_GRAYSCALE, SAMPLE_UCHAR));
  transformer.transform();
  EXPECT_EQ(out, (std::vector<U8>{1, 2, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST(RasterTransformer, PrepareFailuresComeFromTheBinding) {
  ColorSpaceTransformer<YIQtoRGBPixelTransformer<U8, float>> transformer;
  std::vector<float> source(6, 0.0f);
  std::vector<U8> out(6);
  // An RGB source does not suit this operator, yet binding it alone passes. The layouts are
  // checked as a pair, so the exception arrives once the second side is bound.
  transformer.set_source(source.data(), kTwoPixels, 24, layout_of(COLORSPACE_RGB, SAMPLE_FLOAT));
  EXPECT_THROW(transformer.set_destination(out.data(), kTwoPixels, 6,
                                           layout_of(COLORSPACE_RGB, SAMPLE_UCHAR)),
               Exception);
}

// Entries are RGB triples: 0 is black, 1 red, 2 blue and 3 a near-white of 250, 250, 251. Tests
// refer to them by these indices, so reordering the entries breaks their expected values.
Clut rgb_table() {
  // Greys of whole numbers are avoided: x87 arithmetic (the 32-bit build) may
  // land just below them.
  const U8 entries[] = {0, 0, 0, 255, 0, 0, 0, 0, 255, 250, 250, 251};
  return Clut(ColorSpace(COLORSPACE_RGB), 4, SAMPLE_UCHAR, entries);
}

TEST(RasterTransformer, DestinationTableReceivesNearestIndices) {
  // Float YIQ converted to RGB, then written as the index of the nearest colour.
  ColorSpaceTransformer<YIQtoRGBPixelTransformer<U8, float>> transformer;
  const std::vector<float> yiq = {240.0f, 0.0f, 0.0f, 10.0f, 0.0f, 0.0f};  // BIP, two pixels
  std::vector<U8> out(2, 0xEE);
  // The empty first table leaves the source samples as they are; only the destination goes through
  // a table.
  transformer.set_lookup_tables(Clut(), rgb_table());
  transformer.set_source(yiq.data(), kTwoPixels, 24, layout_of(COLORSPACE_YIQ, SAMPLE_FLOAT));
  transformer.set_destination(out.data(), kTwoPixels, 2, index_layout());
  transformer.transform();
  // Y = 240 becomes the grey 241, which is 9, 9 and 10 away from entry 3 and much further from the
  // others. Y = 10 becomes the grey 10, closest to black, entry 0.
  EXPECT_EQ(out, (std::vector<U8>{3, 0}));
}

TEST(RasterTransformer, SourceTableSuppliesTheColours) {
  ColorSpaceTransformer<RGBtoGrayscalePixelTransformer<U8, U8>> transformer;
  // Red, near-white and black, looked up in the table before the conversion to grey.
  const std::vector<U8> indices = {1, 3, 0};
  std::vector<U8> out(3, 0xEE);
  transformer.set_lookup_tables(rgb_table(), Clut());
  const _dimension<std::int32_t> three(3, 1);
  transformer.set_source(indices.data(), three, 3, index_layout());
  transformer.set_destination(out.data(), three, 3, layout_of(COLORSPACE_GRAYSCALE, SAMPLE_UCHAR));
  transformer.transform();
  // The fractions are dropped, not rounded: 76.5 becomes 76, as integer sources get no added half.
  EXPECT_EQ(out, (std::vector<U8>{76, 250, 0}));  // 76.5, 250.1, 0
}

TEST(RasterTransformer, TablesThatDoNotFitTheirRasterAreRefused) {
  const ImageBufferInfo one_band = index_layout();
  std::vector<U8> samples(12, 0);
  std::vector<U8> out(12, 0xEE);
  const auto text_of = [&](const Clut& source, const Clut& destination,
                           const ImageBufferInfo& source_layout,
                           const ImageBufferInfo& destination_layout) -> std::string {
    // A new transformer for each call keeps the tables of one case out of the next.
    ColorSpaceTransformer<PixelCopier<U8, U8>> transformer;
    transformer.set_lookup_tables(source, destination);
    transformer.set_source(samples.data(), kTwoPixels, 12, source_layout);
    transformer.set_destination(out.data(), kTwoPixels, 12, destination_layout);
    // Binding stays outside the try block: these errors belong to transform(), and one thrown
    // earlier would escape and fail the test.
    try {
      transformer.transform();
    } catch (const InvalidArgumentException& e) {
      return e.message();
    }
    return "<none>";
  };
  const auto rgb = layout_of(COLORSPACE_RGB, SAMPLE_UCHAR);
  // A source table needs one index per pixel, but this raster has three bands.
  EXPECT_EQ(text_of(rgb_table(), Clut(), rgb, rgb),
            "Invalid argument passed to function: Source raster type incompatible with lookup "
            "table");
  EXPECT_EQ(text_of(Clut(), rgb_table(), rgb, rgb),
            "Invalid argument passed to function: Destination raster type incompatible with "
            "lookup table");
  // An 8-bit sample can only address entries 0 .. 255, so a table of 300 does not fit even a
  // one-band raster.
  const Clut wide(ColorSpace(COLORSPACE_RGB), 300, SAMPLE_UCHAR, nullptr);
  EXPECT_EQ(text_of(Clut(), wide, rgb, one_band),
            "Invalid argument passed to function: Destination raster type incompatible with "
            "lookup table");
  // The lambda captures samples by reference, so this change reaches the next call. The valid
  // indices are 0 .. 3, which makes 4 the first one out of range.
  samples[0] = 4;  // past the four entries
  EXPECT_EQ(text_of(rgb_table(), Clut(), one_band, rgb),
            "Invalid argument passed to function: Source sample outside lookup table");
  // All the refused calls shared this buffer, and none of them wrote a byte to it.
  EXPECT_EQ(out, std::vector<U8>(12, 0xEE));
}

}  // namespace
}  // namespace Orvex
