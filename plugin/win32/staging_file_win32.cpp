// Staging files on Windows, in the user's own temporary folder.
#include <windows.h>

#include "plugin/staging_file.h"

namespace {

// Readers (the library opens the file by path) may share it; other writers
// may not. Delete sharing lets the module remove the file while its handle
// is open: it goes when the handle closes.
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

HANDLE create_staging_file(const std::string& path) {
  // OPEN_ALWAYS rather than CREATE_ALWAYS: nothing is truncated before the
  // file has been checked.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, kShareMode, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  if (!is_own_plain_file(file) || !SetEndOfFile(file)) {
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}
