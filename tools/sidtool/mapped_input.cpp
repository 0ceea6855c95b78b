// A bus error on the mapped input, reported as a failed decode.
#include "tools/sidtool/mapped_input.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "tools/sidtool/command.h"
#include "tools/sidtool/progress_bar.h"
#include "tools/sidtool/replaced_output.h"

namespace Orvex::Sidtool {
namespace {

// Written before the handler is in place: a handler may only call functions
// that are safe in it (write, unlink, _exit).
char message[4096] = {};
std::size_t message_length = 0;

// To standard error; nothing is left to do when that fails.
void say(const char* text, std::size_t length) {
  const ssize_t written = write(STDERR_FILENO, text, length);
  (void)written;
}

extern "C" void on_bus_error(int number, siginfo_t* info, void*) {
  // A page of a mapped file past its end: the one bus error that a file can cause.
  if (info && info->si_code == BUS_ADRERR) {
    if (ProgressBar::line_is_open()) say("\n", 1);
    say(message, message_length);
    ReplacedOutput::remove_from_signal_handler();
    _exit(kExitFailure);
  }
  signal(number, SIG_DFL);
  raise(number);
}

}  // namespace

void fail_cleanly_if_the_input_is_cut(const std::string& input) {
  const std::string text =
      "sidtool decode: " + input + ": the file was cut short or failed to read during the decode\n";
  message_length = std::min(text.size(), sizeof message);
  std::memcpy(message, text.data(), message_length);
  struct sigaction action {};
  action.sa_sigaction = on_bus_error;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, nullptr);
}

}  // namespace Orvex::Sidtool
