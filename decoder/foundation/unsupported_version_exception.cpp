// Raised for files of a format version this library cannot read.
#include "decoder/foundation/unsupported_version_exception.h"

#include "decoder/foundation/status_codes.h"

namespace Orvex {
namespace {

std::string compose(const char* detail) {
  std::string text = status_message(kUnsupportedVersion);
  text += ' ';
  if (detail) text += detail;
  return text;
}

}  // namespace

UnsupportedVersionException::UnsupportedVersionException(const char* detail)
    : DataFormatException(ComposedText{compose(detail)}) {}

UnsupportedVersionException::~UnsupportedVersionException() = default;

}  // namespace Orvex
