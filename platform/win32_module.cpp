// Win32 module services through the dynamic loader.
#include "platform/win32_module.h"

#ifndef _WIN32

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/win32_error_codes.h"

namespace {

// Finds which loaded module contains an address and which file a module came from. A handle is the
// base address that dladdr reports, so the result of GetModuleHandleExA can go straight to
// GetModuleFileNameA. The file is sought through /proc/self/exe for the null handle, else in the
// loader's own record if that path is absolute, else in the mapping table. The helpers signal
// failure with an empty string, which GetModuleFileNameA turns into ERROR_MOD_NOT_FOUND.
std::string program_path() {
  char buffer[4096];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return std::string();
  // readlink writes no NUL, so the length it returned must bound the string.
  return std::string(buffer, static_cast<std::size_t>(n));
}

// The loader keeps the name a module was opened by, which may be relative to
// a folder that is no longer current; the mapping table knows the full path.
std::string mapped_file_path(std::uintptr_t address) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, permissions, offset, device, inode, path;
    fields >> range >> permissions >> offset >> device >> inode;
    // The path is the whole rest of the line, so a name with spaces stays in one piece; an
    // anonymous mapping leaves it empty and is skipped below.
    std::getline(fields >> std::ws, path);
    std::size_t dash = range.find('-');
    if (dash == std::string::npos || path.empty() || path[0] != '/') continue;
    std::uintptr_t low = std::stoull(range.substr(0, dash), nullptr, 16);
    std::uintptr_t high = std::stoull(range.substr(dash + 1), nullptr, 16);
    // The end is exclusive: in a range 1000-2000 (hex), 1fff matches and 2000 does not.
    if (address >= low && address < high) return path;
  }
  return std::string();
}

std::string module_path(HMODULE module) {
  if (module == nullptr) return program_path();
  Dl_info info{};
  // dladdr accepts an address anywhere inside a module, so the base is compared as well: a pointer
  // into the middle of a module is not a handle.
  if (::dladdr(reinterpret_cast<void*>(module), &info) == 0 ||
      info.dli_fbase != reinterpret_cast<void*>(module)) {
    return std::string();
  }
  if (info.dli_fname != nullptr && info.dli_fname[0] == '/') return info.dli_fname;
  return mapped_file_path(reinterpret_cast<std::uintptr_t>(module));
}

}  // namespace

BOOL WINAPI GetModuleHandleExA(DWORD flags, LPCSTR name, HMODULE* module) {
  if (module == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *module = nullptr;
  constexpr DWORD kSupported =
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  if (flags != kSupported || name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Dl_info info{};
  if (::dladdr(static_cast<const void*>(name), &info) == 0 || info.dli_fbase == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  *module = static_cast<HMODULE>(info.dli_fbase);
  return TRUE;
}

DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  std::string path = module_path(module);
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (buffer == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Strictly less, to leave room for the NUL: a path of 10 characters needs size 11. With size 10,
  // nine characters and the NUL are written and 10 is returned.
  if (path.size() < size) {
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
  }
  std::memcpy(buffer, path.data(), size - 1);
  buffer[size - 1] = '\0';
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

#endif  // _WIN32
