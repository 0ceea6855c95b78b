// Colour spaces, sample types and the ImageBufferInfo description.
#include "decoder/image/image_buffer_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoder/foundation/invalid_argument_exception.h"

namespace Orvex {
namespace {

std::vector<std::int32_t> map_of(const ImageBufferInfo& info) {
  return {info.band_map().begin(), info.band_map().end()};
}

// A bands value of 0 marks a code without a standard band count.
struct ColorSpaceCase {
  std::int32_t code;
  const char* name;
  std::int32_t bands;
};

class ColorSpaceTable : public testing::TestWithParam<ColorSpaceCase> {};

TEST_P(ColorSpaceTable, NameAndStandardBands) {
  const ColorSpaceCase& c = GetParam();
  EXPECT_STREQ(colorspace_name(c.code), c.name);
  EXPECT_EQ(standard_band_count(c.code), c.bands);
  const ColorSpace space(c.code);
  EXPECT_EQ(space.code(), c.code);
  EXPECT_EQ(space.nbands(), c.bands);
  EXPECT_STREQ(space.name(), c.name);
}

// The user-defined range excludes both its ends: 50001 and 99998 belong to it, 50000 and 99999 do
// not. Codes between or below the named ones, such as 1, 5 or -1, give "Unknown" and 0 bands
// instead of failing.
INSTANTIATE_TEST_SUITE_P(
    Codes, ColorSpaceTable,
    testing::Values(ColorSpaceCase{0, "RGB", 3}, ColorSpaceCase{2, "CMYK", 4},
                    ColorSpaceCase{3, "Grayscale", 1}, ColorSpaceCase{4, "RGBK", 4},
                    ColorSpaceCase{10, "YIQ", 3}, ColorSpaceCase{11, "YIQK", 4},
                    ColorSpaceCase{2000, "Elevation", 0}, ColorSpaceCase{3000, "Multispectral", 0},
                    ColorSpaceCase{50001, "User Defined", 0},
                    ColorSpaceCase{99998, "User Defined", 0}, ColorSpaceCase{50000, "Unknown", 0},
                    ColorSpaceCase{99999, "Unknown", 0}, ColorSpaceCase{1, "Unknown", 0},
                    ColorSpaceCase{5, "Unknown", 0}, ColorSpaceCase{9, "Unknown", 0},
                    ColorSpaceCase{-1, "Unknown", 0}));

TEST(ColorSpace, KeepsAGivenBandCount) {
  const ColorSpace space(3000, 7);
  EXPECT_EQ(space.nbands(), 7);
  // Equality takes in the band count, so two spaces of the same code with 7 and 6 bands differ.
  EXPECT_EQ(space, ColorSpace(3000, 7));
  EXPECT_NE(space, ColorSpace(3000, 6));
}

TEST(SampleType, Sizes) {
  // Codes 2 and 11 have a size, 4 and 8 bytes; the gaps at 3, 5, 9 and 12 and the largest 32-bit
  // value give 0, so a caller that divides by the size must check for 0 first.
  const std::pair<std::uint32_t, std::int32_t> cases[] = {{SAMPLE_UCHAR, 1},
                                                          {SAMPLE_USHORT, 2},
                                                          {2, 4},
                                                          {SAMPLE_FLOAT, 4},
                                                          {11, 8},
                                                          {3, 0},
                                                          {5, 0},
                                                          {9, 0},
                                                          {12, 0},
                                                          {0xFFFFFFFF, 0}};
  for (const auto& [type, bytes] : cases) {
    EXPECT_EQ(sample_type_bytes(type), bytes) << type;
    ImageBufferInfo info;
    // The setter accepts a type without a size and does not throw; the size then reads 0.
    info.set_sample_type(type);
    EXPECT_EQ(info.bytes_per_sample(), bytes) << type;
  }
}

TEST(ImageBufferInfo, Defaults) {
  const ImageBufferInfo info;
  EXPECT_EQ(info.organization(), BIP);
  EXPECT_EQ(info.colorspace(), COLORSPACE_RGB);
  EXPECT_EQ(info.nbands(), 3);
  EXPECT_EQ(info.bits_per_sample(), 8);
  EXPECT_EQ(info.samples_per_pixel(), 3);
  EXPECT_EQ(info.row_alignment(), 1);
  EXPECT_EQ(map_of(info), (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(info.sample_type(), SAMPLE_UCHAR);
  EXPECT_EQ(info.bytes_per_sample(), 1);
}

// bands and samples_after are the values expected once the space is set on a description that had
// samples_before samples per pixel.
struct SetColorSpaceCase {
  std::int32_t samples_before;
  ColorSpace space;
  std::int32_t bands;
  std::int32_t samples_after;
};

class SetColorSpace : public testing::TestWithParam<SetColorSpaceCase> {};

// Across the cases the samples per pixel become the larger of the old value and the new band
// count: 3 with six bands gives 6, 4 with RGB stays 4, and no bands at all leaves 3. Grayscale is
// the exception and drops to 1 even from 4.
TEST_P(SetColorSpace, SetsBandsSamplesAndIdentityMap) {
  const SetColorSpaceCase& c = GetParam();
  ImageBufferInfo info;
  info.set_samples_per_pixel(c.samples_before);
  // A map other than the identity is set first, so that the test shows set_colorspace replacing
  // it; a map kept from the old space could have the wrong length.
  const std::int32_t reversed[] = {2, 1, 0};
  info.set_band_map(reversed);
  info.set_colorspace(c.space);
  EXPECT_EQ(info.colorspace(), c.space.code());
  EXPECT_EQ(info.nbands(), c.bands);
  EXPECT_EQ(info.samples_per_pixel(), c.samples_after);
  std::vector<std::int32_t> identity;
  for (std::int32_t b = 0; b < c.bands; ++b) identity.push_back(b);
  EXPECT_EQ(map_of(info), identity);
}

INSTANTIATE_TEST_SUITE_P(Spaces, SetColorSpace,
                         testing::Values(SetColorSpaceCase{3, ColorSpace(3), 1,
                                                           1},  // Grayscale shrinks
                                         SetColorSpaceCase{4, ColorSpace(3), 1, 1},
                                         SetColorSpaceCase{3, ColorSpace(4), 4, 4},  // RGBK grows
                                         SetColorSpaceCase{4, ColorSpace(0), 3, 4},  // padding kept
                                         SetColorSpaceCase{3, ColorSpace(10), 3, 3},
                                         SetColorSpaceCase{3, ColorSpace(3000, 6), 6, 6},
                                         SetColorSpaceCase{3, ColorSpace(2000), 0, 3}));

TEST(ImageBufferInfo, SetColorspaceByCodeUsesTheStandardBandCount) {
  ImageBufferInfo info;
  info.set_colorspace(3);
  EXPECT_EQ(info.nbands(), 1);
  EXPECT_EQ(info.samples_per_pixel(), 1);
  EXPECT_EQ(map_of(info), (std::vector<std::int32_t>{0}));
  info.set_colorspace(4);
  EXPECT_EQ(info.nbands(), 4);
  EXPECT_EQ(info.samples_per_pixel(), 4);
}

TEST(ImageBufferInfo, RefusesANegativeBandCount) {
  ImageBufferInfo info;
  // The count is checked before anything is stored, so the failed call leaves both the band count
  // and the colour space as they were.
  EXPECT_THROW(info.set_colorspace(ColorSpace(3000, -2)), InvalidArgumentException);
  EXPECT_EQ(info.nbands(), 3);
  EXPECT_EQ(info.colorspace(), COLORSPACE_RGB);
}

TEST(ImageBufferInfo, BandMapIsCopiedAndResetByNull) {
  ImageBufferInfo info;
  std::int32_t bgr[] = {2, 1, 0};
  info.set_band_map(bgr);
  bgr[0] = 9;  // the description keeps its own copy
  EXPECT_EQ(map_of(info), (std::vector<std::int32_t>{2, 1, 0}));
  // The cast selects the pointer overload, since set_band_map also takes a span. Null brings back
  // the identity map for the current band count.
  info.set_band_map(static_cast<const std::int32_t*>(nullptr));
  EXPECT_EQ(map_of(info), (std::vector<std::int32_t>{0, 1, 2}));
}

TEST(ImageBufferInfo, TheCheckedBandMapMustMatchTheBandCount) {
  ImageBufferInfo info;
  const std::vector<std::int32_t> two = {1, 0};
  // The span carries its length, so two entries for three bands can be refused; the pointer
  // overload gets no length, and its caller must supply one entry per band.
  EXPECT_THROW(info.set_band_map(std::span<const std::int32_t>(two)), InvalidArgumentException);
  const std::vector<std::int32_t> three = {1, 2, 0};
  info.set_band_map(std::span<const std::int32_t>(three));
  EXPECT_EQ(map_of(info), three);
}

TEST(ImageBufferInfo, ACopyKeepsItsOwnBandMap) {
  ImageBufferInfo original;
  original.set_row_alignment(4);
  original.set_organization(BSQ);
  original.set_bits_per_sample(12);
  original.set_sample_type(SAMPLE_USHORT);
  ImageBufferInfo copy(original);
  EXPECT_EQ(copy, original);
  const std::int32_t bgr[] = {2, 1, 0};
  original.set_band_map(bgr);
  // original gets a new map after the copy was made, which would show here if both shared one
  // array.
  EXPECT_EQ(map_of(copy), (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_NE(copy, original);
  ImageBufferInfo assigned;
  assigned = original;
  original.set_band_map(static_cast<const std::int32_t*>(nullptr));
  EXPECT_EQ(map_of(assigned), (std::vector<std::int32_t>{2, 1, 0}));
  EXPECT_EQ(assigned.row_alignment(), 4);
  EXPECT_EQ(assigned.organization(), BSQ);
  EXPECT_EQ(assigned.bits_per_sample(), 12);
  EXPECT_EQ(assigned.sample_type(), SAMPLE_USHORT);
}

}  // namespace
}  // namespace Orvex
