// Kernel tables: plain first, a wider set only where the processor runs it, and the
// plain-kernels switch. (Each family's table under the switch: plain_kernels_test.cpp.)
#include "decoder/foundation/kernel_dispatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace Orvex {
namespace {

// Checks which kernel set a table picks from what processor_runs reports, and how a
// PlainKernelsScope overrides that pick while it lives. The first test pins a chain of
// implications, each written as "not the wider set, or the narrower one": kAvx512Bytes needs
// kAvx512, which needs kAvx2. The second asks the same questions to build its expected list, so it
// holds on whatever processor runs it.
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
  // With AVX2 but no AVX-512, expected is {&plain, &avx2} and the choice is &avx2. Comparing
  // addresses also shows that the table refers to the caller's kernels, so they must outlive it.
  EXPECT_EQ(&table.chosen(), expected.back());
  {
    const PlainKernelsScope forced;
    EXPECT_TRUE(plain_kernels_forced());
    EXPECT_EQ(&table.chosen(), &plain);
  }
  EXPECT_FALSE(plain_kernels_forced());
  EXPECT_EQ(&table.chosen(), expected.back());
}

}  // namespace
}  // namespace Orvex
