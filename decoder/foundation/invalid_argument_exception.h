// Raised when a caller passes an argument that an operation cannot accept.
#pragma once

#include <cstddef>

#include "decoder/foundation/exception.h"

namespace Orvex {

// "Invalid argument passed to function: " followed by the description, the
// whole text cut to 999 characters.
class InvalidArgumentException : public Exception {
 public:
  explicit InvalidArgumentException(const char* description);
  ~InvalidArgumentException() override;

  // The longest text this exception carries (its formatting buffer, less the NUL).
  static constexpr std::size_t kMaxTextLength = 999;
};

}  // namespace Orvex
