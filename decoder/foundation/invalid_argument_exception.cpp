// Raised when a caller passes an argument that an operation cannot accept.
#include "decoder/foundation/invalid_argument_exception.h"

#include "decoder/foundation/message_format.h"
#include "decoder/foundation/status_codes.h"

namespace Orvex {
namespace {

std::string compose(const char* description) {
  std::string text = format_status(kInvalidArgumentPassedToFunction, {description});
  if (text.size() > InvalidArgumentException::kMaxTextLength)
    text.resize(InvalidArgumentException::kMaxTextLength);
  return text;
}

}  // namespace

InvalidArgumentException::InvalidArgumentException(const char* description)
    : Exception(compose(description)) {}

InvalidArgumentException::~InvalidArgumentException() = default;

}  // namespace Orvex
