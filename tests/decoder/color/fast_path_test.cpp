// The decoding path's chunked conversion against the plain per-pixel loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "decoder/color/basic_raster_transformer.h"
#include "decoder/color/color_space_transformer.h"
#include "decoder/foundation/null_pointer_exception.h"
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

// Widths around the step sizes of the kernels (8 and 32 pixels, the generic
// kernel's chunks of 64), so that full steps, padded tails and single pixels
// all run.
const Shape kShapes[] = {{1, 1},  {2, 3},  {5, 2},  {7, 2},   {8, 1},  {9, 2},
                         {10, 2}, {11, 3}, {17, 2}, {31, 2},  {32, 2}, {33, 3},
                         {63, 3}, {64, 2}, {65, 3}, {130, 2}, {200, 4}};

// Source samples of 8 bits (full scale 255) and of 12 (4095, which the YIQK
// formulas use as their maximum).
const std::int32_t kSourceBits[] = {8, 12};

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

ImageBufferInfo planar_layout(std::int32_t colorspace, std::int32_t plane_size,
                              std::int32_t bits = 8) {
  ImageBufferInfo info = layout_of(colorspace, SAMPLE_FLOAT, BSQ, {}, bits);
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

std::vector<std::uint8_t> run(ImageTransformer&& transformer, const std::vector<float>& planes,
                              const ImageBufferInfo& source, const ImageBufferInfo& destination,
                              const Shape& shape, const DynamicRangeSettings& settings,
                              std::int32_t row_bytes) {
  // One guard row below the picture shows any write past the rectangle.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(row_bytes) * (shape.height + 1), kGuard);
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

// The same conversion with every band copied into an allocation of its own
// and bound through set_source_planes, as the decoder hands its planes over.
std::vector<std::uint8_t> run_separate(ImageTransformer&& transformer,
                                       const std::vector<float>& planes,
                                       const ImageBufferInfo& source,
                                       const ImageBufferInfo& destination, const Shape& shape,
                                       const DynamicRangeSettings& settings,
                                       std::int32_t row_bytes) {
  // Rows two floats longer than the picture, so that the row length is the
  // planes' own and not the width.
  const std::int32_t stride = shape.width + 2;
  std::vector<std::vector<float>> own(static_cast<std::size_t>(source.nbands()));
  std::vector<const void*> bases;
  for (std::int32_t b = 0; b < source.nbands(); ++b) {
    std::vector<float>& plane = own[static_cast<std::size_t>(b)];
    plane.assign(static_cast<std::size_t>(stride) * shape.height, -1.0f);
    const float* from = planes.data() + source.band_map()[b];
    for (std::int32_t y = 0; y < shape.height; ++y)
      std::copy(from + y * shape.width, from + (y + 1) * shape.width, plane.data() + y * stride);
    bases.push_back(plane.data());
  }
  std::vector<std::uint8_t> out(static_cast<std::size_t>(row_bytes) * (shape.height + 1), kGuard);
  transformer.set_source_window(settings.source_window);
  transformer.set_source_level(settings.source_level);
  transformer.set_destination_window(settings.destination_window);
  transformer.set_destination_level(settings.destination_level);
  const _dimension<std::int32_t> size(shape.width, shape.height);
  transformer.set_source_planes(bases.data(), size, stride * 4, source);
  transformer.set_destination(out.data(), size, row_bytes, destination);
  transformer.transform();
  return out;
}

// Compares the fast path, with each kernel set this processor runs, against
// the plain loop; the bytes of the rows' padding and of a guard row below the
// picture take part in the comparison.
struct CompareWithPlainLoop {
  std::mt19937 random{20240607};
  int compared = 0;

  template <template <typename, typename> class Family>
  void operator()(std::int32_t source_code, std::int32_t destination_code) {
    using Operator = Family<std::uint8_t, float>;
    for (const std::int32_t bits : kSourceBits) {
      for (const Shape& shape : kShapes) {
        const ImageBufferInfo source = planar_layout(source_code, shape.width * shape.height, bits);
        const std::vector<float> planes = planes_of(source.nbands(), shape, random);
        for (const ImageBufferInfo& destination : destination_layouts(destination_code)) {
          const std::int32_t pixel_bytes = destination.samples_per_pixel();
          const std::int32_t row_bytes = (shape.width * pixel_bytes + 3) / 4 * 4;
          for (int s = 0; s < 5; ++s) {
            const DynamicRangeSettings settings = settings_case(s);
            const auto plain = run(BasicRasterTransformer<Operator>(), planes, source, destination,
                                   shape, settings, row_bytes);
            ASSERT_EQ(run_separate(BasicRasterTransformer<Operator>(), planes, source, destination,
                                   shape, settings, row_bytes),
                      plain)
                << Operator::kName << " separate planes";
            for (const FloatRowKernels* kernels : runnable_float_row_kernels()) {
              const auto fast = run(ColorSpaceTransformer<Operator>(*kernels), planes, source,
                                    destination, shape, settings, row_bytes);
              ASSERT_EQ(fast, plain) << Operator::kName << " kernels " << kernels->name << " "
                                     << shape.width << "x" << shape.height << " bits " << bits
                                     << " spp " << pixel_bytes << " settings " << s;
              ASSERT_EQ(run_separate(ColorSpaceTransformer<Operator>(*kernels), planes, source,
                                     destination, shape, settings, row_bytes),
                        plain)
                  << Operator::kName << " kernels " << kernels->name << " separate planes";
              ++compared;
            }
            for (std::size_t i = static_cast<std::size_t>(row_bytes) * shape.height;
                 i < plain.size(); ++i)
              ASSERT_EQ(plain[i], kGuard) << Operator::kName;
          }
        }
      }
    }
  }
};

TEST(FastPath, AgreesWithThePlainLoopForEveryOperatorAndKernelSet) {
  CompareWithPlainLoop compare;
  testing_support::for_each_operator(compare);
  EXPECT_GT(compare.compared, 0);
}

TEST(FastPath, KernelSetsStartWithTheGenericOne) {
  const std::vector<const FloatRowKernels*> kernels = runnable_float_row_kernels();
  ASSERT_FALSE(kernels.empty());
  EXPECT_EQ(std::string(kernels.front()->name), "generic");
  EXPECT_EQ(&float_row_kernels(), kernels.back());
}

TEST(FastPath, LeavesRowPaddingUntouched) {
  const Shape shape{5, 3};  // 15 bytes of pixels in rows of 16
  const ImageBufferInfo source = planar_layout(COLORSPACE_YIQ, 15);
  std::mt19937 random(7);
  const std::vector<float> planes = planes_of(3, shape, random);
  for (const FloatRowKernels* kernels : runnable_float_row_kernels()) {
    const auto out =
        run(ColorSpaceTransformer<YIQtoRGBPixelTransformer<std::uint8_t, float>>(*kernels), planes,
            source, layout_of(COLORSPACE_RGB, SAMPLE_UCHAR), shape, {}, 16);
    for (int y = 0; y < 3; ++y)
      EXPECT_EQ(out[y * 16 + 15], kGuard) << kernels->name << " row " << y;
  }
}

TEST(FastPath, SeparatePlanesMustAllBeThere) {
  std::vector<float> y(4, 1.0f);
  std::vector<float> i(4, 0.0f);
  const ImageBufferInfo source = layout_of(COLORSPACE_YIQ, SAMPLE_FLOAT, BSQ);
  std::vector<std::uint8_t> out(12, kGuard);
  ColorSpaceTransformer<YIQtoRGBPixelTransformer<std::uint8_t, float>> transformer;
  transformer.set_destination(out.data(), _dimension<std::int32_t>(4, 1), 12,
                              layout_of(COLORSPACE_RGB, SAMPLE_UCHAR));
  const void* bands[] = {y.data(), i.data(), i.data()};
  transformer.set_source_planes(bands, _dimension<std::int32_t>(4, 1), 16, source);
  const void* missing_band[] = {y.data(), i.data(), nullptr};
  EXPECT_THROW(
      transformer.set_source_planes(missing_band, _dimension<std::int32_t>(4, 1), 16, source),
      NullPointerException);
  EXPECT_THROW(transformer.set_source_planes(nullptr, _dimension<std::int32_t>(4, 1), 16, source),
               NullPointerException);
  // A refused binding leaves no source behind.
  EXPECT_THROW(transformer.transform(), NullPointerException);
  EXPECT_EQ(out, std::vector<std::uint8_t>(12, kGuard));
}

}  // namespace
}  // namespace Orvex
