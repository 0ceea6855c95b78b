// Transparent huge pages for the heap of a thread.
#include "tools/sidtool/thread_heap.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace Orvex::Sidtool {

void prefer_huge_pages_for_thread_heap() {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
  if constexpr (sizeof(void*) == 8) {
    // Below the mmap threshold that sidtool sets, so the block comes from this
    // thread's heap; freed, it stays there (below the trim threshold),
    // untouched and marked, for the planes to reuse.
    constexpr std::size_t kHeap = 30 << 20, kHuge = 2 << 20;
    if (void* block = std::malloc(kHeap)) {
      const auto begin = (reinterpret_cast<std::uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
      const auto end = (reinterpret_cast<std::uintptr_t>(block) + kHeap) & ~(kHuge - 1);
      if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
      std::free(block);
    }
  }
#endif
}

}  // namespace Orvex::Sidtool
