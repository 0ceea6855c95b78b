// Raised when the progress callbacks ask a running decode to stop.
#pragma once

#include "decoder/foundation/exception.h"

namespace Orvex {

class Orvex_ProcessCallbacks;

// "Program interrupt encountered"
class Interrupt : public Exception {
 public:
  Interrupt();
  ~Interrupt() override;
};

// Throws Interrupt when the callbacks ask the running decode to stop; no
// callbacks never ask.
void throw_if_interrupted(Orvex_ProcessCallbacks* callbacks);

}  // namespace Orvex
