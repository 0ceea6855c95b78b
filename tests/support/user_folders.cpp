// Private per-test user folders.
#include "tests/support/user_folders.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

namespace Orvex::TestSupport {

// Redirects the configuration and temporary folders through environment variables for the object's
// lifetime. The old values are saved before the new ones are set. The environment is shared by the
// whole process, so objects that overlap must be destroyed in reverse order.
ScopedUserFolders::ScopedUserFolders()
    : old_config_home_(get_env("XDG_CONFIG_HOME")), old_tmpdir_(get_env("TMPDIR")) {
  // A random stem keeps parallel test processes apart, the serial the
  // folders of one process.
  static const unsigned stem = std::random_device{}();
  static std::atomic<int> serial{0};
  std::filesystem::path root =
      std::filesystem::temp_directory_path() /
      ("orvex_user_" + std::to_string(stem) + "_" + std::to_string(serial++));
  // Clears leftovers under the same name.
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "config");
  std::filesystem::create_directories(root / "tmp");
  root_ = root.string();
  config_home_ = (root / "config").string();
  tmpdir_ = (root / "tmp").string();
  ::setenv("XDG_CONFIG_HOME", config_home_.c_str(), 1);
  ::setenv("TMPDIR", tmpdir_.c_str(), 1);
}

ScopedUserFolders::~ScopedUserFolders() {
  // Restored before the folder goes, so neither variable names a removed folder.
  set_env("XDG_CONFIG_HOME", old_config_home_);
  set_env("TMPDIR", old_tmpdir_);
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

bool file_exists(const std::string& path) {
  struct stat info {};
  // lstat does not follow links, so a dangling symbolic link counts as existing.
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace Orvex::TestSupport
