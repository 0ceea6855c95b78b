// Raised when the progress callbacks ask a running decode to stop.
#include "decoder/foundation/interrupt.h"

namespace Orvex {

Interrupt::Interrupt() : Exception(StatusCode{0x01000005}) {}

Interrupt::~Interrupt() = default;

}  // namespace Orvex
