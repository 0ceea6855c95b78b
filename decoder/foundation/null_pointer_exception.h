// Raised where an object that an operation needs is missing.
#pragma once

#include "decoder/foundation/exception.h"

namespace Orvex {

// "Null pointer exception"
class NullPointerException : public Exception {
 public:
  NullPointerException();
  ~NullPointerException() override;
};

}  // namespace Orvex
