// The stand-ins for the Win32 registry under HKEY_CURRENT_USER.
#include "platform/win32_registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/win32_error_codes.h"
#include "tests/support/user_folders.h"

namespace {

// Runs the registry calls against a store in the fixture's folders: a key is created or opened
// under HKEY_CURRENT_USER, its values are set or queried through the handle, and the handle is
// closed. write_index plants a value and closes its key, so a test has to open the key again to
// find what was stored. These calls return their error code directly instead of leaving it for
// GetLastError. The last test writes from a child process, so the parent can learn the value only
// from the stored file.
constexpr const char* kKey = "Software\\Vendor\\Viewer\\PlugIns\\SID";

class Win32Registry : public ::testing::Test {
 protected:
  // A failed ASSERT leaves only this helper, not the calling test, which then goes on and meets
  // the missing value itself.
  static void write_index(const char* key_path, const std::uint8_t* bytes, DWORD size,
                          DWORD type = REG_BINARY) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key_path, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "MaxResolution", 0, type, bytes, size), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  }

  Orvex::TestSupport::ScopedUserFolders folders_;
};

TEST_F(Win32Registry, AMissingKeyCannotBeOpened) {
  // Starting from 1 shows that a failed open sets the handle to null.
  HKEY key = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
}

TEST_F(Win32Registry, ABinaryValueIsStoredAndReadBack) {
  const std::uint8_t four[4] = {4, 0, 0, 0};
  write_index(kKey, four, sizeof four);

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  std::uint8_t bytes[4] = {};
  // The size works both ways: it goes in as the buffer's capacity and comes back as the number of
  // bytes in the value.
  DWORD size = sizeof bytes;
  DWORD type = 0;
  EXPECT_EQ(RegQueryValueExA(key, "MaxResolution", nullptr, &type, bytes, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(bytes[0], 4);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);  // closed handles find nothing
}

TEST_F(Win32Registry, KeysAndNamesIgnoreCaseAndParentsExist) {
  const std::uint8_t one[4] = {1, 0, 0, 0};
  write_index(kKey, one, sizeof one);
  HKEY key = nullptr;
  // Only the full path was ever created, so opening this shorter one shows that its parents came
  // with it.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\vendor", 0, KEY_READ, &key), ERROR_SUCCESS);
  HKEY child = nullptr;
  // The path is relative to the open key, so the handle's own path and this one together must
  // match the stored key, whatever the case.
  ASSERT_EQ(RegOpenKeyExA(key, "VIEWER\\plugins\\sid", 0, KEY_READ, &child), ERROR_SUCCESS);
  std::uint8_t bytes[4] = {};
  DWORD size = sizeof bytes;
  EXPECT_EQ(RegQueryValueExA(child, "maxresolution", nullptr, nullptr, bytes, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(bytes[0], 1);
  RegCloseKey(child);
  RegCloseKey(key);
}

TEST_F(Win32Registry, ASmallBufferGetsTheSizeAndNoBytes) {
  const std::uint8_t eight[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  write_index(kKey, eight, sizeof eight);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  // These bytes differ from the stored nines, so even a partial copy would show in the first one.
  std::uint8_t bytes[4] = {1, 2, 3, 4};
  DWORD size = sizeof bytes;
  EXPECT_EQ(RegQueryValueExA(key, "MaxResolution", nullptr, nullptr, bytes, &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(bytes[0], 1);
  size = 0;
  // Without a buffer the call only asks for the size, which succeeds even though the capacity
  // passed in is 0.
  EXPECT_EQ(RegQueryValueExA(key, "MaxResolution", nullptr, nullptr, nullptr, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, nullptr, bytes, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(Win32Registry, AccessRightsAreChecked) {
  const std::uint8_t one[4] = {1, 0, 0, 0};
  write_index(kKey, one, sizeof one);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  // The right comes from how this handle was opened, not from the key: the same key takes writes
  // through a KEY_WRITE handle.
  EXPECT_EQ(RegSetValueExA(key, "MaxResolution", 0, REG_BINARY, one, 4), ERROR_ACCESS_DENIED);
  RegCloseKey(key);
  ASSERT_EQ(
      RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  DWORD size = 4;
  std::uint8_t bytes[4];
  // KEY_WRITE does not include reading, so the refusal works in the other direction too.
  EXPECT_EQ(RegQueryValueExA(key, "MaxResolution", nullptr, nullptr, bytes, &size),
            ERROR_ACCESS_DENIED);
  RegCloseKey(key);
}

TEST_F(Win32Registry, CreationReportsWhetherTheKeyIsNew) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(key);
  // Closing the handle did not delete the key, so the same call now opens it and reports so.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(key);
}

// Names come from the host: they are data, never folders or files.
TEST_F(Win32Registry, KeyPathsAndValueNamesNeverReachTheFileSystem) {
  // Only backslashes separate components, so the slashes and dots are plain characters. The third
  // path has text that looks like the store's own % escapes and ends in a component made of a tab
  // and a newline.
  const char* hostile[] = {"Software\\..\\..\\..\\etc\\x", "Software\\a/b/../../c",
                           "Software\\%2e%2e\\name with spaces\\\t\n", "Software\\/tmp/abs"};
  for (const char* path : hostile) {
    SCOPED_TRACE(path);
    const std::uint8_t bytes[4] = {2, 0, 0, 0};
    HKEY key = nullptr;
    // Both rights are asked for because the same handle sets the value and reads it back.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_WRITE | KEY_READ, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "../../value\nname", 0, REG_BINARY, bytes, 4), ERROR_SUCCESS);
    std::uint8_t back[4] = {};
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExA(key, "../../value\nname", nullptr, nullptr, back, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(back[0], 2);
    RegCloseKey(key);
  }
  // Everything stays in the store's own files.
  std::size_t entries = 0;
  // A name used as a path inside the root would leave a file or folder that is not on the list
  // below.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folders_.root())) {
    ++entries;
    std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "config" || name == "tmp" || name == "orvex" || name == "registry" ||
                name == "registry.lock")
        << entry.path();
  }
  // An empty walk would pass the loop without checking anything.
  EXPECT_GT(entries, 0u);
}

TEST_F(Win32Registry, MalformedPathsAndHandlesAreRefused) {
  HKEY key = nullptr;
  // A leading backslash makes an empty first component and a doubled one an empty middle
  // component; neither is allowed.
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "\\Software", 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, nullptr),
            ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\\\x", 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, nullptr),
            ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegOpenKeyExA(reinterpret_cast<HKEY>(0x1234), "x", 0, KEY_READ, &key),
            ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "x", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(Win32Registry, ValuesLastAcrossProcesses) {
  // The child inherits the environment, so it finds the same store as its parent.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HKEY key = nullptr;
    const std::uint8_t three[4] = {3, 0, 0, 0};
    // A failed assertion in the child would never reach the parent, so the outcome travels as the
    // exit status. Leaving through _exit also keeps the child from running the fixture's cleanup a
    // second time.
    bool ok = RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr) == ERROR_SUCCESS &&
              RegSetValueExA(key, "MaxResolution", 0, REG_BINARY, three, 4) == ERROR_SUCCESS;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit status, so WIFEXITED is tested first.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  std::uint8_t bytes[4] = {};
  DWORD size = 4;
  EXPECT_EQ(RegQueryValueExA(key, "MaxResolution", nullptr, nullptr, bytes, &size), ERROR_SUCCESS);
  EXPECT_EQ(bytes[0], 3);
  RegCloseKey(key);
}

}  // namespace
