// The calling thread's last-error value, as the Win32 services keep it.
#pragma once

#include "platform/win32_types.h"

#ifndef _WIN32

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_NOT_OWNER 288L

DWORD WINAPI GetLastError();
void WINAPI SetLastError(DWORD error);

#endif  // _WIN32
