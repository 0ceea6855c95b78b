// The one place where the encoder turns a refused request into an exception.
#pragma once

#include <string>

namespace Orvex {

// Throws the library's Exception with the message, for encoder requests that
// cannot be met: bad options, sample arrays of the wrong shape.
[[noreturn]] void throw_encoder_error(const std::string& message);

}  // namespace Orvex
