// The dead-zone reconstruction, the dither pattern and its subtraction.
#include "decoder/wavelet/dequantisation.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "decoder/foundation/exception.h"
#include "decoder/foundation/status.h"
#include "decoder/wavelet/dither_pattern.h"

namespace Orvex {
namespace {

// Checks the arithmetic that turns quantisation indices into float coefficients: first the pattern
// and the reconstruction table by themselves, then both together over windows of a subband.
// Several tests reach the same samples by different routes, such as the fast and plain
// dequantisers, the kernel sets, or the table followed by subtract_dither, and ask for equal bits
// instead of near values. A sample's pattern element follows from its subband position plus the
// offsets, modulo 128, so several windows start close to that edge. The last tests cover the form
// that returns an array and the dither applied in place to a plane.
TEST(DitherPattern, HoldsTheQuotedValuesWithinAQuarter) {
  const float first_row[] = {-0.164586f, 0.124951f,  -0.201814f, 0.185233f, 0.038652f,  0.1429f,
                             0.096097f,  -0.065617f, 0.186952f,  0.122548f, -0.026977f, -0.073136f};
  for (int c = 0; c < 12; ++c) EXPECT_EQ(DitherPattern::at(0, c), first_row[c]) << c;
  float low = 1.0f, high = -1.0f;
  double sum = 0.0;
  for (int r = 0; r < DitherPattern::kSide; ++r)
    for (int c = 0; c < DitherPattern::kSide; ++c) {
      const float v = DitherPattern::at(r, c);
      // The sum is kept in double so that float rounding over the whole pattern does not blur the
      // mean tested below.
      low = std::min(low, v), high = std::max(high, v), sum += v;
    }
  EXPECT_GT(low, -0.25f);
  EXPECT_LT(high, 0.25f);
  // Spread over the whole range, centred on zero.
  EXPECT_LT(low, -0.24f);
  EXPECT_GT(high, 0.24f);
  EXPECT_LT(std::abs(sum / DitherPattern::kSize), 0.01);
  // A pattern that ignored the row would pass the checks above but fail this one.
  EXPECT_NE(DitherPattern::at(1, 0), DitherPattern::at(0, 0));
}

TEST(ReconstructionTable, PutsEachIndexAtItsBinCentre) {
  const ReconstructionTable t(10.0f);
  // Index 1 at step 10: 5 + (1 - 0.44) * 10 = 10.6. Negative indices mirror this.
  EXPECT_FLOAT_EQ(t(1), 10.6f);
  EXPECT_FLOAT_EQ(t(-1), -10.6f);
  EXPECT_FLOAT_EQ(t(45), 450.6f);
  EXPECT_FLOAT_EQ(t(46), 460.6f);  // beyond the table
  EXPECT_FLOAT_EQ(t(-46), -460.6f);
  EXPECT_FLOAT_EQ(t(32768), 327680.6f);
  EXPECT_EQ(t(0), 0.0f);
  // Table and formula agree where they meet.
  for (int q = -50; q <= 50; ++q) {
    // The constant is the float 0.44f widened to double, which is not the double 0.44. The formula
    // runs in double and is narrowed once at the end, since EXPECT_EQ leaves no room for a
    // different rounding.
    const float expected = q == 0  ? 0.0f
                           : q > 0 ? static_cast<float>(5.0 + (q - double{0.44f}) * 10.0)
                                   : static_cast<float>((q + double{0.44f}) * 10.0 - 5.0);
    EXPECT_EQ(t(q), expected) << q;
  }
}

// Dequantises a window into a tightly packed array, with the stride equal to w. The array starts
// at -1, so a sample left unwritten cannot pass for a zero.
std::vector<float> dequantised(const std::vector<std::int32_t>& q, int w, int h, float step,
                               std::optional<DitherOffsets> dither, int x0, int y0) {
  std::vector<float> out(q.size(), -1.0f);
  dequantise_into(q, w, h, step, dither, x0, y0, out.data(), w);
  return out;
}

TEST(Dequantisation, StepZeroGivesZerosWithoutDither) {
  const std::vector<std::int32_t> q = {5, -3, 0, 7};
  // The pattern is scaled by the step, so the offsets given here must have no effect. The
  // comparison takes 0 and -0 as equal.
  EXPECT_EQ(dequantised(q, 2, 2, 0.0f, DitherOffsets{3, 4}, 0, 0), std::vector<float>(4, 0.0f));
}

TEST(Dequantisation, DitherIsSubtractedAtTheSubbandPosition) {
  const std::vector<std::int32_t> q = {1, 0, -2, 0, 3, 0};
  const float step = 4.0f;
  // The rows wrap as well: 5 + 250 = 255 falls on pattern row 127, and the next row on 0.
  const DitherOffsets offsets{1, 250};
  const std::vector<float> out = dequantised(q, 3, 2, step, offsets, 126, 5);
  const ReconstructionTable t(step);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      // Column 126 + 1 = 127, then 0 and 1: the pattern wraps.
      const float p = DitherPattern::at((5 + 250 + r) % 128, (127 + c) % 128);
      // Zero indices are not exempt from the dither: t(0) is 0, so their samples come out as -step
      // * p.
      EXPECT_EQ(out[r * 3 + c], t(q[r * 3 + c]) + -step * p) << r << " " << c;
    }
}

// Each piece is given its own origin in the subband, and that alone must keep its pattern in line
// with the whole window.
TEST(Dequantisation, TheSameDitherWhateverTheSplitIntoWindows) {
  std::vector<std::int32_t> q(8 * 6);
  for (std::size_t i = 0; i < q.size(); ++i) q[i] = static_cast<int>(i % 7) - 3;
  const DitherOffsets offsets{200, 17};
  const std::vector<float> whole = dequantised(q, 8, 6, 3.0f, offsets, 120, 60);
  // Top two rows, then the rest split into a left and a right part.
  const std::vector<std::int32_t> top(q.begin(), q.begin() + 16);
  const std::vector<float> t = dequantised(top, 8, 2, 3.0f, offsets, 120, 60);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(t[i], whole[i]);
  std::vector<std::int32_t> left, right;
  for (int r = 2; r < 6; ++r)
    for (int c = 0; c < 8; ++c) (c < 3 ? left : right).push_back(q[r * 8 + c]);
  const std::vector<float> l = dequantised(left, 3, 4, 3.0f, offsets, 120, 62);
  // The right part starts three columns in and two rows down, hence 120 + 3 = 123 and 60 + 2 = 62.
  const std::vector<float> rr = dequantised(right, 5, 4, 3.0f, offsets, 123, 62);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 8; ++c)
      EXPECT_EQ(c < 3 ? l[r * 3 + c] : rr[r * 5 + c - 3], whole[(r + 2) * 8 + c]);
}

