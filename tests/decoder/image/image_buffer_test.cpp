// The image buffer: sizes, strips, background fill and conversion, writes through the transformer.
#include "decoder/image/image_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoder/color/transformer_registry.h"
#include "decoder/foundation/exceptions.h"

namespace Orvex {
namespace {

// Three 8-bit samples per pixel with red at offset 2 and blue at offset 0. The colour space is set
// before the map because set_colorspace resets the map to the identity.
ImageBufferInfo bgr_layout(std::int32_t row_alignment = 4) {
  ImageBufferInfo info;
  info.set_colorspace(COLORSPACE_RGB);
  const std::int32_t reversed[] = {2, 1, 0};
  info.set_band_map(reversed);
  info.set_row_alignment(row_alignment);
  return info;
}

// Both corners are inclusive, hence the minus one: ten columns run from 0 to 9.
_rectangle support_of(std::int32_t width, std::int32_t height) {
  return _rectangle(0, 0, 0, width - 1, height - 1, 0);
}

std::string failure_of(const auto& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.message() ? e.message() : "<no text>";
  }
  return "<none>";
}

class ImageBufferTest : public testing::Test {
 protected:
  // Conversions look up their transformer among the registered factories, so these must be there
  // before a test writes or converts a background.
  void SetUp() override { register_standard_factories(); }
};

struct RowCase {
  std::int32_t colorspace;
  std::uint32_t sample_type;
  std::int32_t width;
  std::int32_t alignment;
  std::int32_t row_bytes;
};

TEST_F(ImageBufferTest, RowBytesRoundUpToTheAlignment) {
  // Width times samples times sample size, rounded up: 10 RGB pixels of one-byte samples take 30
  // bytes and become 32 at alignment 4, 3 USHORT pixels take 18 and become 20. Alignments of 1 or
  // less, including negative ones, leave the length as it is.
  const RowCase cases[] = {
      {COLORSPACE_RGB, SAMPLE_UCHAR, 10, 4, 32},      {COLORSPACE_RGB, SAMPLE_UCHAR, 10, 1, 30},
      {COLORSPACE_RGB, SAMPLE_UCHAR, 10, 0, 30},      {COLORSPACE_RGB, SAMPLE_UCHAR, 10, -3, 30},
      {COLORSPACE_GRAYSCALE, SAMPLE_UCHAR, 5, 4, 8},  {COLORSPACE_RGB, SAMPLE_USHORT, 3, 4, 20},
      {COLORSPACE_GRAYSCALE, SAMPLE_FLOAT, 3, 8, 16}, {COLORSPACE_RGB, SAMPLE_UCHAR, 1, 4, 4}};
  for (const RowCase& c : cases) {
    ImageBufferInfo info;
    info.set_colorspace(c.colorspace);
    info.set_sample_type(c.sample_type);
    info.set_row_alignment(c.alignment);
    ImageBuffer buffer(info, nullptr);
    buffer.support = support_of(c.width, 7);
    buffer.compute_row_bytes();
    buffer.compute_total_bytes();
    EXPECT_EQ(buffer.row_bytes(), c.row_bytes) << c.width << " at " << c.alignment;
    EXPECT_EQ(buffer.total_bytes(), 7 * c.row_bytes);
    EXPECT_EQ(buffer.data_size(), 7 * c.row_bytes);
  }
}

// Runs a whole decode without writing samples and collects its strips. begin_decode sets up the
// first strip, advance_strip moves on until has_strip turns false, and end_decode closes the
// decode; several tests use it just for that sequence.
std::vector<_rectangle> strips_of(ImageBuffer& buffer) {
  std::vector<_rectangle> strips;
  buffer.begin_decode();
  while (buffer.has_strip()) {
    strips.push_back(buffer.current_strip());
    buffer.advance_strip();
  }
  buffer.end_decode();
  return strips;
}

TEST_F(ImageBufferTest, StripsOfTheDefaultStepCoverTheSupport) {
  ImageBuffer buffer(bgr_layout(), nullptr);
  buffer.support = support_of(10, 300);
  // The default step is 128 rows, so 300 rows split into 128, 128 and a shorter last strip of 44.
  const std::vector<_rectangle> expected = {_rectangle(0, 0, 0, 9, 127, 0),
                                            _rectangle(0, 128, 0, 9, 255, 0),
                                            _rectangle(0, 256, 0, 9, 299, 0)};
  EXPECT_EQ(strips_of(buffer), expected);
}

TEST_F(ImageBufferTest, NextStripLooksAheadWithoutMoving) {
  ImageBuffer buffer(bgr_layout(), nullptr);
  buffer.support = support_of(10, 300);
  buffer.begin_decode();
  EXPECT_EQ(buffer.next_strip(), _rectangle(0, 128, 0, 9, 255, 0));
  EXPECT_EQ(buffer.current_strip(), _rectangle(0, 0, 0, 9, 127, 0));
  buffer.end_decode();
}

TEST_F(ImageBufferTest, AStepBelowOneMakesOneStrip) {
  // A step of 0 or less could not move forward, so it stands for the full height of the support.
  for (std::int32_t step : {0, -5}) {
    ImageBuffer buffer(bgr_layout(), nullptr);
    buffer.support = support_of(10, 300);
    buffer.strip_step.y = step;
    EXPECT_EQ(strips_of(buffer), std::vector<_rectangle>{_rectangle(0, 0, 0, 9, 299, 0)});
  }
}

TEST_F(ImageBufferTest, AnEmptySupportHasNoStrip) {
  ImageBuffer buffer(bgr_layout(), nullptr);
  // The support is left at its default. It is empty but valid, so the decode runs without a strip
  // and without an exception.
  EXPECT_TRUE(strips_of(buffer).empty());
}

TEST_F(ImageBufferTest, AnInvalidSupportIsRefused) {
  ImageBuffer buffer(bgr_layout(), nullptr);
  buffer.support.x1 = -5;  // width -5
  buffer.support.y0 = 0;
  buffer.support.y1 = 9;
  EXPECT_THROW(buffer.begin_decode(), GeometryException);
}

TEST_F(ImageBufferTest, WithoutBackgroundSamplesMemoryIsUntouched) {
  std::vector<std::uint8_t> memory(12 * 300, 0xAB);
  ImageBuffer buffer(bgr_layout(), memory.data());
  buffer.support = support_of(4, 300);
  strips_of(buffer);
  EXPECT_EQ(memory, std::vector<std::uint8_t>(12 * 300, 0xAB));
}

TEST_F(ImageBufferTest, EachStripIsFilledWithTheBackgroundWhenItBegins) {
  std::vector<std::uint8_t> memory(12 * 130, 0xAB);  // 3 pixels in rows of 12 bytes
  ImageBuffer buffer(bgr_layout(), memory.data());
  buffer.support = support_of(3, 130);
  const std::uint8_t rgb[] = {10, 20, 30};
  ImageBufferInfo rgb_layout;
  buffer.set_background(Pixel(rgb, rgb_layout, kUnsetDynamicRangeWindow, kUnsetDynamicRangeLevel));
  buffer.begin_decode();
  // Three pixels in blue, green, red order take 9 bytes; the last 3 of the 12 are padding, which
  // the fill leaves alone.
  const std::vector<std::uint8_t> filled_row = {30, 20, 10, 30,   20,   10,
                                                30, 20, 10, 0xAB, 0xAB, 0xAB};
  const auto row = [&](int y) {
    return std::vector<std::uint8_t>(memory.begin() + y * 12, memory.begin() + y * 12 + 12);
  };
  EXPECT_EQ(row(0), filled_row);
  EXPECT_EQ(row(127), filled_row);
  // Row 128 opens the second strip, which is filled only when advance_strip reaches it. Samples a
  // caller put there earlier would be overwritten by the fill.
  EXPECT_EQ(row(128), std::vector<std::uint8_t>(12, 0xAB));
  buffer.advance_strip();
  EXPECT_EQ(row(129), filled_row);
  buffer.end_decode();
}

TEST_F(ImageBufferTest, BackgroundOfAnotherLayoutIsConvertedFirst) {
  std::vector<std::uint8_t> memory(4 * 2, 0);
  ImageBuffer buffer(bgr_layout(), memory.data());
  buffer.support = support_of(1, 2);
  ImageBufferInfo float_rgb;
  float_rgb.set_sample_type(SAMPLE_FLOAT);
  // With the default range a float v becomes v * 256/255 + 0.5, cut to a byte: 127.5 gives 128,
  // 255 gives 256.5 and saturates at 255, and 0 gives 0. The map then puts blue first.
  const float rgb[] = {255.0f, 0.0f, 127.5f};
  buffer.set_background(Pixel(rgb, float_rgb, kUnsetDynamicRangeWindow, kUnsetDynamicRangeLevel));
  buffer.begin_decode();
  EXPECT_EQ(std::vector<std::uint8_t>(memory.begin(), memory.begin() + 3),
            (std::vector<std::uint8_t>{128, 0, 255}));
  EXPECT_EQ(buffer.background().info().sample_type(), SAMPLE_UCHAR);
  buffer.end_decode();
}

TEST_F(ImageBufferTest, BackgroundWithItsOwnWindowIsConverted) {
  std::vector<std::uint8_t> memory(4, 0);
  ImageBuffer buffer(bgr_layout(), memory.data());
  buffer.support = support_of(1, 1);
  const std::uint8_t rgb[] = {0, 50, 100};
  // Window 100 around level 50 covers 0 to 100. At 256/101 per step, 100 becomes 253 and 50
  // becomes 126, and the reversed map stores the third band first.
  buffer.set_background(Pixel(rgb, ImageBufferInfo(), 100.0f, 50.0f));
  buffer.begin_decode();
  // Integer sources map the 101 values 0 .. 100 onto 256 steps.
  EXPECT_EQ(std::vector<std::uint8_t>(memory.begin(), memory.begin() + 3),
            (std::vector<std::uint8_t>{253, 126, 0}));
  buffer.end_decode();
}

TEST_F(ImageBufferTest, BackgroundOfSampleTypesWithoutSamplesIsRefused) {
  for (std::uint32_t type : {2u, 11u}) {
    ImageBufferInfo info;
    info.set_sample_type(type);
    ImageBuffer buffer(info, nullptr);
    buffer.support = support_of(2, 2);
    buffer.set_background(Pixel(info));
    EXPECT_EQ(failure_of([&] { buffer.begin_decode(); }), "Invalid properties.") << type;
  }
}

TEST_F(ImageBufferTest, BackgroundWithoutTransformerNamesBothSpaces) {
  ImageBufferInfo yiqk;
  yiqk.set_colorspace(COLORSPACE_YIQK);
  ImageBuffer buffer(yiqk, nullptr);
  buffer.support = support_of(2, 2);
  const std::uint8_t rgb[] = {1, 2, 3};
  // Setting the background does not convert it. The missing RGB to YIQK pair shows up at
  // begin_decode, so that is where a caller must expect the exception.
  buffer.set_background(Pixel(rgb, ImageBufferInfo(), kUnsetDynamicRangeWindow, 0.0f));
  EXPECT_EQ(failure_of([&] { buffer.begin_decode(); }), "Cannot find transformer for RGB to YIQK");
}

TEST_F(ImageBufferTest, WatermarkStaysEmptyThroughADecode) {
  ImageBuffer buffer(bgr_layout(), nullptr);
  buffer.support = support_of(4, 4);
  strips_of(buffer);
  EXPECT_TRUE(buffer.watermark().is_empty());
  EXPECT_TRUE(buffer.watermark().pixels().empty());
  EXPECT_TRUE(buffer.watermark_rect().is_empty());
}

TEST_F(ImageBufferTest, DataSizeIsZeroDuringAndAfterADecode) {
  ImageBuffer buffer(bgr_layout(), nullptr);
  buffer.support = support_of(10, 3);
  buffer.begin_decode();
  EXPECT_EQ(buffer.total_bytes(), 96);
  // data_size drops to 0 once a decode has begun and stays 0 after it, while total_bytes keeps the
  // size: 30 bytes rounded to 32, times 3 rows. Size an allocation from data_size before
  // begin_decode.
  EXPECT_EQ(buffer.data_size(), 0);
  buffer.end_decode();
  EXPECT_EQ(buffer.fill_count(), 1);
  EXPECT_FALSE(buffer.decoding());
  EXPECT_EQ(buffer.data_size(), 0);
}

TEST_F(ImageBufferTest, ReleaseDataHandsOverOnlyItsOwnMemory) {
  std::vector<std::uint8_t> memory(96);
  ImageBuffer callers(bgr_layout(), memory.data());
  callers.support = support_of(10, 3);
  strips_of(callers);
  EXPECT_EQ(callers.release_data(), nullptr);
  EXPECT_EQ(callers.data(), memory.data());

  // With a null pointer the buffer allocates its own memory during the decode. Releasing it passes
  // ownership to the caller, who frees it with free_data; the buffer then holds null, so a second
  // release returns null too.
  ImageBuffer own(bgr_layout(), nullptr);
  own.support = support_of(10, 3);
  strips_of(own);
  EXPECT_TRUE(own.owns_data());
  void* released = own.release_data();
  ASSERT_NE(released, nullptr);
  EXPECT_FALSE(own.owns_data());
  EXPECT_EQ(own.data(), nullptr);
  EXPECT_EQ(own.release_data(), nullptr);
  ImageBuffer::free_data(released);
}

// Float YIQ planes of a grey ramp, as the decoder hands them for one strip.
struct Planes {
  std::vector<float> samples;
  ImageBufferInfo layout;
};

// Fills the first plane with (column + 2 * row) mod 256 and leaves the other two at 0, which makes
// the converted pixels grey. x0 and y0 shift the ramp so that neighbouring blocks join: x0 = 30,
// y0 = 128 with x = 5, y = 1 gives 35 + 258 = 293, stored as 37.
Planes grey_ramp(std::int32_t x0, std::int32_t y0, std::int32_t width, std::int32_t height) {
  Planes planes;
  const std::int32_t plane = width * height;
  planes.samples.assign(static_cast<std::size_t>(3) * plane, 0.0f);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x)
      planes.samples[y * width + x] = static_cast<float>((x0 + x + 2 * (y0 + y)) % 256);
  planes.layout.set_colorspace(COLORSPACE_YIQ);
  planes.layout.set_sample_type(SAMPLE_FLOAT);
  planes.layout.set_organization(BSQ);
  // Offsets count samples, not bytes: 0, 3840 and 7680 for a block of 30 by 128.
  const std::int32_t offsets[] = {0, plane, 2 * plane};
  planes.layout.set_band_map(offsets);
  return planes;
}

