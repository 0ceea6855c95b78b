// The library's exception: every failure is thrown as one of its family.
#pragma once

#include <optional>
#include <string>

#include "decoder/foundation/status.h"

namespace Orvex {

// Carries an owned copy of its text, or no text at all; copies own their own.
class Exception {
 public:
  Exception() = default;
  explicit Exception(const char* text);
  explicit Exception(const std::string& text);
  // The catalogue text of code (no text when the code has none).
  explicit Exception(StatusCode code);
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;
  virtual ~Exception();

  // The text, or nullptr when there is none.
  const char* message() const { return text_ ? text_->c_str() : nullptr; }
  void set_message(const char* text);

 private:
  std::optional<std::string> text_;
};

}  // namespace Orvex