// The fast dequantiser against the table loop, bit for bit, over windows of every tail width,
// a row stride wider than the window, pattern rows that wrap inside a row, and indices in the
// table, just beyond it and at the ends of the 32-bit range; and so do the coefficients of the
// reconstruction table with subtract_dither after them, as the leaf decoder makes them.
TEST(Dequantisation, FastFormEqualsTheTableLoopBitForBit) {
  // The fixed seed makes a failing sample come back on every run.
  std::mt19937 random(7);
  // 45 and 46 lie on either side of the table's end. INT32_MIN has no positive counterpart in 32
  // bits, so an implementation that takes the magnitude of an index meets its hardest case there.
  const std::int32_t edges[] = {0,      1,       -1,         45,        -45,       46,
                                -46,    255,     -255,       32767,     -32768,    65535,
                                -65535, 1 << 24, -(1 << 24), INT32_MAX, INT32_MIN, INT32_MIN + 1};
  // Besides ordinary steps there are a subnormal one (1.0e-40), a negative one, infinity and NaN.
  const float steps[] = {
      10.0f,        0.37f, 1.0e-6f, 3.0e4f, 1.0e-40f, -2.5f, std::numeric_limits<float>::infinity(),
      std::nanf("")};
  const std::optional<DitherOffsets> dithers[] = {std::nullopt, DitherOffsets{0, 0},
                                                  DitherOffsets{255, 3}};
  for (const float step : steps)
    for (const auto& dither : dithers)
      for (const std::int32_t width : {1, 7, 8, 9, 17, 64, 131}) {
        const std::int32_t height = 3, stride = width + 5;
        std::vector<std::int32_t> q(static_cast<std::size_t>(width) * height);
        // About a third of the samples are edge values. The others run from -50 to 50 and so cross
        // the table's end too.
        for (std::size_t i = 0; i < q.size(); ++i)
          q[i] = random() % 3 == 0 ? edges[random() % std::size(edges)]
                                   : static_cast<std::int32_t>(random() % 101) - 50;
        // Each row is followed by five spare floats set to -7. The comparison runs over the whole
        // buffer, so a write past the end of a row by one form alone is caught.
        std::vector<float> fast(static_cast<std::size_t>(stride) * height, -7.0f);
        std::vector<float> plain = fast;
        // At width 8 and offsets {255, 3} a row starts in pattern column (128 + 255) % 128 = 127
        // and goes on at 0. At offsets {0, 0} the three rows are 126, 127 and 0.
        const std::int32_t x0 = 120 + width, y0 = 126;  // wraps within the rows and between them
        dequantise_into(q, width, height, step, dither, x0, y0, fast.data(), stride);
        dequantise_into_plain(q, width, height, step, dither, x0, y0, plain.data(), stride);
        // The decoder's own form: coefficients placed by the table, the dither added after.
        std::vector<float> placed = fast;
        // The copy brings along the spare floats as the fast form left them. Every sample inside
        // the window is overwritten from the table.
        const ReconstructionTable table(step);
        for (std::int32_t r = 0; r < height; ++r)
          for (std::int32_t c = 0; c < width; ++c)
            placed[static_cast<std::size_t>(r * stride + c)] =
                table(q[static_cast<std::size_t>(r * width + c)]);
        if (dither) subtract_dither(placed.data(), stride, width, height, step, *dither, x0, y0);
        for (std::size_t i = 0; i < fast.size(); ++i) {
          // Comparing bits tells 0 from -0 and lets identical NaNs match, neither of which ==
          // would do.
          ASSERT_EQ(std::bit_cast<std::uint32_t>(fast[i]), std::bit_cast<std::uint32_t>(plain[i]))
              << "step " << step << " width " << width << " dither " << dither.has_value()
              << " sample " << i << " index "
              << q[i / stride * width + std::min<std::size_t>(i % stride, width - 1)];
          // With an infinite or NaN step, only the fast and plain forms are held to each other.
          if (std::isfinite(step)) {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(placed[i]),
                      std::bit_cast<std::uint32_t>(plain[i]))
                << "step " << step << " width " << width << " sample " << i;
          }
        }
      }
}

