// The decoding path's chunked conversion against the plain per-pixel loop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "decoder/color/basic_raster_transformer.h"
#include "decoder/color/color_space_transformer.h"
#include "operator_list.h"
#include "transformer_test_support.h"

namespace Orvex {
namespace {

using testing_support::layout_of;

constexpr std::uint8_t kGuard = 0xA5;

struct Shape {
  std::int32_t width;
  std::int32_t height;
};

// Widths around the chunk size, so that full chunks, padded tails and
// single pixels all run.
const Shape kShapes[] = {{1, 1}, {5, 2}, {63, 3}, {64, 2}, {65, 3}, {130, 2}, {200, 4}};

DynamicRangeSettings settings_case(int i) {
  DynamicRangeSettings s;
  switch (i) {
    case 1:
      s.source_window = 100.0f;
      s.source_level = 50.0f;
      break;
    case 2:
      s.destination_window = 101.0f;
      s.destination_level = 100.0f;
      break;
    case 3:
      s.source_window = 0.0f;  // a threshold
      break;
    case 4:
      s.source_level = 300.0f;
      s.destination_window = 30.0f;
      break;
    default:
      break;
  }
  return s;
}

// Band-sequential float planes as the decoder hands them: plane b starts
// b * width * height floats after the first, rows width floats long. Values
// spread over and beyond the 8-bit range, with a few non-finite ones.
std::vector<float> planes_of(std::int32_t bands, const Shape& shape, std::mt19937& random) {
  std::uniform_real_distribution<float> value(-80.0f, 600.0f);
  std::vector<float> planes(static_cast<std::size_t>(bands) * shape.width * shape.height);
  for (float& v : planes) v = value(random);
  const float specials[] = {std::nanf(""),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            0.0f,
                            255.0f,
                            127.5f,
                            3e38f};
  for (std::size_t i = 0; i < planes.size(); i += 7) planes[i] = specials[i / 7 % 7];
  return planes;
}

ImageBufferInfo planar_layout(std::int32_t colorspace, std::int32_t plane_size) {
  ImageBufferInfo info = layout_of(colorspace, SAMPLE_FLOAT, BSQ);
  std::vector<std::int32_t> offsets;
  for (std::int32_t b = 0; b < info.nbands(); ++b) offsets.push_back(b * plane_size);
  info.set_band_map(offsets.data());
  return info;
}

// The band orders the decoder's callers use, plus layouts that the fast path
// must leave to the plain loop (another band order, a spare sample).
std::vector<ImageBufferInfo> destination_layouts(std::int32_t colorspace) {
  std::vector<ImageBufferInfo> layouts;
  ImageBufferInfo identity = layout_of(colorspace, SAMPLE_UCHAR);
  identity.set_row_alignment(4);
  layouts.push_back(identity);
  if (identity.nbands() >= 3) {
    std::vector<std::int32_t> reversed;
    for (std::int32_t b = identity.nbands() - 1; b >= 0; --b) reversed.push_back(b);
    ImageBufferInfo bgr = identity;
    bgr.set_band_map(reversed.data());
    layouts.push_back(bgr);
    // Neither in order nor reversed: the plain loop's case.
    std::vector<std::int32_t> rotated;
    for (std::int32_t b = 0; b < identity.nbands(); ++b)
      rotated.push_back((b + 1) % identity.nbands());
    ImageBufferInfo other = identity;
    other.set_band_map(rotated.data());
    layouts.push_back(other);
  }
  ImageBufferInfo spare = identity;
  spare.set_samples_per_pixel(identity.nbands() + 1);
  layouts.push_back(spare);
  return layouts;
}

template <class Transformer>
std::vector<std::uint8_t> run(const std::vector<float>& planes, const ImageBufferInfo& source,
                              const ImageBufferInfo& destination, const Shape& shape,
                              const DynamicRangeSettings& settings, std::int32_t row_bytes) {
  // One guard row below the picture shows any write past the rectangle.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(row_bytes) * (shape.height + 1), kGuard);
  Transformer transformer;
  transformer.set_source_window(settings.source_window);
  transformer.set_source_level(settings.source_level);
  transformer.set_destination_window(settings.destination_window);
  transformer.set_destination_level(settings.destination_level);
  const _dimension<std::int32_t> size(shape.width, shape.height);
  transformer.set_source(planes.data(), size, shape.width * 4, source);
  transformer.set_destination(out.data(), size, row_bytes, destination);
  transformer.transform();
  return out;
}

struct CompareWithPlainLoop {
  std::mt19937 random{20240607};
  int compared = 0;

  template <template <typename, typename> class Family>
  void operator()(std::int32_t source_code, std::int32_t destination_code) {
    using Operator = Family<std::uint8_t, float>;
    for (const Shape& shape : kShapes) {
      const ImageBufferInfo source = planar_layout(source_code, shape.width * shape.height);
      const std::vector<float> planes = planes_of(source.nbands(), shape, random);
      for (const ImageBufferInfo& destination : destination_layouts(destination_code)) {
        const std::int32_t pixel_bytes = destination.samples_per_pixel();
        const std::int32_t row_bytes = (shape.width * pixel_bytes + 3) / 4 * 4;
        for (int s = 0; s < 5; ++s) {
          const DynamicRangeSettings settings = settings_case(s);
          const auto fast = run<ColorSpaceTransformer<Operator>>(planes, source, destination, shape,
                                                                 settings, row_bytes);
          const auto plain = run<BasicRasterTransformer<Operator>>(planes, source, destination,
                                                                   shape, settings, row_bytes);
          ASSERT_EQ(fast, plain) << Operator::kName << " " << shape.width << "x" << shape.height
                                 << " spp " << pixel_bytes << " settings " << s;
          for (std::size_t i = static_cast<std::size_t>(row_bytes) * shape.height; i < fast.size();
               ++i)
            ASSERT_EQ(fast[i], kGuard) << Operator::kName;
          ++compared;
        }
      }
    }
  }
};

TEST(FastPath, AgreesWithThePlainLoopForEveryOperator) {
  CompareWithPlainLoop compare;
  testing_support::for_each_operator(compare);
  EXPECT_GT(compare.compared, 0);
}

TEST(FastPath, LeavesRowPaddingUntouched) {
  const Shape shape{5, 3};  // 15 bytes of pixels in rows of 16
  const ImageBufferInfo source = planar_layout(COLORSPACE_YIQ, 15);
  std::mt19937 random(7);
  const std::vector<float> planes = planes_of(3, shape, random);
  const auto out = run<ColorSpaceTransformer<YIQtoRGBPixelTransformer<std::uint8_t, float>>>(
      planes, source, layout_of(COLORSPACE_RGB, SAMPLE_UCHAR), shape, {}, 16);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(out[y * 16 + 15], kGuard) << "row " << y;
}

}  // namespace
}  // namespace Orvex
