// Window exactness of the 1-D lifting synthesis against the whole-signal formulas.
#include "decoder/wavelet/lifting_synthesis.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "decoder/foundation/exception.h"
#include "decoder/wavelet/support_range.h"
#include "tests/decoder/wavelet/reference_synthesis.h"

namespace Orvex {
namespace {

using test::whole_signal_synthesis;

std::vector<float> random_samples(int count, std::mt19937& rng) {
  std::uniform_real_distribution<float> value(-100.0f, 100.0f);
  std::vector<float> v(count);
  for (float& s : v) s = value(rng);
  return v;
}

// Only the samples of a child's support, in a buffer of exactly that size (stride apart), so
// that any read outside the support is caught.
struct SupportCopy {
  std::vector<float> data;
  LiftingInput input;
  SupportCopy(const std::vector<float>& full, SupportRange support, int stride) {
    data.assign(static_cast<std::size_t>(std::max(support.size(), 0) * stride), 1e30f);
    for (int i = support.lo; i <= support.hi; ++i)
      data[static_cast<std::size_t>((i - support.lo) * stride)] = full[i];
    input = LiftingInput{data.data(), support.lo, support.hi, stride};
  }
};

TEST(LiftingSynthesis, EveryWindowOfEverySignalUpTo64EqualsTheWholeSignal) {
  std::mt19937 rng(7);
  std::vector<float> scratch;
  for (int n = 1; n <= 64; ++n) {
    const int nl = (n + 1) / 2, nh = n / 2;
    const std::vector<float> low = random_samples(nl, rng), high = random_samples(nh, rng);
    const std::vector<float> whole = whole_signal_synthesis(low, high);
    for (int first = 0; first < n; ++first) {
      for (int last = first; last < n; ++last) {
        const int stride = 1 + (first + last) % 3;
        const SupportCopy lo(low, child_support({first, last}, 0, nl), stride);
        const SupportCopy hi(high, child_support({first, last}, 1, nh), stride);
        std::vector<float> out(last - first + 1);
        synthesize_1d(out.data(), first, last, lo.input, hi.input, nl, nh, scratch);
        for (int p = first; p <= last; ++p)
          ASSERT_EQ(out[p - first], whole[p]) << "n " << n << " window " << first << ".." << last;
      }
    }
  }
}

// Long lines are lifted block by block: windows that start, end and cross inside and at the
// edges of the blocks must still equal the whole signal, and so must long rows.
TEST(LiftingSynthesis, WindowsOfLongSignalsEqualTheWholeSignal) {
  std::mt19937 rng(8);
  std::vector<float> scratch;
  for (int n : {1200, 1201, 5000, 5001}) {
    const int nl = (n + 1) / 2, nh = n / 2;
    const std::vector<float> low = random_samples(nl, rng), high = random_samples(nh, rng);
    const std::vector<float> whole = whole_signal_synthesis(low, high);
    const int windows[][2] = {{0, n - 1},   {1, n - 2},   {509, 515},   {3, 1030},
                              {511, n - 1}, {2043, 2053}, {2045, 4100}, {4090, n - 1}};
    for (const auto& [first, last] : windows) {
      if (first >= n || last >= n) continue;  // the windows of the longer signals
      const SupportCopy lo(low, child_support({first, last}, 0, nl), 1);
      const SupportCopy hi(high, child_support({first, last}, 1, nh), 1);
      std::vector<float> out(last - first + 1);
      synthesize_1d(out.data(), first, last, lo.input, hi.input, nl, nh, scratch);
      for (int p = first; p <= last; ++p)
        ASSERT_EQ(out[p - first], whole[p]) << "n " << n << " window " << first << ".." << last;
    }
  }
}

// The formulas written out by hand: x87 builds keep such locals in wider registers between
// statements, so these compare within a few units in the last place; the window tests compare
// exactly against a reference that rounds every step as the kernels do.
TEST(LiftingSynthesis, FiveSamplesFollowTheFormulasWithTheirMirrors) {
  const std::vector<float> low{1.0f, -2.0f, 3.5f}, high{0.25f, 4.0f};
  // x = l0 h0 l1 h1 l2 with x[-1] = x[1] and x[5] = x[3].
  float x[5] = {low[0], high[0], low[1], high[1], low[2]};
  x[0] = x[0] - kLiftDelta * (x[1] + x[1]);
  x[2] = x[2] - kLiftDelta * (x[1] + x[3]);
  x[4] = x[4] - kLiftDelta * (x[3] + x[3]);
  x[1] = x[1] - kLiftGamma * (x[0] + x[2]);
  x[3] = x[3] - kLiftGamma * (x[2] + x[4]);
  x[0] = x[0] + kLiftBeta * (x[1] + x[1]);
  x[2] = x[2] + kLiftBeta * (x[1] + x[3]);
  x[4] = x[4] + kLiftBeta * (x[3] + x[3]);
  x[1] = x[1] + kLiftAlpha * (x[0] + x[2]);
  x[3] = x[3] + kLiftAlpha * (x[2] + x[4]);
  float out[5];
  synthesize_1d(out, 0, 4, low.data(), high.data(), 1, 3, 2);
  for (int p = 0; p < 5; ++p) EXPECT_FLOAT_EQ(out[p], x[p]) << p;
}

TEST(LiftingSynthesis, OneSampleSignalIsItsLowPassSample) {
  const float low = 42.5f;
  float out = 0.0f;
  synthesize_1d(&out, 0, 0, &low, nullptr, 1, 1, 0);
  EXPECT_EQ(out, 42.5f);
}

TEST(LiftingSynthesis, TwoSamplesFoldTheirExtensionBothWays) {
  // n = 2: x[-1] = x[1] and x[2] = x[0].
  const float low = 3.0f, high = -1.0f;
  float x0 = low - kLiftDelta * (high + high);
  float x1 = high - kLiftGamma * (x0 + x0);
  x0 = x0 + kLiftBeta * (x1 + x1);
  x1 = x1 + kLiftAlpha * (x0 + x0);
  float out[2];
  synthesize_1d(out, 0, 1, &low, &high, 1, 1, 1);
  EXPECT_FLOAT_EQ(out[0], x0);
  EXPECT_FLOAT_EQ(out[1], x1);
}

TEST(LiftingSynthesis, WindowNeedingSamplesOutsideTheInputsIsRejected) {
  const std::vector<float> low(10, 1.0f), high(10, 1.0f);
  std::vector<float> scratch, out(4);
  // Output 8..11 needs low-pass samples from 3 on; offering only 4.. must fail, not read.
  const LiftingInput lo{low.data() + 4, 4, 9, 1}, hi{high.data(), 0, 9, 1};
  EXPECT_THROW(synthesize_1d(out.data(), 8, 11, lo, hi, 10, 10, scratch), Exception);
  // Child lengths whose sum no int holds describe no signal.
  EXPECT_THROW(
      synthesize_1d(out.data(), 8, 11, lo, hi, std::numeric_limits<int>::max(), 10, scratch),
      Exception);
}

// One window first..last of a signal of n = nl + nh rows of width floats (column c of the rows
// is its own signal), with the children's supports and the inputs over them.
struct RowWindow {
  int n, nl, nh, first, last;
  SupportRange ls, hs;
  LiftingInput lo, hi;
};

// Calls check on every window of every signal of 1..24 rows, children filled at random.
template <class Check>
void for_each_row_window(int width, std::mt19937& rng, Check&& check) {
  for (int n = 1; n <= 24; ++n) {
    const int nl = (n + 1) / 2, nh = n / 2;
    const std::vector<float> low = random_samples(nl * width, rng);
    const std::vector<float> high = random_samples(std::max(nh, 1) * width, rng);
    for (int first = 0; first < n; ++first) {
      for (int last = first; last < n; ++last) {
        const SupportRange ls = child_support({first, last}, 0, nl);
        const SupportRange hs = child_support({first, last}, 1, nh);
        check(
            RowWindow{n, nl, nh, first, last, ls, hs,
                      LiftingInput{low.data() + ls.lo * width, ls.lo, ls.hi, width},
                      LiftingInput{high.data() + std::max(hs.lo, 0) * width, hs.lo, hs.hi, width}});
      }
    }
  }
}

TEST(LiftingSynthesis, RowWiseSynthesisEqualsColumnByColumn) {
  std::mt19937 rng(11);
  std::vector<float> scratch;
  const int width = 7;
  for_each_row_window(width, rng, [&](const RowWindow& w) {
    const int rows = w.last - w.first + 1;
    std::vector<float> out(rows * (width + 2), -7.0f);  // padded rows: stride width + 2
    synthesize_rows(out.data(), width + 2, w.first, w.last, w.lo, w.hi, width, w.nl, w.nh, scratch);
    for (int c = 0; c < width; ++c) {
      const LiftingInput lc{w.lo.data + c, w.ls.lo, w.ls.hi, width};
      const LiftingInput hc{w.hi.data + c, w.hs.lo, w.hs.hi, width};
      std::vector<float> column(rows);
      synthesize_1d(column.data(), w.first, w.last, lc, hc, w.nl, w.nh, scratch);
      for (int r = 0; r < rows; ++r)
        ASSERT_EQ(out[r * (width + 2) + c], column[r]) << w.n << " " << w.first << ".." << w.last;
    }
    for (int r = 0; r < rows; ++r) EXPECT_EQ(out[r * (width + 2) + width], -7.0f);
  });
}

// The in-place form lifts in the children's own rows, with copies only for repeated rows; it
// must give what synthesize_rows gives, column groups in any order, and leave no copy shared.
TEST(LiftingSynthesis, InPlaceRowSynthesisEqualsRowWiseSynthesis) {
  std::mt19937 rng(13);
  std::vector<float> scratch;
  InPlaceRowSynthesis pass;
  const int width = 9;
  for_each_row_window(width, rng, [&](const RowWindow& w) {
    const int rows = w.last - w.first + 1;
    std::vector<float> expected(rows * width);
    synthesize_rows(expected.data(), width, w.first, w.last, w.lo, w.hi, width, w.nl, w.nh,
                    scratch);
    // Fresh copies of the children for each pass, which overwrites them.
    std::vector<float> low_rows, high_rows;
    auto set_up = [&] {
      low_rows.assign(w.lo.data, w.lo.data + w.ls.size() * width);
      high_rows.assign(w.hi.data, w.hi.data + std::max(w.hs.size(), 0) * width);
      pass.set_up(w.first, w.last, ChildRows{low_rows.data(), w.ls.lo, w.ls.hi, width},
                  ChildRows{high_rows.data(), w.hs.lo, w.hs.hi, width}, width, w.nl, w.nh);
    };
    set_up();
    pass.lift(5, width - 5);  // the right-hand group first
    pass.lift(0, 5);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < width; ++c)
        ASSERT_EQ(pass.row(w.first + r)[c], expected[r * width + c])
            << w.n << " " << w.first << ".." << w.last << " row " << r << " column " << c;

    // Swept row by row, each row must be final when the sweep first reports it complete.
    set_up();
    int done = w.first - 1;
    for (int steps = 0; done < w.last; ++steps) {
      ASSERT_LT(steps, w.n + 8) << "the sweep does not finish";
      const int ready = pass.lift_next_rows();
      ASSERT_GE(ready, done);
      for (int p = done + 1; p <= ready; ++p)
        for (int c = 0; c < width; ++c)
          ASSERT_EQ(pass.row(p)[c], expected[(p - w.first) * width + c])
              << w.n << " " << w.first << ".." << w.last << " swept row " << p;
      done = ready;
    }
  });
  EXPECT_THROW(pass.row(30), Exception);
}

}  // namespace
}  // namespace Orvex