// Every kernel set that this processor runs against the plain set, bit for bit: dequantisation
// with and without the dither, then the dither added to the coefficients in place, over tail
// widths and pattern rows that wrap inside a row.
TEST(Dequantisation, EveryKernelSetEqualsThePlainOne) {
  const std::vector<const DequantisationKernels*> kernels = runnable_dequantisation_kernels();
  // The first set is the reference for all the others, so the test stops here if it is not the
  // plain one.
  ASSERT_STREQ(kernels.front()->name, "plain");
  const DequantisationKernels& plain = *kernels.front();
  std::mt19937 random(11);
  const std::optional<DitherOffsets> dithers[] = {std::nullopt, DitherOffsets{255, 3}};
  for (const DequantisationKernels* k : kernels)
    for (const float step : {10.0f, 0.37f, -2.5f})
      for (const auto& dither : dithers)
        for (const std::int32_t width : {1, 7, 8, 9, 131, 300}) {
          // At width 300 a row passes through the 128 pattern columns more than twice.
          const std::int32_t height = 3, stride = width + 5;
          std::vector<std::int32_t> q(static_cast<std::size_t>(width) * height);
          for (std::int32_t& v : q) v = static_cast<std::int32_t>(random() % 201) - 100;
          std::vector<float> got(static_cast<std::size_t>(stride) * height, -7.0f);
          std::vector<float> expected = got;
          const std::int32_t x0 = 120 + width, y0 = 126;
          k->dequantise(q.data(), width, height, step, dither, x0, y0, got.data(), stride);
          plain.dequantise(q.data(), width, height, step, dither, x0, y0, expected.data(), stride);
          // The pattern is added to output that already had the dither applied. The sum has no
          // meaning as a coefficient; what counts is that both sets reach the same bits.
          if (dither) {
            k->add_pattern(got.data(), stride, width, height, step, *dither, x0, y0);
            plain.add_pattern(expected.data(), stride, width, height, step, *dither, x0, y0);
          }
          for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(got[i]),
                      std::bit_cast<std::uint32_t>(expected[i]))
                << k->name << " step " << step << " width " << width << " dither "
                << dither.has_value() << " sample " << i;
        }
}