TEST_F(ImageBufferTest, WritesConvertDecodedPlanesIntoTheStrips) {
  constexpr std::int32_t kWidth = 70;
  constexpr std::int32_t kHeight = 150;
  constexpr std::int32_t kRowBytes = 212;  // 210 rounded up to 4
  std::vector<std::uint8_t> memory(kRowBytes * kHeight, 0xAB);
  ImageBuffer buffer(bgr_layout(), memory.data());
  buffer.support = support_of(kWidth, kHeight);
  buffer.begin_decode();
  while (buffer.has_strip()) {
    const _rectangle strip = buffer.current_strip();
    // The last strip has 22 rows, 150 - 128, so the block height is taken from the strip.
    const std::int32_t height = static_cast<std::int32_t>(strip.height());
    // Two blocks side by side: 30 columns, then the other 40 at offset 30.
    for (std::int32_t x0 : {0, 30}) {
      const std::int32_t width = x0 == 0 ? 30 : 40;
      const Planes planes = grey_ramp(x0, strip.y0, width, height);
      // The point is relative to the current strip: its y is 0 in the second strip as well, while
      // the ramp gets the strip's y0 to continue the picture. The row length is in bytes, four per
      // float.
      buffer.write(planes.samples.data(), _dimension<std::int32_t>(width, height), width * 4,
                   planes.layout, _point(x0, 0, 0));
    }
    buffer.advance_strip();
  }
  buffer.end_decode();
  for (std::int32_t y = 0; y < kHeight; ++y) {
    for (std::int32_t x = 0; x < kWidth; ++x) {
      const float v = static_cast<float>((x + 2 * y) % 256);
      // For example, 200 becomes 201.28 and is stored as 201; 255 would reach 256.5 and is held at
      // 255.
      const auto expected = static_cast<std::uint8_t>(std::min(255.0f, v * 256.0f / 255.0f + 0.5f));
      for (std::int32_t b = 0; b < 3; ++b)
        ASSERT_EQ(memory[y * kRowBytes + x * 3 + b], expected) << x << "," << y;
    }
    EXPECT_EQ(memory[y * kRowBytes + 210], 0xAB);
  }
}

