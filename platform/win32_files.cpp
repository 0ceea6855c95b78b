// Win32 file services over POSIX descriptors, registered as kernel objects.
#include "platform/win32_files.h"

#ifndef _WIN32

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "platform/kernel_object.h"
#include "platform/posix_paths.h"
#include "platform/win32_error_codes.h"

namespace {

// Carries out the Win32 calls for the temporary folder and for opening, writing and deleting files
// with POSIX calls. CreateFileA opens a descriptor, accepts only a regular file, locks it and
// registers it as a kernel object, which WriteFile finds again through the handle. The object owns
// the descriptor, so its destruction closes the file and gives up the lock. Failed system calls
// have their errno turned into a Win32 code for the last error.
class FileObject : public orvex_platform::KernelObject {
 public:
  explicit FileObject(int fd) : fd_(fd) {}
  ~FileObject() override { ::close(fd_); }
  int fd() const { return fd_; }

 private:
  int fd_;
};

DWORD error_from_errno(int error) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case ELOOP:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    // flock with LOCK_NB reports a conflicting lock this way.
    case EWOULDBLOCK:
      return ERROR_SHARING_VIOLATION;
    default:
      return ERROR_WRITE_FAULT;
  }
}

// Leaves out O_TRUNC because open would then empty the file before the lock is held.
// TRUNCATE_EXISTING implies writing, which ftruncate needs: with GENERIC_READ alone it gives
// O_RDWR.
int open_flags(DWORD access, DWORD disposition) {
  int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  bool reads = (access & GENERIC_READ) != 0;
  bool writes = (access & GENERIC_WRITE) != 0 || disposition == TRUNCATE_EXISTING;
  flags |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  switch (disposition) {
    case CREATE_NEW:
      return flags | O_CREAT | O_EXCL;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
      return flags | O_CREAT;
    // Without O_CREAT a missing file fails with ENOENT, which becomes ERROR_FILE_NOT_FOUND.
    default:
      return flags;
  }
}

HANDLE fail(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

DWORD WINAPI GetTempPathA(DWORD buffer_length, LPSTR buffer) {
  std::optional<std::string> folder = Orvex::Platform::private_temp_directory();
  if (!folder) {
    SetLastError(error_from_errno(errno));
    return 0;
  }
  std::string path = *folder + "/";
  DWORD length = static_cast<DWORD>(path.size());
  // "/tmp/orvex-1000/" has length 16: a buffer of 16 gets the answer 17 and no text, a buffer of
  // 17 is filled and gets 16.
  if (buffer == nullptr || buffer_length < length + 1) return length + 1;
  std::memcpy(buffer, path.c_str(), length + 1);
  return length;
}

HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD share_mode,
                          LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD,
                          HANDLE template_file) {
  if (name == nullptr || name[0] == '\0' || security != nullptr || template_file != nullptr ||
      disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
    return fail(ERROR_INVALID_PARAMETER);
  }
  struct stat before {};
  // Has to come before the open, which may create the file and so hide whether it was there.
  bool existed = ::lstat(name, &before) == 0;

  // O_NONBLOCK keeps a FIFO planted under the name from blocking the open;
  // only regular files are accepted.
  int fd = ::open(name, open_flags(access, disposition), 0600);
  if (fd < 0) return fail(error_from_errno(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail(ERROR_ACCESS_DENIED);
  }
  // A flock lock belongs to the single open, so two opens within one process conflict as well.
  int lock = share_mode == 0 ? LOCK_EX : LOCK_SH;
  if (::flock(fd, lock | LOCK_NB) != 0) {
    // Saved first, since close may change errno.
    DWORD error = error_from_errno(errno);
    ::close(fd);
    return fail(error);
  }
  int status = ::fcntl(fd, F_GETFL);
  // The flag was wanted for the open alone; later writes should wait as usual.
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  // Emptying waits for the lock, so a file that another handle has locked keeps its contents.
  if ((disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) &&
      ::ftruncate(fd, 0) != 0) {
    DWORD error = error_from_errno(errno);
    ::close(fd);
    return fail(error);
  }
  auto object = std::make_shared<FileObject>(fd);
  HANDLE handle = orvex_platform::register_kernel_object(object);
  bool reports_existing = disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
  // ERROR_ALREADY_EXISTS comes with a valid handle here: it tells the caller that the file was not
  // new.
  SetLastError(reports_existing && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes, LPDWORD written,
                      LPVOID overlapped) {
  // Cleared first, so that the early failures below report 0 bytes.
  if (written) *written = 0;
  auto object = orvex_platform::find_kernel_object_as<FileObject>(file);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (overlapped != nullptr || (buffer == nullptr && bytes > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const char* next = static_cast<const char*>(buffer);
  DWORD done = 0;
  // write may stop short, so the loop goes on from done; after an error, written tells how many
  // bytes went out before it.
  while (done < bytes) {
    ssize_t n = ::write(object->fd(), next + done, bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (written) *written = done;
      SetLastError(n < 0 ? error_from_errno(errno) : ERROR_DISK_FULL);
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (written) *written = done;
  return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR name) {
  if (name == nullptr || name[0] == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat info {};
  // lstat looks at the name itself, so a link to a folder is not refused and unlink removes just
  // the link.
  if (::lstat(name, &info) == 0 && S_ISDIR(info.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::unlink(name) != 0) {
    SetLastError(error_from_errno(errno));
    return FALSE;
  }
  return TRUE;
}

#endif  // _WIN32
