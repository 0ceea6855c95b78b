// Address-space limits in forked children.
#include "tests/support/address_space_limit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace Orvex::TestSupport {
namespace {

// The mapped size of this process, from the first field of /proc/self/statm.
std::uint64_t mapped_bytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  // Zero stands for an unknown size, which address_space_limits_available reports as no limits.
  if (!statm) return 0;
  unsigned long long pages = 0;
  const int read = std::fscanf(statm, "%llu", &pages);
  std::fclose(statm);
  // The field counts pages: 2560 pages of 4096 bytes give 10485760 bytes.
  return read == 1 ? pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace

bool address_space_limits_available() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
  return false;
#else
  return mapped_bytes() > 0;
#endif
#else
  return mapped_bytes() > 0;
#endif
}

bool limit_this_process(std::uint64_t absolute_bytes) {
  // Soft and hard limit are equal, so an unprivileged process cannot raise its limit again.
  const rlimit limit{static_cast<rlim_t>(absolute_bytes), static_cast<rlim_t>(absolute_bytes)};
  return setrlimit(RLIMIT_AS, &limit) == 0;
}

bool run_within(std::uint64_t extra_bytes, const std::function<void()>& body) {
  // Output still buffered at the fork would be copied into the child and printed twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (!limit_this_process(mapped_bytes() + extra_bytes)) _exit(3);
    body();
    std::fflush(nullptr);
    // _exit skips exit handlers and stdio flushing, hence the flush before it. HasFailure also
    // counts failures the test recorded before the fork, since the child inherits them.
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  // A child killed by a signal has not exited normally, so a crash gives false.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace Orvex::TestSupport