// The decoder's planes are allocations of their own: one pointer per band
// gives the bytes of the same planes packed into one block.
TEST_F(ImageBufferTest, WritingSeparatePlanesMatchesWritingOneBlock) {
  constexpr std::int32_t kWidth = 37;
  constexpr std::int32_t kHeight = 150;
  constexpr std::int32_t kRowBytes = 112;  // 111 rounded up to 4
  std::vector<std::uint8_t> from_block(kRowBytes * kHeight, 0xAB);
  std::vector<std::uint8_t> from_planes(kRowBytes * kHeight, 0xAB);
  ImageBuffer block_buffer(bgr_layout(), from_block.data());
  ImageBuffer plane_buffer(bgr_layout(), from_planes.data());
  for (ImageBuffer* buffer : {&block_buffer, &plane_buffer}) {
    buffer->support = support_of(kWidth, kHeight);
    buffer->begin_decode();
  }
  while (block_buffer.has_strip()) {
    const std::int32_t height = static_cast<std::int32_t>(block_buffer.current_strip().height());
    const std::int32_t plane = kWidth * height;
    Planes planes = grey_ramp(0, 0, kWidth, height);
    std::vector<std::vector<float>> own(3, std::vector<float>(plane));
    for (std::int32_t i = 0; i < plane; ++i) {
      planes.samples[plane + i] = static_cast<float>(i % 41) - 20.0f;      // I
      planes.samples[2 * plane + i] = static_cast<float>(i % 23) - 11.0f;  // Q
      for (std::int32_t b = 0; b < 3; ++b) own[b][i] = planes.samples[b * plane + i];
    }
    const _dimension<std::int32_t> size(kWidth, height);
    block_buffer.write(planes.samples.data(), size, kWidth * 4, planes.layout, _point(0, 0, 0));
    // The layout still carries the packed offsets, but each pointer already starts at its own
    // band; adding the offsets as well would read past these allocations.
    const void* bands[] = {own[0].data(), own[1].data(), own[2].data()};
    plane_buffer.write_planes(bands, size, kWidth * 4, planes.layout, _point(0, 0, 0));
    // 37 columns starting at column 1 end one past the strip. The refused call comes after the
    // good one, so a partial write would show in the final comparison.
    EXPECT_THROW(plane_buffer.write_planes(bands, size, kWidth * 4, planes.layout, _point(1, 0, 0)),
                 InvalidArgumentException);
    for (ImageBuffer* buffer : {&block_buffer, &plane_buffer}) buffer->advance_strip();
  }
  EXPECT_FALSE(plane_buffer.has_strip());
  EXPECT_EQ(from_planes, from_block);
  // The colour bands differ, so a mixed-up band would show.
  EXPECT_NE(from_block[0], from_block[2]);
}

