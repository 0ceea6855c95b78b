// Folders of the current user: configuration folder and private temporary folder.
#include "platform/posix_paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace Orvex::Platform {
namespace {

// Works out the user's configuration and temporary folders from environment variables and creates
// folders with mode 0700. An environment value counts only when it starts with "/"; otherwise the
// password database or a fixed path takes its place. The temporary path runs from the shared
// folder through the per-user name to open_private_folder, which judges the opened descriptor and
// not the path.
bool absolute(const char* path) { return path != nullptr && path[0] == '/'; }

// The size check keeps the root: "///" shrinks to "/" and not to an empty string.
std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string home_directory() {
  const char* home = std::getenv("HOME");
  if (absolute(home)) return home;
  // getpwuid_r places the strings that entry points to in this buffer, so pw_dir has to be copied
  // out before the buffer goes away.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* result = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
      absolute(result->pw_dir)) {
    return result->pw_dir;
  }
  return "/";
}

}  // namespace

std::string user_config_directory() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (absolute(config)) return without_trailing_slashes(config);
  return without_trailing_slashes(home_directory()) + "/.config";
}

std::string parent_directory(const std::string& path) {
  std::string trimmed = without_trailing_slashes(path);
  std::size_t slash = trimmed.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/a" the only slash is at 0, where substr would give an empty path.
  if (slash == 0) return "/";
  return trimmed.substr(0, slash);
}

bool make_private_directories(const std::string& path) {
  std::string target = without_trailing_slashes(path);
  // Starting at 1 skips the leading slash: "/a/b" makes "/a", then "/a/b" once find returns npos.
  for (std::size_t at = target.find('/', 1);; at = target.find('/', at + 1)) {
    std::string prefix = at == std::string::npos ? target : target.substr(0, at);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (at == std::string::npos) break;
  }
  // EEXIST also arises when a plain file has the name, so the type is checked at the end.
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

std::string shared_temp_directory() {
  const char* tmpdir = std::getenv("TMPDIR");
  return absolute(tmpdir) ? without_trailing_slashes(tmpdir) : "/tmp";
}

std::string private_temp_folder_name() { return "orvex-" + std::to_string(::geteuid()); }

int open_private_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return -1;
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  // mkdir may have met an existing folder, so owner and mode are checked: 0700 passes, 0750 fails.
  bool safe = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
              (info.st_mode & 077) == 0;
  if (!safe) {
    ::close(fd);
    // Set after close, which may change errno.
    errno = EACCES;
    return -1;
  }
  return fd;
}

std::optional<std::string> private_temp_directory() {
  std::string base = shared_temp_directory();
  std::string folder = (base == "/" ? "" : base) + "/" + private_temp_folder_name();
  int fd = open_private_folder(folder);
  if (fd < 0) return std::nullopt;
  ::close(fd);
  return folder;
}

}  // namespace Orvex::Platform
