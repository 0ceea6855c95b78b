// Scratch folders and files for tests.
#include "tests/support/scratch_folder.h"

#include <atomic>
#include <filesystem>
#include <random>

#include "tests/support/file_bytes.h"

namespace Orvex::TestSupport {

ScratchFolder::ScratchFolder() {
  // A random stem keeps parallel test processes apart; the serial keeps one
  // process's folders apart, and a folder that exists already is skipped.
  static const unsigned stem = std::random_device{}();
  static std::atomic<int> serial{0};
  std::filesystem::path folder;
  do {
    folder = std::filesystem::temp_directory_path() /
             ("orvex_scratch_" + std::to_string(stem) + "_" + std::to_string(serial++));
  } while (!std::filesystem::create_directories(folder));
  path_ = folder.string();
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchFolder::file(const std::string& name) const {
  return (std::filesystem::path(path_) / name).string();
}

ScratchFile::ScratchFile(const std::vector<std::uint8_t>& bytes, const std::string& name)
    : path_(folder_.file(name)) {
  write_file(path_, bytes);
}

}  // namespace Orvex::TestSupport
