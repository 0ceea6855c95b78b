// Win32 file services for staging files: temporary folder, create, write, delete.
#pragma once

#include "platform/win32_types.h"

#ifndef _WIN32

#ifndef MAX_PATH
#define MAX_PATH 260
#endif

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u

#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u

#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u

// The user's own temporary folder, with a trailing "/": a folder private to
// this user inside $TMPDIR or /tmp (see private_temp_directory). Returns the
// length without the NUL; when the buffer is too small, the size it needs
// (NUL included) without writing; 0 with the last error on failure.
DWORD WINAPI GetTempPathA(DWORD buffer_length, LPSTR buffer);

// Opens or creates a regular file. Links are never followed and new files get
// mode 0600. Share mode 0 locks the file against every other open with these
// services (in any process) until its handle closes, other share modes take a
// shared lock; a conflicting lock fails with ERROR_SHARING_VIOLATION, and then
// the file is left as it was (CREATE_ALWAYS truncates only once locked).
// Attributes and flags are accepted and not stored. Security attributes and
// template must be null. INVALID_HANDLE_VALUE with the last error on failure.
HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD share_mode,
                          LPSECURITY_ATTRIBUTES security, DWORD disposition,
                          DWORD flags_and_attributes, HANDLE template_file);
// Writes all bytes at the file position (overlapped must be null).
BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes, LPDWORD written, LPVOID overlapped);
BOOL WINAPI DeleteFileA(LPCSTR name);

#endif  // _WIN32
