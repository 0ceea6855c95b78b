// Raised when the progress callbacks ask a running decode to stop.
#include "decoder/foundation/interrupt.h"

#include "decoder/foundation/orvex_process_callbacks.h"
#include "decoder/foundation/status_codes.h"

namespace Orvex {

Interrupt::Interrupt() : Exception(kProgramInterruptEncountered) {}

Interrupt::~Interrupt() = default;

void throw_if_interrupted(Orvex_ProcessCallbacks* callbacks) {
  if (callbacks && callbacks->interrupted()) throw Interrupt();
}

}  // namespace Orvex
