// The plain-kernels switch over every kernel family of the decode: while it is on, each chooses
// its plain set; off, its fastest.
#include <gtest/gtest.h>

#include <vector>

#include "decoder/color/float_row_kernel.h"
#include "decoder/foundation/kernel_dispatch.h"
#include "decoder/wavelet/dequantisation.h"
#include "decoder/wavelet/lifting_kernels.h"

namespace Orvex {
namespace {

// Each family's accessor against the list it chooses from.
template <class Kernels>
void expect_plain_while_forced(const char* family, const Kernels& (*chosen)(),
                               std::vector<const Kernels*> (*runnable)()) {
  const std::vector<const Kernels*> kernels = runnable();
  ASSERT_FALSE(kernels.empty()) << family;
  {
    const PlainKernelsScope forced;
    EXPECT_EQ(&chosen(), kernels.front()) << family;
  }
  EXPECT_EQ(&chosen(), kernels.back()) << family;
}

TEST(PlainKernels, EveryFamilyChoosesItsPlainSetWhileTheyAreForced) {
  expect_plain_while_forced("lifting", &lifting_kernels, &runnable_lifting_kernels);
  expect_plain_while_forced("float rows", &float_row_kernels, &runnable_float_row_kernels);
  expect_plain_while_forced("dequantisation", &dequantisation_kernels,
                            &runnable_dequantisation_kernels);
  EXPECT_STREQ(runnable_dequantisation_kernels().front()->name, "plain");
}

}  // namespace
}  // namespace Orvex
