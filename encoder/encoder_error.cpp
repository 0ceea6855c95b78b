#include "encoder/encoder_error.h"

#include <stdexcept>

namespace Orvex {

void throw_encoder_error(const std::string& message) { throw std::invalid_argument(message); }

}  // namespace Orvex
