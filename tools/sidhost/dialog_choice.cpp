// sidhost's arguments of the settings and help commands.
#include <cstdlib>
#include <stdexcept>

#include "tools/sidhost/dialog_commands.h"

namespace {

// Parses the values of the settings and help options, throwing std::invalid_argument for anything
// but the two settings words or a 32-bit decimal number with an optional minus sign.
std::int32_t parse_int32(const std::string& text) {
  std::size_t digits = text.size() - (!text.empty() && text[0] == '-' ? 1 : 0);
  if (digits == 0 || digits > 10 ||
      text.find_first_not_of("0123456789", text[0] == '-' ? 1 : 0) != std::string::npos) {
    throw std::invalid_argument("not a number: \"" + text + "\"");
  }
  long long value = std::strtoll(text.c_str(), nullptr, 10);
  // Ten digits always fit long long, so this sees the true value: 2147483648 is refused,
  // -2147483648 passes.
  if (value < INT32_MIN || value > INT32_MAX) throw std::invalid_argument("out of range: " + text);
  return static_cast<std::int32_t>(value);
}

}  // namespace

SettingsChoice parse_settings_choice(const std::string& text) {
  if (text == "cancel") return SettingsChoice{true, 0, false};
  if (text == "show") return SettingsChoice{false, 0, true};
  return SettingsChoice{false, parse_int32(text)};
}

std::int32_t parse_help_request(const std::string& text) { return parse_int32(text); }
