// Private per-test user folders.
#include "tests/support/user_folders.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace UserFolders {
namespace {

std::optional<std::string> get_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void restore_env(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

}  // namespace

ScopedUserFolders::ScopedUserFolders()
    : old_config_home_(get_env("XDG_CONFIG_HOME")), old_tmpdir_(get_env("TMPDIR")) {
  // A random stem keeps parallel test processes apart, the serial the
  // folders of one process.
  static const unsigned stem = std::random_device{}();
  static std::atomic<int> serial{0};
  std::filesystem::path root =
      std::filesystem::temp_directory_path() /
      ("orvex_user_" + std::to_string(stem) + "_" + std::to_string(serial++));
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
  restore_env("XDG_CONFIG_HOME", old_config_home_);
  restore_env("TMPDIR", old_tmpdir_);
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

ScopedVariable::ScopedVariable(const char* name, const std::optional<std::string>& value)
    : name_(name), old_(get_env(name)) {
  restore_env(name, value);
}

ScopedVariable::~ScopedVariable() { restore_env(name_, old_); }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool file_exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace UserFolders
