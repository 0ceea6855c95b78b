// The staging folder held by descriptor, and its files.
#include "plugin/staging_folder.h"

#ifndef _WIN32

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/posix_paths.h"

namespace {

std::string in_folder(const std::string& folder, const std::string& name) {
  return (folder == "/" ? "" : folder) + "/" + name;
}

}  // namespace

bool StagingFile::write_all(const std::uint8_t* bytes, std::size_t count) {
  int fd = static_cast<int>(native_);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void StagingFile::close() {
  if (native_ != -1) ::close(static_cast<int>(native_));
  native_ = -1;
}

std::shared_ptr<StagingFolder> StagingFolder::open_private() {
  using namespace Orvex::Platform;
  std::string shared = shared_temp_directory();
  std::string own = in_folder(shared, private_temp_folder_name());
  if (int fd = open_private_folder(own); fd >= 0) {
    return std::shared_ptr<StagingFolder>(new StagingFolder(fd, own + "/"));
  }
  // The user's runtime folder is private by definition; a folder of ours
  // inside it is checked all the same.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    std::string folder = in_folder(runtime, "orvex");
    if (int fd = open_private_folder(folder); fd >= 0) {
      return std::shared_ptr<StagingFolder>(new StagingFolder(fd, folder + "/"));
    }
  }
  return open_fresh(shared);
}

// mkdtemp makes a folder that did not exist, mode 0700: no one else can
// have prepared it.
std::shared_ptr<StagingFolder> StagingFolder::open_fresh(const std::string& parent) {
  int parent_fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent_fd < 0) return nullptr;
  std::string pattern = in_folder(parent, Orvex::Platform::private_temp_folder_name() + "-XXXXXX");
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) {
    ::close(parent_fd);
    return nullptr;
  }
  std::string folder(name.data());
  std::string leaf = folder.substr(folder.rfind('/') + 1);
  int fd = ::openat(parent_fd, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_uid != ::geteuid() ||
      (info.st_mode & 077) != 0) {
    if (fd >= 0) ::close(fd);
    ::close(parent_fd);
    return nullptr;
  }
  std::shared_ptr<StagingFolder> held(new StagingFolder(fd, folder + "/"));
  held->parent_fd_ = parent_fd;
  held->leaf_ = leaf;
  return held;
}

// The library opens files by path. /proc/self/fd/N names the held folder
// itself; only where /proc is missing does the folder's own path stand in.
StagingFolder::StagingFolder(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
  std::string through_descriptor = "/proc/self/fd/" + std::to_string(fd_);
  struct stat held {
  }, named{};
  bool proc_works = ::fstat(fd_, &held) == 0 && ::stat(through_descriptor.c_str(), &named) == 0 &&
                    held.st_dev == named.st_dev && held.st_ino == named.st_ino;
  reopen_folder_ = proc_works ? through_descriptor + "/" : path_;
}

StagingFolder::~StagingFolder() {
  ::close(fd_);
  if (parent_fd_ >= 0) {
    // Only an empty folder goes; one still holding files stays.
    ::unlinkat(parent_fd_, leaf_.c_str(), AT_REMOVEDIR);
    ::close(parent_fd_);
  }
}

StagingFile StagingFolder::create(const std::string& name) const {
  // O_NONBLOCK keeps a FIFO under the name from blocking the open.
  int fd =
      ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return StagingFile();
  StagingFile file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    return StagingFile();
  }
  int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0 || ::ftruncate(fd, 0) != 0) {
    return StagingFile();
  }
  return file;
}

void StagingFolder::remove(const std::string& name) const { ::unlinkat(fd_, name.c_str(), 0); }

std::string StagingFolder::reopen_path(const std::string& name) const {
  return reopen_folder_ + name;
}

bool StagingFolder::same_folder_as(const StagingFolder& other) const {
  struct stat mine {
  }, theirs{};
  return ::fstat(fd_, &mine) == 0 && ::fstat(other.fd_, &theirs) == 0 &&
         mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

#endif  // _WIN32
