// The stand-ins for a module's string resources.
#include "platform/win32_resources.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/win32_error_codes.h"

namespace {

// Loads strings from a small table that the fixture registers under a made-up module handle and
// unregisters at the end. LoadStringA looks up the module, then the id, and copies what fits. Its
// result counts characters without the NUL.
constexpr StringResource kStrings[] = {{1, "Orvex MrSID Image Import Library"}, {7, ""}};
constexpr ModuleResources kTable = {kStrings, 2};

class Win32Resources : public ::testing::Test {
 protected:
  // Default member initialisers run before this body, so module_ already has its value.
  Win32Resources() { RegisterModuleResources(module_, &kTable); }
  // One test unregisters the module itself, so this call must tolerate a module that is already
  // gone.
  ~Win32Resources() override { UnregisterModuleResources(module_); }
  HINSTANCE module_ = reinterpret_cast<HINSTANCE>(0x10000);
};

TEST_F(Win32Resources, AStringIsCopiedWithItsNul) {
  char buffer[40];
  std::memset(buffer, 'x', sizeof buffer);
  // The text has 32 characters, so the NUL lands at index 32 and index 33 stays untouched.
  EXPECT_EQ(LoadStringA(module_, 1, buffer, sizeof buffer), 32);
  EXPECT_STREQ(buffer, "Orvex MrSID Image Import Library");
  EXPECT_EQ(buffer[33], 'x');  // nothing beyond the NUL is written
}

TEST_F(Win32Resources, ASmallBufferGetsATruncatedTerminatedString) {
  char buffer[6];
  EXPECT_EQ(LoadStringA(module_, 1, buffer, sizeof buffer), 5);
  EXPECT_STREQ(buffer, "Orvex");
  // One byte holds only the NUL, so 0 is no error here; a size of 0 is.
  EXPECT_EQ(LoadStringA(module_, 1, buffer, 1), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(LoadStringA(module_, 1, buffer, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Win32Resources, MissingStringsAndModulesFail) {
  char buffer[8] = "keep";
  EXPECT_EQ(LoadStringA(module_, 2, buffer, sizeof buffer), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_STREQ(buffer, "keep");
  EXPECT_EQ(LoadStringA(reinterpret_cast<HINSTANCE>(0x20000), 1, buffer, sizeof buffer), 0);
  UnregisterModuleResources(module_);
  EXPECT_EQ(LoadStringA(module_, 1, buffer, sizeof buffer), 0);
  EXPECT_EQ(FindModuleResources(module_), nullptr);
}

TEST_F(Win32Resources, AnEmptyStringIsFound) {
  char buffer[8] = "keep";
  EXPECT_EQ(LoadStringA(module_, 7, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
}

}  // namespace
