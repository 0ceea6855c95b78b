// The library's exception: every failure is thrown as one of its family.
#include "decoder/foundation/exception.h"

#include "decoder/foundation/data_format_exception.h"
#include "decoder/foundation/invalid_argument_exception.h"
#include "decoder/foundation/unsupported_version_exception.h"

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

template <typename E>
void throw_status(StatusCode code) {
  throw E(status_message(code));
}

template void throw_status<Exception>(StatusCode);
template void throw_status<DataFormatException>(StatusCode);
template void throw_status<UnsupportedVersionException>(StatusCode);
template void throw_status<InvalidArgumentException>(StatusCode);

}  // namespace Orvex
