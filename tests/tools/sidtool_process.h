// Runs the built sidtool as a child process with its output in pipes, for the
// tests of its subcommands.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/address_space_limit.h"
#include "tests/support/program_run.h"

namespace SidtoolProcess {

inline std::string sidtool_path() { return std::string(ORVEX_BINARY_DIR) + "/tools/sidtool"; }

// Its exit code (-1 when it did not exit normally) and both output streams.
using Result = Orvex::TestSupport::Outcome;

// A running sidtool. Its standard error pipe holds only one page, so that a
// child writing a lot of progress waits for the parent to read.
class Child {
 public:
  // address_space_limit: when not 0, the bytes of address space that the
  // program may map in all (see tests/support/address_space_limit.h). file_size_limit: when not
  // 0, the largest file it may write; a write beyond fails with EFBIG, as one
  // on a full disk fails with ENOSPC.
  explicit Child(const std::vector<std::string>& args, std::uint64_t address_space_limit = 0,
                 std::uint64_t file_size_limit = 0) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
    fcntl(err[1], F_SETPIPE_SZ, 4096);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(err[1], 2);
      const int none = open("/dev/null", O_RDONLY);
      dup2(none, 0);
      if (address_space_limit && !Orvex::TestSupport::limit_this_process(address_space_limit))
        _exit(126);
      if (file_size_limit) {
        std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the program
        const rlimit limit{static_cast<rlim_t>(file_size_limit),
                           static_cast<rlim_t>(file_size_limit)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
      }
      close(out[0]);
      close(err[0]);
      std::vector<std::string> words{sidtool_path()};
      words.insert(words.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~Child() {
    if (pid_ > 0) wait();
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Reads standard error until it holds text, or the child closes it.
  bool read_error_until(const std::string& text) {
    while (result_.err.find(text) == std::string::npos) {
      if (!read_some(err_, result_.err)) return false;
    }
    return true;
  }
  void signal(int number) { kill(pid_, number); }
  pid_t pid() const { return pid_; }

  // Drains both pipes and waits for the exit.
  Result wait() {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    int open_pipes = 2;
    while (open_pipes > 0) {
      poll(fds, 2, -1);
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
          if (!read_some(fds[i].fd, i == 0 ? result_.out : result_.err)) {
            close(fds[i].fd);
            fds[i].fd = -1;
            --open_pipes;
          }
        }
      }
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    result_.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result_;
  }

 private:
  static bool read_some(int fd, std::string& into) {
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  Result result_;
};

inline Result run(const std::vector<std::string>& args, std::uint64_t address_space_limit = 0) {
  return Child(args, address_space_limit).wait();
}

}  // namespace SidtoolProcess
