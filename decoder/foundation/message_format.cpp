// Safe printf-style formatting of catalogue texts with typed arguments.
#include "decoder/foundation/message_format.h"

namespace Orvex {
namespace {

enum class Conversion { kText, kInt, kLong, kUnsigned, kShort };

// Recognises the placeholder at format[0] (just after the '%'); returns its
// length, or 0 when the sequence is not one of ours.
std::size_t parse_placeholder(const char* format, Conversion& conversion) {
  if (format[0] == 's') return conversion = Conversion::kText, 1;
  if (format[0] == 'd') return conversion = Conversion::kInt, 1;
  if (format[0] == 'u') return conversion = Conversion::kUnsigned, 1;
  if (format[0] == 'l' && format[1] == 'd') return conversion = Conversion::kLong, 2;
  if (format[0] == 'h' && format[1] == 'd') return conversion = Conversion::kShort, 2;
  return 0;
}

void append_argument(std::string& out, Conversion conversion, const MessageArgument& arg) {
  if (arg.is_text()) {
    out.append(arg.text());
    return;
  }
  // Integers are narrowed the way printf narrows them for each placeholder.
  switch (conversion) {
    case Conversion::kShort:
      out += std::to_string(static_cast<std::int16_t>(arg.value()));
      break;
    case Conversion::kUnsigned:
      out += std::to_string(static_cast<std::uint32_t>(arg.value()));
      break;
    case Conversion::kInt:
      out += std::to_string(static_cast<std::int32_t>(arg.value()));
      break;
    case Conversion::kText:
    case Conversion::kLong:
      out += std::to_string(arg.value());
      break;
  }
}

}  // namespace

std::string format_message(const char* format, std::initializer_list<MessageArgument> args) {
  std::string out;
  if (!format) return out;
  const MessageArgument* next = args.begin();
  for (const char* p = format; *p;) {
    if (p[0] != '%') {
      out += *p++;
      continue;
    }
    if (p[1] == '%') {
      out += '%';
      p += 2;
      continue;
    }
    Conversion conversion;
    const std::size_t length = parse_placeholder(p + 1, conversion);
    if (length == 0) {
      out += *p++;
      continue;
    }
    if (next != args.end()) append_argument(out, conversion, *next++);
    p += 1 + length;
  }
  return out;
}

std::string format_status(StatusCode code, std::initializer_list<MessageArgument> args) {
  return format_message(status_message(code), args);
}

}  // namespace Orvex
