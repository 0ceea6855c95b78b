// Win32 global memory over the C heap, with a header that identifies live blocks.
#include "platform/win32_memory.h"

#ifndef _WIN32

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/win32_error.h"

namespace {

// 16 bytes keep the block as aligned as malloc's own result.
struct BlockHeader {
  // Holds kLiveBlock from GlobalAlloc until GlobalFree; header_of accepts no other value.
  std::uint64_t magic;
  // The caller's byte count, without the header.
  std::uint64_t size;
};
static_assert(sizeof(BlockHeader) == 16);

constexpr std::uint64_t kLiveBlock = 0x4F72766578474D45ull;  // "OrvexGME"
constexpr std::uint64_t kFreedBlock = 0x4F72766578465245ull;

BlockHeader* header_of(HGLOBAL memory) {
  if (memory == nullptr) return nullptr;
  // Steps back 16 bytes: handle 0x1010 has its header at 0x1000. Those bytes must be readable,
  // whatever the handle.
  BlockHeader* header = static_cast<BlockHeader*>(memory) - 1;
  return header->magic == kLiveBlock ? header : nullptr;
}

}  // namespace

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
  // Without this check the sum could wrap round to a tiny allocation.
  if (bytes > SIZE_MAX - sizeof(BlockHeader)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* raw = (flags & GMEM_ZEROINIT) ? std::calloc(1, sizeof(BlockHeader) + bytes)
                                      : std::malloc(sizeof(BlockHeader) + bytes);
  if (raw == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  BlockHeader* header = static_cast<BlockHeader*>(raw);
  header->magic = kLiveBlock;
  header->size = bytes;
  // Callers get the address just past the header, so only GlobalFree can release the block, not
  // free.
  return header + 1;
}

LPVOID WINAPI GlobalLock(HGLOBAL memory) {
  if (header_of(memory) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return memory;
}

BOOL WINAPI GlobalUnlock(HGLOBAL memory) {
  // The result is FALSE either way; only the last error tells a live block from a bad handle.
  SetLastError(header_of(memory) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE);
  return FALSE;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL memory) {
  if (memory == nullptr) return nullptr;
  BlockHeader* header = header_of(memory);
  if (header == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return memory;
  }
  // Marked before free, as the header must not be touched afterwards.
  header->magic = kFreedBlock;
  std::free(header);
  return nullptr;
}

SIZE_T WINAPI GlobalSize(HGLOBAL memory) {
  BlockHeader* header = header_of(memory);
  if (header == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return static_cast<SIZE_T>(header->size);
}

#endif  // _WIN32
