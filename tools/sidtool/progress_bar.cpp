// Drawing of the progress bar.
#include "tools/sidtool/progress_bar.h"

#include <algorithm>
#include <csignal>
#include <string>

namespace Orvex::Sidtool {
namespace {

// Redraws one line by returning the carriage, and records in a process-wide flag whether that line
// is still open. The flag has the type that a signal handler may read.
volatile std::sig_atomic_t line_open = 0;

}  // namespace

bool ProgressBar::line_is_open() { return line_open != 0; }

void ProgressBar::show(float fraction) {
  const int percent = static_cast<int>(std::clamp(fraction, 0.0f, 1.0f) * 100.0f);
  if (percent == shown_percent_) return;
  shown_percent_ = percent;
  constexpr int kWidth = 40;
  // Rounds down: 99% fills 39 of the 40 cells, so only 100% shows a full bar.
  const int filled = percent * kWidth / 100;
  const std::string bar = std::string(filled, '#') + std::string(kWidth - filled, '.');
  std::fprintf(out_, "\rdecoding [%s] %3d%%", bar.c_str(), percent);
  std::fflush(out_);
  line_open = 1;
}

void ProgressBar::finish() {
  if (shown_percent_ < 0) return;
  std::fputc('\n', out_);
  std::fflush(out_);
  shown_percent_ = -1;
  line_open = 0;
}

}  // namespace Orvex::Sidtool
