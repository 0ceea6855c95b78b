// OLE strings: the length in bytes in the four bytes before the text.
#include "platform/desktop/ole_strings.h"

#ifndef _WIN32

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// All three functions share one block layout: a 32-bit byte count, the text, then its NUL. A BSTR
// points at the text, so the count and the start of the block lie kPrefix bytes before it.
constexpr std::size_t kPrefix = sizeof(std::uint32_t);

}  // namespace

BSTR WINAPI SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  std::size_t bytes = length * sizeof(OLECHAR);
  // Keeps the count within the 32-bit prefix, so the cast below loses nothing.
  if (bytes > 0xFFFFFFFFu - kPrefix - sizeof(OLECHAR)) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  std::uint32_t stored = static_cast<std::uint32_t>(bytes);
  std::memcpy(block, &stored, kPrefix);
  std::memcpy(block + kPrefix, text, bytes + sizeof(OLECHAR));
  return reinterpret_cast<BSTR>(block + kPrefix);
}

UINT WINAPI SysStringLen(BSTR text) {
  if (text == nullptr) return 0;
  std::uint32_t bytes = 0;
  std::memcpy(&bytes, reinterpret_cast<unsigned char*>(text) - kPrefix, kPrefix);
  return static_cast<UINT>(bytes / sizeof(OLECHAR));
}

void WINAPI SysFreeString(BSTR text) {
  if (text == nullptr) return;
  // malloc answered the address of the prefix, so free must get that one back.
  std::free(reinterpret_cast<unsigned char*>(text) - kPrefix);
}

#endif  // _WIN32
