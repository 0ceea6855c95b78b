// Raising a catalogue status as one of the library's exceptions.
#pragma once

#include <initializer_list>

#include "decoder/foundation/message_format.h"
#include "decoder/foundation/status_codes.h"

namespace Orvex {

class Exception;

// Throws E carrying the catalogue text of code. A plain Exception carries the text
// itself; DataFormatException, UnsupportedVersionException and InvalidArgumentException
// (the only others it is made for) lead into it with their own text. Out of line, so
// that a check in a hot loop stays small.
template <typename E = Exception>
[[noreturn]] void throw_status(StatusCode code);

// Throws an Exception carrying format_status(code, args).
[[noreturn]] void throw_status(StatusCode code, std::initializer_list<MessageArgument> args);

}  // namespace Orvex
