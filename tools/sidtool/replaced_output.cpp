// Temporary file beside the output, renamed over it on success.
#include "tools/sidtool/replaced_output.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace Orvex::Sidtool {
namespace {

// The temporary file that a signal handler removes: a fixed buffer, since the
// handler may only call functions that are safe in it (unlink, signal, raise).
char signal_removes[4096] = {};
constexpr int kRemovingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_and_end(int number) {
  ReplacedOutput::remove_from_signal_handler();
  std::signal(number, SIG_DFL);
  std::raise(number);
}

[[noreturn]] void fail(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " '" + path + "': " + std::strerror(errno));
}

// The file that path names, through symbolic links: the rename replaces it,
// not a link to it.
std::string resolved(const std::string& path) {
  std::error_code error;
  const std::filesystem::path target = std::filesystem::canonical(path, error);
  return error ? path : target.string();
}

std::string folder_of(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return folder.empty() ? "." : folder.string();
}

mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

ReplacedOutput::ReplacedOutput(const std::string& path, OnSignal on_signal)
    : target_(resolved(path)) {
  struct stat status {};
  const bool exists = stat(target_.c_str(), &status) == 0;
  if (exists && !S_ISREG(status.st_mode)) {
    writing_path_ = path;  // its extension names the format, whatever it links to
    return;
  }
  // A replaced file keeps its permissions, as writing over it would.
  mode_ = exists ? status.st_mode & 07777 : new_file_mode();
  if (on_signal == OnSignal::kKeep) {
    create_temporary();
    return;
  }
  // The signals wait until the handler knows the file's name; one that came
  // meanwhile is delivered when they are unblocked, and removes the file.
  sigset_t removing, previous;
  sigemptyset(&removing);
  for (int number : kRemovingSignals) sigaddset(&removing, number);
  pthread_sigmask(SIG_BLOCK, &removing, &previous);
  try {
    create_temporary();
    remove_on_signal();
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void ReplacedOutput::create_temporary() {
  const std::filesystem::path name = std::filesystem::path(target_).filename();
  const std::string extension = name.extension().string();
  std::string pattern =
      folder_of(target_) + "/." + name.stem().string() + ".partial-XXXXXX" + extension;
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = mkstemps(buffer.data(), static_cast<int>(extension.size()));
  if (fd < 0) fail("cannot create a file beside", target_);
  close(fd);
  writing_path_ = buffer.data();
  temporary_ = true;
}

ReplacedOutput::~ReplacedOutput() {
  if (signal_removes[0] && writing_path_ == signal_removes) {
    for (int number : kRemovingSignals) std::signal(number, SIG_DFL);
    signal_removes[0] = '\0';
  }
  if (temporary_ && !committed_) unlink(writing_path_.c_str());
}

void ReplacedOutput::commit() {
  if (!temporary_) return;
  if (chmod(writing_path_.c_str(), mode_) != 0) fail("cannot set permissions of", target_);
  if (std::rename(writing_path_.c_str(), target_.c_str()) != 0) fail("cannot replace", target_);
  committed_ = true;
}

std::string ReplacedOutput::explain(const std::string& message) const {
  std::string text = message;
  if (!temporary_) return text;
  for (std::size_t at = text.find(writing_path_); at != std::string::npos;
       at = text.find(writing_path_, at + target_.size())) {
    text.replace(at, writing_path_.size(), target_);
  }
  return text;
}

void ReplacedOutput::remove_from_signal_handler() {
  if (signal_removes[0]) unlink(signal_removes);
}

void ReplacedOutput::remove_on_signal() {
  if (!temporary_ || writing_path_.size() >= sizeof signal_removes) return;
  std::memcpy(signal_removes, writing_path_.c_str(), writing_path_.size() + 1);
  for (int number : kRemovingSignals) std::signal(number, remove_and_end);
}

}  // namespace Orvex::Sidtool
