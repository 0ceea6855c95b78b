// Rasters: row positions, pixel steps and band offsets over memory they do not own.
#include "decoder/image/raster.h"

#include <gtest/gtest.h>

#include <vector>

#include "decoder/foundation/invalid_argument_exception.h"

namespace Orvex {
namespace {

TEST(Raster, InterleavedRowsAndPixels) {
  std::vector<std::uint8_t> memory(2 * 8);
  ImageBufferInfo bgr;
  const std::int32_t reversed[] = {2, 1, 0};
  bgr.set_band_map(reversed);
  const Raster<std::uint8_t> raster(memory.data(), _dimension<std::int32_t>(2, 2), 8, bgr);
  EXPECT_EQ(raster.pixel_step(), 3);
  EXPECT_EQ(raster.row(1), memory.data() + 8);
  // 8 bytes for the row plus one step of 3 gives 11; the two bytes left in each row are padding.
  // The band offset is not included and must be added.
  EXPECT_EQ(raster.pixel(1, 1), memory.data() + 11);
  EXPECT_EQ(raster.band_offset(0), 2);
  EXPECT_EQ(raster.first_row().row, 0);
  EXPECT_EQ(raster.end_row().row, 2);
  EXPECT_EQ(raster.last_row().row, 1);
  // Rows -1 and 2 are stops for walking upwards and downwards, not rows to read.
  EXPECT_EQ(raster.before_first_row().row, -1);
  EXPECT_EQ(raster.first_row().length, 2);
}

TEST(Raster, EveryOtherOrganisationStepsOneSample) {
  std::vector<float> planes(3 * 4);
  ImageBufferInfo info;
  info.set_sample_type(SAMPLE_FLOAT);
  info.set_organization(BSQ);
  const std::int32_t offsets[] = {0, 4, 8};
  info.set_band_map(offsets);
  const Raster<const float> raster(planes.data(), _dimension<std::int32_t>(4, 1), 16, info);
  EXPECT_EQ(raster.pixel_step(), 1);
  // Column 3 plus the third band's offset 8 gives 11, the last of the 12 samples.
  EXPECT_EQ(raster.pixel(3, 0) + raster.band_offset(2), planes.data() + 11);
  info.set_organization(1);
  EXPECT_EQ(
      Raster<const float>(planes.data(), _dimension<std::int32_t>(4, 1), 16, info).pixel_step(), 1);
}

TEST(Raster, MemoryMustFitTheSamples) {
  std::vector<float> planes(8);
  ImageBufferInfo info;
  info.set_sample_type(SAMPLE_FLOAT);
  const _dimension<std::int32_t> size(1, 2);
  // A row needs 12 bytes here, so 14 is long enough but not a multiple of the 4-byte float. The
  // next case has a good row length and a one-byte type for four-byte samples.
  EXPECT_THROW(Raster<float>(planes.data(), size, 14, info), InvalidArgumentException);
  EXPECT_THROW(Raster<std::uint8_t>(reinterpret_cast<std::uint8_t*>(planes.data()), size, 12, info),
               InvalidArgumentException);
}

}  // namespace
}  // namespace Orvex