TEST_F(ImageBufferTest, WriteAppliesTheSourceWindowAndLevel) {
  std::vector<std::uint8_t> memory(4, 0);
  ImageBuffer buffer(bgr_layout(), memory.data());
  buffer.support = support_of(1, 1);
  // With window 100 and level 50, Y = 50 lies in the middle: 50 * 256/100 + 0.5 = 128.5, stored as
  // 128. With the default range it would be about 50.
  buffer.set_source_window(100.0f);
  buffer.set_source_level(50.0f);
  buffer.begin_decode();
  const Planes planes = grey_ramp(50, 0, 1, 1);  // Y = 50
  buffer.write(planes.samples.data(), _dimension<std::int32_t>(1, 1), 4, planes.layout,
               _point(0, 0, 0));
  buffer.end_decode();
  EXPECT_EQ(memory[0], 128);
}

TEST_F(ImageBufferTest, WriteFailures) {
  std::vector<std::uint8_t> memory(12 * 4, 0xAB);
  ImageBuffer buffer(bgr_layout(), memory.data());
  buffer.support = support_of(4, 4);
  buffer.begin_decode();
  const Planes planes = grey_ramp(0, 0, 2, 2);
  // Two columns from column 3 would end at 5 in a strip of 4; the next case starts one row above
  // it. Neither is clipped, and neither leaves a byte changed.
  EXPECT_THROW(buffer.write(planes.samples.data(), _dimension<std::int32_t>(2, 2), 8, planes.layout,
                            _point(3, 0, 0)),
               InvalidArgumentException);
  EXPECT_THROW(buffer.write(planes.samples.data(), _dimension<std::int32_t>(2, 2), 8, planes.layout,
                            _point(0, -1, 0)),
               InvalidArgumentException);
  EXPECT_EQ(memory, std::vector<std::uint8_t>(12 * 4, 0xAB));
  buffer.end_decode();

  ImageBuffer other(bgr_layout(), memory.data());
  other.support = support_of(4, 4);
  other.begin_decode();
  ImageBufferInfo elevation = planes.layout;
  elevation.set_colorspace(ColorSpace(COLORSPACE_ELEVATION, 3));
  elevation.set_sample_type(SAMPLE_FLOAT);
  EXPECT_EQ(failure_of([&] {
              other.write(planes.samples.data(), _dimension<std::int32_t>(2, 2), 8, elevation,
                          _point(0, 0, 0));
            }),
            "No transformer registered");
}

}  // namespace
// A buffer handed memory for one strip need not hold the picture: its total
// may pass what 32 bits count (70000 x 40000 in the default three samples,
// 8.4 GB).
TEST_F(ImageBufferTest, TotalsOfMoreThanTwoGigabytesAreCountedInSixtyFourBits) {
  ImageBufferInfo info;
  info.set_row_alignment(4);
  // Four bytes suffice because no background is set and nothing is written; a fill of the first
  // row alone would need 210000.
  std::uint8_t strip_memory[4] = {};
  ImageBuffer buffer(info, strip_memory);
  buffer.support = _rectangle(0, 0, 0, 69999, 39999, 0);
  buffer.strip_step.y = 1;
  EXPECT_NO_THROW(buffer.begin_decode());
  // The 64-bit first factor makes the whole product 64-bit. A row of 210000 bytes is a multiple of
  // 4 and needs no padding.
  EXPECT_EQ(buffer.total_bytes(), std::int64_t{70000} * 3 * 40000);
}

}  // namespace Orvex
