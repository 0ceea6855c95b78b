// The staging folder on Windows: the user's own temporary folder, files by path.
#include "plugin/staging_folder.h"

#ifdef _WIN32

#include <utility>

#include "platform/win32_files.h"

namespace {

HANDLE handle_of(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }

}  // namespace

bool StagingFile::write_all(const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    DWORD step = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
    DWORD written = 0;
    if (!WriteFile(handle_of(native_), bytes, step, &written, nullptr) || written == 0) {
      return false;
    }
    bytes += written;
    count -= written;
  }
  return true;
}

void StagingFile::close() {
  if (native_ != -1) CloseHandle(handle_of(native_));
  native_ = -1;
}

StagingFolder::StagingFolder(int fd, std::string path)
    : fd_(fd), path_(std::move(path)), reopen_folder_(path_) {}

StagingFolder::~StagingFolder() = default;

std::shared_ptr<StagingFolder> StagingFolder::open_private() {
  char buffer[MAX_PATH] = {};
  DWORD length = GetTempPathA(sizeof buffer, buffer);
  if (length == 0 || length >= sizeof buffer) return nullptr;
  return std::shared_ptr<StagingFolder>(new StagingFolder(-1, std::string(buffer, length)));
}

std::shared_ptr<StagingFolder> StagingFolder::open_fresh(const std::string&) { return nullptr; }

// No sharing: the file is locked against every other open until it closes.
StagingFile StagingFolder::create(const std::string& name) const {
  HANDLE handle = CreateFileA((path_ + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return StagingFile();
  return StagingFile(reinterpret_cast<std::intptr_t>(handle));
}

void StagingFolder::remove(const std::string& name) const { DeleteFileA((path_ + name).c_str()); }

std::string StagingFolder::reopen_path(const std::string& name) const {
  return reopen_folder_ + name;
}

bool StagingFolder::same_folder_as(const StagingFolder& other) const {
  return path_ == other.path_;
}

#endif  // _WIN32
