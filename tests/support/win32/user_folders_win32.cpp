// Private per-test user folders on Windows: a fresh temporary folder (TMP and
// TEMP, which GetTempPathA reads) and a clean settings key in the real
// registry.
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <random>

#include "tests/support/user_folders.h"

namespace Orvex::TestSupport {
namespace {

// Every key the tests write lies below this one.
constexpr const char* kTestKeyRoot = "Software\\Orvex Tests";

void remove_test_keys() { RegDeleteTreeA(HKEY_CURRENT_USER, kTestKeyRoot); }

// Removes what can go. A staging file that a still-loaded module holds open
// is only marked for deletion and stays listed until its handle closes, so
// its folder stays too; std::filesystem::remove_all does not return on such
// a folder under Wine.
void remove_tree(const std::string& folder) {
  WIN32_FIND_DATAA entry{};
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = entry.cFileName;
      if (name == "." || name == "..") continue;
      std::string path = folder + "\\" + name;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        remove_tree(path);
      } else {
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(search, &entry));
    FindClose(search);
  }
  RemoveDirectoryA(folder.c_str());
}

}  // namespace

// On Windows the two saved variables are TEMP and TMP; config_home is a
// folder of its own that nothing reads, the registry being the real one.
ScopedUserFolders::ScopedUserFolders()
    : old_config_home_(get_env("TEMP")), old_tmpdir_(get_env("TMP")) {
  static const unsigned stem = std::random_device{}();
  static std::atomic<int> serial{0};
  std::filesystem::path root =
      std::filesystem::temp_directory_path() /
      ("orvex_user_" + std::to_string(stem) + "_" + std::to_string(serial++));
  remove_tree(root.string());
  std::filesystem::create_directories(root / "config");
  std::filesystem::create_directories(root / "tmp");
  root_ = root.string();
  config_home_ = (root / "config").string();
  tmpdir_ = (root / "tmp").string();
  SetEnvironmentVariableA("TMP", tmpdir_.c_str());
  SetEnvironmentVariableA("TEMP", tmpdir_.c_str());
  remove_test_keys();
}

ScopedUserFolders::~ScopedUserFolders() {
  set_env("TEMP", old_config_home_);
  set_env("TMP", old_tmpdir_);
  remove_test_keys();
  remove_tree(root_);
}

bool file_exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace Orvex::TestSupport
