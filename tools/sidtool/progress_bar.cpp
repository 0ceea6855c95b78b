// Drawing of the progress bar.
#include "tools/sidtool/progress_bar.h"

#include <algorithm>
#include <string>

namespace Orvex::Sidtool {

void ProgressBar::show(float fraction) {
  const int percent = static_cast<int>(std::clamp(fraction, 0.0f, 1.0f) * 100.0f);
  if (percent == shown_percent_) return;
  shown_percent_ = percent;
  constexpr int kWidth = 40;
  const int filled = percent * kWidth / 100;
  const std::string bar = std::string(filled, '#') + std::string(kWidth - filled, '.');
  std::fprintf(out_, "\rdecoding [%s] %3d%%", bar.c_str(), percent);
  std::fflush(out_);
}

void ProgressBar::finish() {
  if (shown_percent_ < 0) return;
  std::fputc('\n', out_);
  std::fflush(out_);
  shown_percent_ = -1;
}

}  // namespace Orvex::Sidtool
