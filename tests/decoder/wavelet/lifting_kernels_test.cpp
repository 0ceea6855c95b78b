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

// Counts around the vector widths, and offsets that leave the rows unaligned.
TEST(LiftingKernels, EveryKernelEqualsThePlainOne) {
  const std::vector<const LiftingKernels*> kernels = runnable_lifting_kernels();
  ASSERT_STREQ(kernels.front()->name, "plain");
  EXPECT_EQ(&lifting_kernels(), kernels.back());
  std::mt19937 rng(5);
  const float factor = -0.8829111f;
  for (const LiftingKernels* kernel : kernels) {
    for (int count : {0, 1, 7, 8, 9, 15, 16, 17, 31, 64, 1001}) {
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
}

}  // namespace
}  // namespace Orvex
