// Win32 text conversion: UTF-16 to UTF-8.
#include "platform/win32_text.h"

#ifndef _WIN32

#include <cstring>
#include <string>

#include "platform/win32_error_codes.h"

namespace {

// Converts UTF-16 to UTF-8 in a temporary string and copies it out only when it fits.
// WideCharToMultiByte checks the arguments and settles the number of units; to_utf8 joins
// surrogate pairs into code points, and append_utf8 encodes each one. Because the whole text is
// converted before out_size is considered, a size query and a real conversion agree on the count,
// and a failed call leaves out untouched.
constexpr char32_t kReplacement = 0xFFFD;

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // For example, U+20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// False when a lone surrogate is met and strict is set.
bool to_utf8(const char16_t* wide, std::size_t count, bool strict, std::string& out) {
  for (std::size_t i = 0; i < count; ++i) {
    char16_t unit = wide[i];
    // The bounds test comes before the look ahead, so a high surrogate in the last position counts
    // as a lone one.
    if (is_high_surrogate(unit) && i + 1 < count && is_low_surrogate(wide[i + 1])) {
      char32_t high = unit - 0xD800u;
      char32_t low = wide[++i] - 0xDC00u;
      // Each half carries 10 bits: D83D DE00 gives high 0x3D and low 0x200, so 0x10000 + 0xF400 +
      // 0x200 = U+1F600.
      append_utf8(out, 0x10000u + (high << 10) + low);
    } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      if (strict) return false;
      append_utf8(out, kReplacement);
    } else {
      append_utf8(out, unit);
    }
  }
  return true;
}

int fail(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

int WINAPI WideCharToMultiByte(UINT code_page, DWORD flags, LPCWCH wide, int wide_count, LPSTR out,
                               int out_size, LPCCH default_char, LPBOOL used_default_char) {
  if (code_page != CP_ACP && code_page != CP_UTF8) return fail(ERROR_INVALID_PARAMETER);
  if ((flags & ~WC_ERR_INVALID_CHARS) != 0 || default_char != nullptr ||
      used_default_char != nullptr) {
    return fail(ERROR_INVALID_PARAMETER);
  }
  if (wide == nullptr || wide_count == 0 || wide_count < -1 || out_size < 0 ||
      (out_size > 0 && out == nullptr)) {
    return fail(ERROR_INVALID_PARAMETER);
  }
  std::size_t count = 0;
  if (wide_count == -1) {
    while (wide[count] != 0) ++count;
    ++count;  // the NUL is converted too
  } else {
    count = static_cast<std::size_t>(wide_count);
  }
  std::string converted;
  if (!to_utf8(wide, count, (flags & WC_ERR_INVALID_CHARS) != 0, converted)) {
    return fail(ERROR_NO_UNICODE_TRANSLATION);
  }
  if (converted.size() > 0x7FFFFFFFu) return fail(ERROR_INSUFFICIENT_BUFFER);
  int needed = static_cast<int>(converted.size());
  // The size query must precede the size test below, which would reject 0 as too small.
  if (out_size == 0) {
    SetLastError(ERROR_SUCCESS);
    return needed;
  }
  if (out_size < needed) return fail(ERROR_INSUFFICIENT_BUFFER);
  // No NUL is added: the output ends with one only if the counted input did.
  std::memcpy(out, converted.data(), converted.size());
  SetLastError(ERROR_SUCCESS);
  return needed;
}

#endif  // _WIN32
