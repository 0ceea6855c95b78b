// How every kernel family chooses between its plain kernels and those for wider instruction
// sets: the processor test, the target attributes, and plain-first selection.
#ifndef ORVEX_DECODER_FOUNDATION_KERNEL_DISPATCH_H
#define ORVEX_DECODER_FOUNDATION_KERNEL_DISPATCH_H

#include <atomic>
#include <initializer_list>
#include <vector>

// ORVEX_X86_KERNELS is 1 where the x86 kernels are compiled (their files then include
// <immintrin.h>). Each target macro lets one function use an instruction set beyond the build's
// baseline; only a kernel table calls such a function, and only once the processor test has
// passed. No target includes FMA: a fused multiply-add would skip the rounding of the product,
// and every kernel gives the plain kernel's bits.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define ORVEX_X86_KERNELS 1
#define ORVEX_AVX2 __attribute__((target("avx2")))
#define ORVEX_AVX512 __attribute__((target("avx512f")))
#define ORVEX_AVX512_BYTES __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#else
#define ORVEX_X86_KERNELS 0
#endif

namespace Orvex {

// The instruction sets that kernels are written for. Each includes the ones before it, as the
// wider kernels finish their rows with the narrower ones.
enum class InstructionSet {
  kPlain,        // the build's baseline: every processor
  kAvx2,         // AVX2
  kAvx512,       // and the AVX-512 foundation (512-bit float vectors)
  kAvx512Bytes,  // and the AVX-512 byte and word instructions and byte permutes (BW, VBMI)
};

// Whether this processor runs the set; kPlain always, the others never off x86.
bool processor_runs(InstructionSet set);

// The process-wide switch that makes every kernel family choose its plain kernels, for
// comparing them with the wider ones; the output is the same either way. Off unless the caller
// sets it. A decode running on other threads when it changes may mix both kinds.
void set_plain_kernels(bool plain);
inline bool plain_kernels_forced();

// Sets the switch for one scope and turns it off at the scope's end: for the tests and
// benchmarks that compare the plain kernels with the fastest.
class PlainKernelsScope {
 public:
  explicit PlainKernelsScope(bool plain = true) { set_plain_kernels(plain); }
  ~PlainKernelsScope() { set_plain_kernels(false); }
  PlainKernelsScope(const PlainKernelsScope&) = delete;
  PlainKernelsScope& operator=(const PlainKernelsScope&) = delete;
};

// One kernel set of a family and the instruction set it needs.
template <class Kernels>
struct KernelCandidate {
  InstructionSet needs;
  const Kernels* kernels;
};

// A family's kernel sets that this processor runs: the plain set, then the candidates (listed
// slowest first) whose instruction set the processor runs. Each family keeps one, built on first
// use, behind a function of its own (lifting_kernel_table() and the like).
template <class Kernels>
class KernelTable {
 public:
  KernelTable(const Kernels& plain, std::initializer_list<KernelCandidate<Kernels>> wider)
      : runnable_{&plain} {
    for (const KernelCandidate<Kernels>& candidate : wider)
      if (processor_runs(candidate.needs)) runnable_.push_back(candidate.kernels);
  }

  // The plain set first, fastest last.
  const std::vector<const Kernels*>& runnable() const { return runnable_; }
  const Kernels& plain() const { return *runnable_.front(); }
  // The fastest set, or the plain one while plain kernels are forced.
  const Kernels& chosen() const { return plain_kernels_forced() ? plain() : *runnable_.back(); }

 private:
  std::vector<const Kernels*> runnable_;
};

namespace kernel_dispatch_internal {
// The switch itself, read inline by every kernel call of the decode; relaxed, as it orders
// nothing else and every kernel gives the same bits.
inline std::atomic<bool> plain_kernels{false};
}  // namespace kernel_dispatch_internal

inline bool plain_kernels_forced() {
  return kernel_dispatch_internal::plain_kernels.load(std::memory_order_relaxed);
}

}  // namespace Orvex

#endif
