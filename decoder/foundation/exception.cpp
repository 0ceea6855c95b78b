// The library's exception: every failure is thrown as one of its family.
#include "decoder/foundation/exception.h"

namespace Orvex {

Exception::Exception(const char* text) { set_message(text); }

Exception::Exception(const std::string& text) : text_(text) {}

Exception::Exception(StatusCode code) { set_message(status_message(code)); }

Exception::~Exception() = default;

void Exception::set_message(const char* text) {
  if (text)
    text_ = text;
  else
    text_.reset();
}

}  // namespace Orvex
