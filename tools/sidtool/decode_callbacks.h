// The callbacks of a sidtool decode: progress to the bar, and the stop query
// answered by Ctrl-C.
#pragma once

#include <cstdint>

#include "decoder/foundation/orvex_process_callbacks.h"
#include "tools/sidtool/progress_bar.h"

namespace Orvex::Sidtool {

class DecodeCallbacks : public Orvex_ProcessCallbacks {
 public:
  // bar may be null: no progress is shown.
  explicit DecodeCallbacks(ProgressBar* bar) : bar_(bar) {}

  bool interrupted() override;
  // Shows fractions below 1 until a stop is requested: completion is the
  // caller's to show, once the output is complete.
  std::int32_t progress(float fraction) override;

 private:
  ProgressBar* bar_;
};

// Makes SIGINT (Ctrl-C) and SIGTERM ask the running decode to stop instead of
// killing the process, so that it ends through the library's Interrupt.
void install_stop_handler();
bool stop_requested();

}  // namespace Orvex::Sidtool
