// Kernel tables: plain first, a wider set only where the processor runs it, and the
// plain-kernels switch.
#include "decoder/foundation/kernel_dispatch.h"

#include <gtest/gtest.h>

#include <vector>

#include "decoder/color/float_row_kernel.h"
#include "decoder/wavelet/dequantisation.h"
#include "decoder/wavelet/lifting_kernels.h"

namespace Orvex {
namespace {

// Turns the switch on for one scope and off again, whatever the scope's checks do.
class ForcedPlainKernels {
 public:
  ForcedPlainKernels() { set_plain_kernels(true); }
  ~ForcedPlainKernels() { set_plain_kernels(false); }
};

TEST(KernelDispatch, EachInstructionSetIncludesTheOnesBeforeIt) {
  EXPECT_TRUE(processor_runs(InstructionSet::kPlain));
  EXPECT_TRUE(!processor_runs(InstructionSet::kAvx512Bytes) ||
              processor_runs(InstructionSet::kAvx512));
  EXPECT_TRUE(!processor_runs(InstructionSet::kAvx512) || processor_runs(InstructionSet::kAvx2));
#if !ORVEX_X86_KERNELS
  EXPECT_FALSE(processor_runs(InstructionSet::kAvx2));
#endif
}

struct FakeKernels {
  int id;
};

TEST(KernelDispatch, TheTableHoldsThePlainSetAndWhatTheProcessorRuns) {
  const FakeKernels plain{0}, avx2{1}, avx512{2}, bytes{3};
  const KernelTable<FakeKernels> table(plain, {{InstructionSet::kAvx2, &avx2},
                                               {InstructionSet::kAvx512, &avx512},
                                               {InstructionSet::kAvx512Bytes, &bytes}});
  std::vector<const FakeKernels*> expected{&plain};
  if (processor_runs(InstructionSet::kAvx2)) expected.push_back(&avx2);
  if (processor_runs(InstructionSet::kAvx512)) expected.push_back(&avx512);
  if (processor_runs(InstructionSet::kAvx512Bytes)) expected.push_back(&bytes);
  EXPECT_EQ(table.runnable(), expected);
  EXPECT_EQ(&table.plain(), &plain);
  EXPECT_EQ(&table.chosen(), expected.back());
  {
    const ForcedPlainKernels forced;
    EXPECT_TRUE(plain_kernels_forced());
    EXPECT_EQ(&table.chosen(), &plain);
  }
  EXPECT_FALSE(plain_kernels_forced());
  EXPECT_EQ(&table.chosen(), expected.back());
}

// Each family's accessor against the list it chooses from.
template <class Kernels>
void expect_plain_while_forced(const char* family, const Kernels& (*chosen)(),
                               std::vector<const Kernels*> (*runnable)()) {
  const std::vector<const Kernels*> kernels = runnable();
  ASSERT_FALSE(kernels.empty()) << family;
  {
    const ForcedPlainKernels forced;
    EXPECT_EQ(&chosen(), kernels.front()) << family;
  }
  EXPECT_EQ(&chosen(), kernels.back()) << family;
}

TEST(KernelDispatch, EveryFamilyChoosesItsPlainKernelsWhileTheyAreForced) {
  expect_plain_while_forced("lifting", &lifting_kernels, &runnable_lifting_kernels);
  expect_plain_while_forced("float rows", &float_row_kernels, &runnable_float_row_kernels);
  expect_plain_while_forced("dequantisation", &dequantisation_kernels,
                            &runnable_dequantisation_kernels);
  EXPECT_STREQ(runnable_dequantisation_kernels().front()->name, "plain");
}

}  // namespace
}  // namespace Orvex
