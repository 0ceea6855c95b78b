// Raised where an object that an operation needs is missing.
#include "decoder/foundation/null_pointer_exception.h"

namespace Orvex {

NullPointerException::NullPointerException() : Exception(StatusCode{0x01000003}) {}

NullPointerException::~NullPointerException() = default;

}  // namespace Orvex
