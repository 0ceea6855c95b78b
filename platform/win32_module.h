// Win32 module services: the handle and the file of a loaded module.
#pragma once

#include "platform/win32_types.h"

#ifndef _WIN32

#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002u
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004u

// A module's handle is its load address. Only the form that a module uses to
// find itself is offered: FROM_ADDRESS together with UNCHANGED_REFCOUNT, name
// being an address inside the module. Other flags fail with
// ERROR_INVALID_PARAMETER.
BOOL WINAPI GetModuleHandleExA(DWORD flags, LPCSTR name, HMODULE* module);

// The full path of the module's file (module null: the program's). The path
// is NUL-terminated; a buffer too small gets the truncated path, the result
// size and ERROR_INSUFFICIENT_BUFFER. Otherwise the length without the NUL;
// 0 with the last error when the module is unknown.
DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

#endif  // _WIN32
