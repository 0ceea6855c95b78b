// Every lifting kernel this processor runs gives bit for bit what the plain one gives.
#include "decoder/wavelet/lifting_kernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace Orvex {
namespace {

std::vector<float> random_samples(int count, std::mt19937& rng) {
  std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
  std::vector<float> v(static_cast<std::size_t>(count));
  for (float& s : v) s = value(rng);
  return v;
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

const SweepFactors kFactors{-0.44350684f, -0.8829111f, 0.052980117f, 1.5861344f};

// Rows even t, odd t, odd t - 1, even t - 1, odd t - 2 and even t - 2 of a sweep position, one
// after the other in block, each `offset` samples into its place of count + offset.
SweepRows sweep_rows(std::vector<float>& block, int count, int offset) {
  auto row = [&](int k) { return block.data() + k * (count + offset) + offset; };
  return {row(0), row(1), row(2), row(3), row(4), row(5)};
}

// Counts around the vector widths and the widths where a kernel changes its way, and offsets
// that leave the rows unaligned.
TEST(LiftingKernels, EveryKernelEqualsThePlainOne) {
  const std::vector<const LiftingKernels*> kernels = runnable_lifting_kernels();
  ASSERT_STREQ(kernels.front()->name, "plain");
  EXPECT_EQ(&lifting_kernels(), kernels.back());
  std::mt19937 rng(5);
  const float factor = -0.8829111f;
  for (const LiftingKernels* kernel : kernels) {
    for (int count : {0, 1, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 47, 64, 1001, 3072, 4111}) {
      for (int offset : {0, 1, 3}) {
        const std::vector<float> a = random_samples(count + offset, rng);
        const std::vector<float> b = random_samples(count + offset, rng);
        const std::vector<float> target = random_samples(count + offset, rng);
        std::vector<float> expected = target, got = target;
        kernels.front()->lift(expected.data() + offset, a.data() + offset, b.data() + offset,
                              factor, count);
        kernel->lift(got.data() + offset, a.data() + offset, b.data() + offset, factor, count);
        EXPECT_TRUE(same_bits(expected, got)) << kernel->name << " lift " << count;

        std::vector<float> out_expected(2 * count + 3, -5.0f), out_got = out_expected;
        kernels.front()->interleave(out_expected.data() + offset, a.data(), b.data(), count);
        kernel->interleave(out_got.data() + offset, a.data(), b.data(), count);
        EXPECT_TRUE(same_bits(out_expected, out_got)) << kernel->name << " interleave " << count;

        std::vector<float> from_expected(count + offset + 2, -5.0f), from_got = from_expected;
        kernels.front()->lift_from(from_expected.data() + 1, target.data() + offset,
                                   a.data() + offset, b.data() + offset, factor, count);
        kernel->lift_from(from_got.data() + 1, target.data() + offset, a.data() + offset,
                          b.data() + offset, factor, count);
        EXPECT_TRUE(same_bits(from_expected, from_got)) << kernel->name << " lift_from " << count;

        // even[count] is read: the even samples are one longer than the pairs.
        const std::vector<float> even = random_samples(count + offset + 1, rng);
        std::vector<float> lifted_expected(2 * count + 3, -5.0f), lifted_got = lifted_expected;
        kernels.front()->lift_interleave(lifted_expected.data() + offset, even.data() + offset,
                                         b.data() + offset, factor, count);
        kernel->lift_interleave(lifted_got.data() + offset, even.data() + offset, b.data() + offset,
                                factor, count);
        EXPECT_TRUE(same_bits(lifted_expected, lifted_got))
            << kernel->name << " lift_interleave " << count;

        // Six rows side by side in one block, each starting `offset` samples into its place.
        const std::vector<float> six = random_samples(6 * (count + offset), rng);
        std::vector<float> four_expected = six, four_got = six;
        kernels.front()->lift_four_steps(sweep_rows(four_expected, count, offset), kFactors, count);
        kernel->lift_four_steps(sweep_rows(four_got, count, offset), kFactors, count);
        EXPECT_TRUE(same_bits(four_expected, four_got))
            << kernel->name << " lift_four_steps " << count;
      }
    }
  }
}

TEST(LiftingKernels, PlainKernelsFollowTheirFormulas) {
  const LiftingKernels& plain = *runnable_lifting_kernels().front();
  std::vector<float> target{1.0f, 2.0f, 3.0f}, a{1.0f, 1.0f, 2.0f}, b{3.0f, 0.0f, -2.0f};
  plain.lift(target.data(), a.data(), b.data(), 0.5f, 3);
  EXPECT_EQ(target, (std::vector<float>{3.0f, 2.5f, 3.0f}));
  std::vector<float> out(5, 9.0f);
  plain.interleave(out.data(), a.data(), b.data(), 2);
  EXPECT_EQ(out, (std::vector<float>{1.0f, 3.0f, 1.0f, 0.0f, 9.0f}));
  std::vector<float> from(3, 9.0f);
  plain.lift_from(from.data(), target.data(), a.data(), b.data(), 0.5f, 3);
  EXPECT_EQ(from, (std::vector<float>{5.0f, 3.0f, 3.0f}));
  // out[1] = b[0] + 0.5 (a[0] + a[1]); out[3] = b[1] + 0.5 (a[1] + a[2]).
  std::vector<float> lifted(5, 9.0f);
  plain.lift_interleave(lifted.data(), a.data(), b.data(), 0.5f, 2);
  EXPECT_EQ(lifted, (std::vector<float>{1.0f, 4.0f, 1.0f, 1.5f, 9.0f}));
}

// The four steps of a sweep position at once are the four lifts one after the other.
TEST(LiftingKernels, FourStepsAreTheLiftsInTheirOrder) {
  const LiftingKernels& plain = *runnable_lifting_kernels().front();
  std::mt19937 rng(11);
  constexpr int kCount = 37;
  const std::vector<float> six = random_samples(6 * kCount, rng);
  std::vector<float> expected = six, got = six;
  const SweepRows e = sweep_rows(expected, kCount, 0);
  plain.lift(e.even_t, e.odd_t1, e.odd_t, kFactors.first, kCount);
  plain.lift(e.odd_t1, e.even_t1, e.even_t, kFactors.second, kCount);
  plain.lift(e.even_t1, e.odd_t2, e.odd_t1, kFactors.third, kCount);
  plain.lift(e.odd_t2, e.even_t2, e.even_t1, kFactors.fourth, kCount);
  plain.lift_four_steps(sweep_rows(got, kCount, 0), kFactors, kCount);
  EXPECT_TRUE(same_bits(expected, got));
  EXPECT_FALSE(same_bits(six, got));
}

// The four steps of a row as passes over its even and odd lines, each rounded as the kernels
// round it: out[2k], out[2k + 1] for k < pairs from low[-1 .. pairs + 1], high[-2 .. pairs + 1].
std::vector<float> row_in_passes(const float* low, const float* high, int pairs,
                                 const SweepFactors& f) {
  std::vector<float> even1(pairs + 3), odd2(pairs + 2), even3(pairs + 1), out(2 * pairs);
  auto e1 = [&](int i) -> float& { return even1[i + 1]; };  // i = -1 .. pairs + 1
  auto o2 = [&](int i) -> float& { return odd2[i + 1]; };   // i = -1 .. pairs
  for (int i = -1; i <= pairs + 1; ++i) e1(i) = low[i] + f.first * (high[i - 1] + high[i]);
  for (int i = -1; i <= pairs; ++i) o2(i) = high[i] + f.second * (e1(i) + e1(i + 1));
  for (int i = 0; i <= pairs; ++i) even3[i] = e1(i) + f.third * (o2(i - 1) + o2(i));
  for (int k = 0; k < pairs; ++k) {
    out[2 * k] = even3[k];
    out[2 * k + 1] = o2(k) + f.fourth * (even3[k] + even3[k + 1]);
  }
  return out;
}

// Counts around the blocks of sixteen pairs, where the kernels start and leave their pipeline
// and finish with blocks and pairs on their own.
TEST(LiftingKernels, RowsInOnePassEqualThePasses) {
  std::mt19937 rng(13);
  bool any = false;
  for (const LiftingKernels* kernel : runnable_lifting_kernels()) {
    if (!kernel->synthesize_pairs) continue;
    any = true;
    for (int pairs : {1, 15, 16, 17, 47, 48, 61, 62, 63, 64, 78, 79, 100, 1000, 1001}) {
      const std::vector<float> low = random_samples(pairs + 3, rng);
      const std::vector<float> high = random_samples(pairs + 4, rng);
      const std::vector<float> expected =
          row_in_passes(low.data() + 1, high.data() + 2, pairs, kFactors);
      std::vector<float> got(2 * pairs + 1, -5.0f);
      kernel->synthesize_pairs(got.data(), low.data() + 1, high.data() + 2, pairs, kFactors);
      EXPECT_EQ(got.back(), -5.0f) << kernel->name << " wrote past " << pairs << " pairs";
      got.pop_back();
      EXPECT_TRUE(same_bits(expected, got)) << kernel->name << " synthesize_pairs " << pairs;
    }
  }
  if (!any) GTEST_SKIP() << "no kernel here makes a row in one pass";
}

}  // namespace
}  // namespace Orvex
