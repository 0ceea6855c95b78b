// Raised where an object that an operation needs is missing.
#include "decoder/foundation/null_pointer_exception.h"

#include "decoder/foundation/status_codes.h"

namespace Orvex {

NullPointerException::NullPointerException() : Exception(kNullPointerException) {}

NullPointerException::~NullPointerException() = default;

}  // namespace Orvex
