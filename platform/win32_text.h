// Win32 text conversion: UTF-16 wide text to the 8-bit code pages.
#pragma once

#include "platform/win32_types.h"

#ifndef _WIN32

// Wide characters are UTF-16 code units, as on Windows, whatever the size of
// wchar_t here.
typedef char16_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef const WCHAR* LPCWCH;
typedef const CHAR* LPCCH;

#define CP_ACP 0u
#define CP_UTF8 65001u

#define WC_ERR_INVALID_CHARS 0x00000080u

#define ERROR_NO_UNICODE_TRANSLATION 1113L

// The ANSI code page of this platform is UTF-8 (its file names and terminals
// use it), so CP_ACP and CP_UTF8 convert alike; other code pages fail with
// ERROR_INVALID_PARAMETER. As for UTF-8 on Windows, default_char and
// used_default_char must be null. A lone surrogate becomes U+FFFD, or fails
// with ERROR_NO_UNICODE_TRANSLATION under WC_ERR_INVALID_CHARS.
// wide_count -1: the text is NUL-terminated and the NUL is converted too.
// out_size 0: answers the bytes needed. A buffer too small gets nothing and
// fails with ERROR_INSUFFICIENT_BUFFER. Returns the bytes written, 0 on failure.
int WINAPI WideCharToMultiByte(UINT code_page, DWORD flags, LPCWCH wide, int wide_count, LPSTR out,
                               int out_size, LPCCH default_char, LPBOOL used_default_char);

#endif  // _WIN32
