// The stand-ins for the Win32 module services.
#include "platform/win32_module.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win32_error_codes.h"

namespace {

// Asks which loaded module holds an address and which file that module came from. module_of turns
// an address into a module handle, file_name_of turns the handle into a path, and /proc/self/exe
// gives the answer expected for the program.
const char kMarker = 0;

std::string program_path() {
  char buffer[4096] = {};
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  // readlink adds no NUL, so its count sets the length; a failure gives an empty string.
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

HMODULE module_of(const void* address) {
  HMODULE module = nullptr;
  // The flags make the name argument an address and leave the reference count alone, so nothing
  // has to be released.
  EXPECT_TRUE(GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      static_cast<LPCSTR>(address), &module));
  return module;
}

std::string file_name_of(HMODULE module) {
  char buffer[4096] = {};
  DWORD length = GetModuleFileNameA(module, buffer, sizeof buffer);
  return std::string(buffer, length);
}

TEST(Win32Module, AModuleFindsItsOwnFile) {
  HMODULE program = module_of(&kMarker);
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(file_name_of(program), program_path());
  // A null handle stands for the program itself.
  EXPECT_EQ(file_name_of(nullptr), program_path());
}

TEST(Win32Module, ALibraryIsKnownByItsFullPath) {
  HMODULE library = module_of(reinterpret_cast<const void*>(&::getpid));
  ASSERT_NE(library, nullptr);
  EXPECT_NE(library, module_of(&kMarker));
  std::string path = file_name_of(library);
  EXPECT_EQ(path.front(), '/');
  EXPECT_NE(path.find(".so"), std::string::npos) << path;
}

TEST(Win32Module, AShortBufferGetsATruncatedTerminatedPath) {
  std::string full = program_path();
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  // Seven characters and the NUL fill the buffer; a result equal to its size signals the cut.
  EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, sizeof buffer), sizeof buffer);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::string(buffer), full.substr(0, 7));
}

TEST(Win32Module, UnknownModulesAndUnsupportedFormsFail) {
  char buffer[64];
  int on_stack = 0;
  EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(&on_stack), buffer, sizeof buffer), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // Starting from 1 shows that a failed lookup sets the handle to null.
  HMODULE module = reinterpret_cast<HMODULE>(1);
  EXPECT_FALSE(GetModuleHandleExA(0, "libc.so.6", &module));
  EXPECT_EQ(module, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
