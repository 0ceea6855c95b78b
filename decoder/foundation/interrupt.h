// Raised when the progress callbacks ask a running decode to stop.
#pragma once

#include "decoder/foundation/exception.h"

namespace Orvex {

// "Program interrupt encountered"
class Interrupt : public Exception {
 public:
  Interrupt();
  ~Interrupt() override;
};

}  // namespace Orvex
