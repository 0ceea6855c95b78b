// Raised when a caller passes an argument that an operation cannot accept.
#include "decoder/foundation/invalid_argument_exception.h"

#include "decoder/foundation/message_format.h"

namespace Orvex {
namespace {

std::string compose(const char* description) {
  std::string text = format_status(0x01000156, {description});
  if (text.size() > InvalidArgumentException::kMaxTextLength)
    text.resize(InvalidArgumentException::kMaxTextLength);
  return text;
}

}  // namespace

InvalidArgumentException::InvalidArgumentException(const char* description)
    : Exception(compose(description)) {}

InvalidArgumentException::~InvalidArgumentException() = default;

}  // namespace Orvex
