// Signal handling and the callbacks of a decode.
#include "tools/sidtool/decode_callbacks.h"

#include <csignal>

namespace Orvex::Sidtool {
namespace {

volatile std::sig_atomic_t stop_flag = 0;

extern "C" void on_stop_signal(int) { stop_flag = 1; }

}  // namespace

void install_stop_handler() {
  std::signal(SIGINT, on_stop_signal);
  std::signal(SIGTERM, on_stop_signal);
}

bool stop_requested() { return stop_flag != 0; }

bool DecodeCallbacks::interrupted() { return stop_requested(); }

std::int32_t DecodeCallbacks::progress(float fraction) {
  // The decoder's end reports completion whether or not the decode got there;
  // the bar shows 100 % only once the file is written (run_decode), and
  // otherwise stays where the decode stopped.
  if (bar_ && !stop_requested() && fraction < 1.0f) bar_->show(fraction);
  return 0;
}

}  // namespace Orvex::Sidtool
