// Raised when file contents do not follow the format.
#pragma once

#include <string>

#include "decoder/foundation/exception.h"

namespace Orvex {

// "Invalid data format.", optionally followed by a blank and a detail.
class DataFormatException : public Exception {
 public:
  DataFormatException();
  // A null detail counts as an empty one.
  explicit DataFormatException(const char* detail);
  ~DataFormatException() override;

 protected:
  // For subclasses that compose a text of their own.
  struct ComposedText {
    std::string text;
  };
  explicit DataFormatException(const ComposedText& composed);
};

}  // namespace Orvex
