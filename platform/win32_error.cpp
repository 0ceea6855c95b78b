// The calling thread's last-error value, as the Win32 services keep it.
#include "platform/win32_error.h"

#ifndef _WIN32

namespace {
thread_local DWORD last_error = ERROR_SUCCESS;
}

DWORD WINAPI GetLastError() { return last_error; }

void WINAPI SetLastError(DWORD error) { last_error = error; }

#endif  // _WIN32
