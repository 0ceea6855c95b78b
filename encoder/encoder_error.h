// The one place where the encoder turns a refused request into an exception.
#pragma once

#include <string>

namespace Orvex {

// Raised for encoder requests that cannot be met: bad options, sample arrays
// of the wrong shape, coefficients that the format cannot hold.
[[noreturn]] void throw_encoder_error(const std::string& message);

}  // namespace Orvex
