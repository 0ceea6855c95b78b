// Win32 global memory: the blocks a plug-in hands to its host, who frees them.
#pragma once

#include "platform/win32_types.h"

#ifndef _WIN32

typedef HANDLE HGLOBAL;

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

// The handle of a block is its address, as for fixed memory on Windows, and
// every block is fixed (GMEM_MOVEABLE is accepted and changes nothing). The
// block's size sits in a small header in front of it, so any copy of these
// services in the process (the host's and a plug-in's) can size and free a
// block that another allocated. Null with ERROR_NOT_ENOUGH_MEMORY on failure.
HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's address; null for a null handle or a handle that is no block.
LPVOID WINAPI GlobalLock(HGLOBAL memory);
// Fixed memory keeps no lock count: FALSE, last error ERROR_SUCCESS.
BOOL WINAPI GlobalUnlock(HGLOBAL memory);
// Null when freed; the handle back, with ERROR_INVALID_HANDLE, for a handle
// that is no live block.
HGLOBAL WINAPI GlobalFree(HGLOBAL memory);
// The size asked of GlobalAlloc; 0 for a handle that is no live block.
SIZE_T WINAPI GlobalSize(HGLOBAL memory);

#endif  // _WIN32
