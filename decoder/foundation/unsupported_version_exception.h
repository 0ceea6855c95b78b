// Raised for files of a format version this library cannot read.
#pragma once

#include "decoder/foundation/data_format_exception.h"

namespace Orvex {

// "Unsupported version.", a blank and the detail; also a DataFormatException.
class UnsupportedVersionException : public DataFormatException {
 public:
  // A null detail counts as an empty one.
  explicit UnsupportedVersionException(const char* detail);
  ~UnsupportedVersionException() override;
};

}  // namespace Orvex
