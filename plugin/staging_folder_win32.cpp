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

namespace {

// Readers may share the file (the library opens it by path, with the C
// run-time's sharing), other writers may not. Delete sharing lets the module
// remove the file while it is open: it goes when its handle closes.
constexpr DWORD kShareMode = FILE_SHARE_READ | FILE_SHARE_DELETE;

// A reparse point (a symbolic link or junction) is opened itself, never its
// target, and a name with several hard links may be another file's second
// name: neither is written.
bool is_own_plain_file(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return false;
  constexpr DWORD kRefused =
      FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY;
  return (info.dwFileAttributes & kRefused) == 0 && info.nNumberOfLinks == 1;
}

}  // namespace

// OPEN_ALWAYS rather than CREATE_ALWAYS: nothing is truncated before the
// file has been checked.
StagingFile StagingFolder::create(const std::string& name) const {
  HANDLE handle =
      CreateFileA((path_ + name).c_str(), GENERIC_WRITE, kShareMode, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return StagingFile();
  if (!is_own_plain_file(handle) || !SetEndOfFile(handle)) {
    CloseHandle(handle);
    return StagingFile();
  }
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