TEST(Dequantisation, WindowComesBackAsAOneBandFloatArray) {
  int* planes[1] = {new int[6]{1, 2, 3, -1, -2, 46}};
  const Array2D<int> indices(planes, 3, 2, 1);
  const Array2DFloat window = dequantise_window(indices, 10.0f, std::nullopt, 0, 0);
  ASSERT_EQ(window.nbands(), 1);
  EXPECT_EQ(window.width(), 3);
  EXPECT_FLOAT_EQ(window.band(0)[0], 10.6f);
  // Index 46 lies past the table, and the formula gives 5 + (46 - 0.44) * 10 = 460.6.
  EXPECT_FLOAT_EQ(window.band(0)[5], 460.6f);
  EXPECT_FLOAT_EQ(window.band(0)[3], -10.6f);
}

TEST(Dither, AddsSignTimesStepTimesPatternToOneBandPlanes) {
  Array2DFloat plane(4, 3, 1);
  plane.allocate_planes();
  plane.fill(1.0f);
  dth(plane, 2.0f, std::nullopt, -1, 0, 0);
  dth(plane, 2.0f, DitherOffsets{0, 0}, 0, 0, 0);
  EXPECT_EQ(plane.band(0)[5], 1.0f);  // no offsets or no sign: untouched
  // Column 127 + 1 = 128 wraps to 0, so the plane's first sample takes pattern element (0, 0).
  // Sample 4 + 1 is row 1, column 1 of the plane, which is four wide, and takes (1, 1).
  dth(plane, 2.0f, DitherOffsets{1, 0}, -1, 127, 0);
  EXPECT_EQ(plane.band(0)[0], 1.0f + -2.0f * DitherPattern::at(0, 0));
  EXPECT_EQ(plane.band(0)[4 + 1], 1.0f + -2.0f * DitherPattern::at(1, 1));
  // The opposite sign takes the dither out again, but two float additions may leave a rounding
  // error, hence the tolerance.
  dth(plane, 2.0f, DitherOffsets{1, 0}, 1, 127, 0);
  EXPECT_NEAR(plane.band(0)[5], 1.0f, 1e-6);

  Array2DFloat two(2, 2, 2);
  two.allocate_planes();
  // A plane with two bands must be refused. FAIL records the failure and returns, so the handler
  // below does not swallow it.
  try {
    dth(two, 1.0f, DitherOffsets{0, 0}, -1, 0, 0);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.message()), status_message(0x01000013));
  }
}

}  // namespace
}  // namespace Orvex
