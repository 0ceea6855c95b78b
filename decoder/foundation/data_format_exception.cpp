// Raised when file contents do not follow the format.
#include "decoder/foundation/data_format_exception.h"

#include "decoder/foundation/status_codes.h"

namespace Orvex {
namespace {

// The blank is added before detail is tested, so a null or empty detail gives the status text with
// a trailing blank, unlike the default constructor's message.
std::string with_detail(const char* detail) {
  std::string text = status_message(kInvalidDataFormat);
  text += ' ';
  if (detail) text += detail;
  return text;
}

}  // namespace

DataFormatException::DataFormatException() : Exception(kInvalidDataFormat) {}

DataFormatException::DataFormatException(const char* detail) : Exception(with_detail(detail)) {}

// The subclass's text is stored as given, without the status text in front.
DataFormatException::DataFormatException(const ComposedText& composed) : Exception(composed.text) {}

DataFormatException::~DataFormatException() = default;

}  // namespace Orvex
