// Memory of sample planes, kept for reuse while decodes run.
#include "decoder/wavelet/plane_memory.h"

#include <mutex>
#include <new>
#include <vector>

namespace Orvex {
namespace {

constexpr std::size_t kAlignment = 64;
// The block's size is stored in front of it, in an aligned header of its own.
constexpr std::size_t kHeader = kAlignment;

struct Kept {
  std::mutex mutex;
  std::vector<unsigned char*> blocks;  // the bases of the kept blocks
  std::size_t bytes = 0;
};

Kept& kept() {
  static Kept k;
  return k;
}

std::size_t size_of(const unsigned char* base) {
  return *reinterpret_cast<const std::size_t*>(base);
}

void free_base(unsigned char* base) { ::operator delete (base, std::align_val_t{kAlignment}); }

}  // namespace

void* PlaneMemory::take(std::size_t bytes) noexcept {
  if (bytes >= kSmallestKept) {
    Kept& k = kept();
    const std::lock_guard<std::mutex> lock(k.mutex);
    // The smallest kept block that holds the request without wasting more than its size.
    std::size_t best = k.blocks.size();
    for (std::size_t i = 0; i < k.blocks.size(); ++i) {
      const std::size_t size = size_of(k.blocks[i]);
      if (size >= bytes && size / 2 <= bytes &&
          (best == k.blocks.size() || size < size_of(k.blocks[best])))
        best = i;
    }
    if (best != k.blocks.size()) {
      unsigned char* base = k.blocks[best];
      k.blocks[best] = k.blocks.back();
      k.blocks.pop_back();
      k.bytes -= size_of(base);
      return base + kHeader;
    }
  }
  if (bytes > static_cast<std::size_t>(-1) - kHeader) return nullptr;
  auto* base = static_cast<unsigned char*>(
      ::operator new (bytes + kHeader, std::align_val_t{kAlignment}, std::nothrow));
  if (!base) return nullptr;
  *reinterpret_cast<std::size_t*>(base) = bytes;
  return base + kHeader;
}

void PlaneMemory::give_back(void* block) noexcept {
  if (!block) return;
  unsigned char* base = static_cast<unsigned char*>(block) - kHeader;
  const std::size_t size = size_of(base);
  if (size >= kSmallestKept) {
    Kept& k = kept();
    const std::lock_guard<std::mutex> lock(k.mutex);
    if (k.bytes + size <= kMostKept) {
      try {
        k.blocks.push_back(base);
        k.bytes += size;
        return;
      } catch (const std::bad_alloc&) {
        // No room to note it: the block goes back to the allocator.
      }
    }
  }
  free_base(base);
}

void PlaneMemory::release_kept() noexcept {
  Kept& k = kept();
  std::vector<unsigned char*> blocks;
  {
    const std::lock_guard<std::mutex> lock(k.mutex);
    blocks.swap(k.blocks);
    k.bytes = 0;
  }
  for (unsigned char* base : blocks) free_base(base);
}

std::size_t PlaneMemory::kept_bytes() noexcept {
  Kept& k = kept();
  const std::lock_guard<std::mutex> lock(k.mutex);
  return k.bytes;
}

}  // namespace Orvex
