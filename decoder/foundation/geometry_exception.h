// Raised by sizes and rectangles given impossible coordinates.
#pragma once

#include "decoder/foundation/exception.h"

namespace Orvex {

class GeometryException : public Exception {
 public:
  explicit GeometryException(const char* text);
  ~GeometryException() override;
};

}  // namespace Orvex
