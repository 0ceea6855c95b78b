// Callbacks that forward to two optional plain functions.
#include "decoder/foundation/orvex_default_callbacks.h"

namespace Orvex {

bool Orvex_DefaultCallbacks::interrupted() { return interrupt_ && interrupt_() != 0; }

std::int32_t Orvex_DefaultCallbacks::progress(float fraction) {
  return progress_ ? progress_(fraction) : 0;
}

}  // namespace Orvex
