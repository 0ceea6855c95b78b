/*
 * Wraps Exception so that callers need not include the decoder's header.
 */
#include "encoder/encoder_error.h"

#include "decoder/foundation/exception.h"

namespace Orvex {

void throw_encoder_error(const std::string& message) { throw Exception(message); }

}  // namespace Orvex
