// A one-line progress bar on standard error, redrawn in place.
#pragma once

#include <cstdio>

namespace Orvex::Sidtool {

class ProgressBar {
 public:
  explicit ProgressBar(std::FILE* out = stderr) : out_(out) {}
  // Draws the bar for a fraction from 0 to 1; redraws only when the shown
  // percentage changes, so that frequent reports cost nothing.
  void show(float fraction);
  // Ends the line if anything was drawn.
  void finish();
  // Whether some bar's line is drawn and not yet ended: a signal handler's
  // message then starts on a line of its own (safe to call in one).
  static bool line_is_open();

 private:
  std::FILE* out_;
  int shown_percent_ = -1;
};

}  // namespace Orvex::Sidtool
