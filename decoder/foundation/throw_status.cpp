// Raising a catalogue status as one of the library's exceptions.
#include "decoder/foundation/throw_status.h"

#include "decoder/foundation/data_format_exception.h"
#include "decoder/foundation/exception.h"
#include "decoder/foundation/invalid_argument_exception.h"
#include "decoder/foundation/unsupported_version_exception.h"

namespace Orvex {

// Turns a status code into its catalogue text and throws that text inside an exception type chosen
// by the caller, or formatted with arguments inside a plain Exception.
template <typename E>
void throw_status(StatusCode code) {
  throw E(status_message(code));
}

// The template body is visible only here, so another exception type needs its own line or its
// callers fail to link.
template void throw_status<Exception>(StatusCode);
template void throw_status<DataFormatException>(StatusCode);
template void throw_status<UnsupportedVersionException>(StatusCode);
template void throw_status<InvalidArgumentException>(StatusCode);

void throw_status(StatusCode code, std::initializer_list<MessageArgument> args) {
  throw Exception(format_status(code, args));
}

}  // namespace Orvex
