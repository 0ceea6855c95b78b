// Memory of sample planes, kept for reuse while decodes run.
#include "decoder/wavelet/plane_memory.h"

#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace Orvex {
namespace {

constexpr std::size_t kAlignment = 64;
// The block's size is stored in front of it, in an aligned header of its own.
constexpr std::size_t kHeader = kAlignment;

struct Block {
  unsigned char* base;
  std::thread::id owner;  // the thread that gave it back
};

struct Kept {
  std::mutex mutex;
  std::vector<Block> blocks;

  std::size_t bytes = 0;  // of all blocks

  std::size_t bytes_of(std::thread::id owner) const;
};

Kept& kept() {
  static Kept k;
  return k;
}

std::size_t size_of(const unsigned char* base) {
  return *reinterpret_cast<const std::size_t*>(base);
}

void free_base(unsigned char* base) { ::operator delete (base, std::align_val_t{kAlignment}); }

std::size_t Kept::bytes_of(std::thread::id owner) const {
  std::size_t bytes = 0;
  for (const Block& block : blocks)
    if (block.owner == owner) bytes += size_of(block.base);
  return bytes;
}

}  // namespace

void* PlaneMemory::take(std::size_t bytes) noexcept {
  if (bytes >= kSmallestKept) {
    Kept& k = kept();
    const std::lock_guard<std::mutex> lock(k.mutex);
    // The smallest kept block that holds the request without wasting more than its size, the
    // calling thread's own first: its memory is the one most likely still in its cache.
    const std::thread::id self = std::this_thread::get_id();
    std::size_t best = k.blocks.size();
    auto better = [&](const Block& candidate, const Block& than) {
      if ((candidate.owner == self) != (than.owner == self)) return candidate.owner == self;
      return size_of(candidate.base) < size_of(than.base);
    };
    for (std::size_t i = 0; i < k.blocks.size(); ++i) {
      const std::size_t size = size_of(k.blocks[i].base);
      if (size >= bytes && size / 2 <= bytes &&
          (best == k.blocks.size() || better(k.blocks[i], k.blocks[best])))
        best = i;
    }
    if (best != k.blocks.size()) {
      unsigned char* base = k.blocks[best].base;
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
    const std::thread::id self = std::this_thread::get_id();
    if (k.bytes + size <= kMostKeptInAll && k.bytes_of(self) + size <= kMostKept) {
      try {
        k.blocks.push_back({base, self});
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
  const std::thread::id self = std::this_thread::get_id();
  std::vector<unsigned char*> mine;
  {
    const std::lock_guard<std::mutex> lock(k.mutex);
    try {
      for (const Block& block : k.blocks)
        if (block.owner == self) mine.push_back(block.base);
    } catch (const std::bad_alloc&) {
      // No room for the list: the blocks stay kept, for this thread's next release.
      return;
    }
    std::erase_if(k.blocks, [&](const Block& block) { return block.owner == self; });
    for (unsigned char* base : mine) k.bytes -= size_of(base);
  }
  for (unsigned char* base : mine) free_base(base);
}

std::size_t PlaneMemory::kept_bytes() noexcept {
  Kept& k = kept();
  const std::lock_guard<std::mutex> lock(k.mutex);
  return k.bytes_of(std::this_thread::get_id());
}

}  // namespace Orvex
