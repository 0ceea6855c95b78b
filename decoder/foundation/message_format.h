// Safe printf-style formatting of catalogue texts with typed arguments.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "decoder/foundation/status.h"

namespace Orvex {

// One argument of a formatted message: a text or an integer. The placeholder
// decides how an integer is converted, so a mismatch can never read memory the
// way a C variadic call would. An argument only views its text, so it lives
// for the one formatting call it is written in.
class MessageArgument {
 public:
  MessageArgument(const char* text) : text_(text ? text : ""), is_text_(true) {}
  MessageArgument(const std::string& text) : text_(text), is_text_(true) {}
  template <typename Integer>
  requires std::is_integral_v<Integer> MessageArgument(Integer value)
      : value_(static_cast<std::int64_t>(value)) {}

  bool is_text() const { return is_text_; }
  std::string_view text() const { return text_; }
  std::int64_t value() const { return value_; }

 private:
  std::string_view text_;
  std::int64_t value_ = 0;
  bool is_text_ = false;
};

// Expands the placeholders %s, %d, %ld, %u, %hd and %% of format with args in
// order. A placeholder without an argument expands to nothing, unknown
// sequences are copied as they are, and a null format gives an empty text.
std::string format_message(const char* format, std::initializer_list<MessageArgument> args);

// The catalogue text of code formatted with args (empty when it has no text).
std::string format_status(StatusCode code, std::initializer_list<MessageArgument> args);

}  // namespace Orvex
