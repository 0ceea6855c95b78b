// Win32 synchronisation services: process mutexes, interlocked counters and
// critical sections.
#pragma once

#include "platform/win32_types.h"

#ifndef _WIN32

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

// A mutex is re-entrant for the thread that owns it: that thread may wait on
// it again and must release it as often. Names are not supported: a named
// mutex fails with ERROR_INVALID_PARAMETER. Failures return null (create) or
// FALSE / WAIT_FAILED and set the last error.
HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner, LPCSTR name);
BOOL WINAPI ReleaseMutex(HANDLE mutex);
// Waits on a mutex; milliseconds may be INFINITE. Other handles fail.
DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// Closes any kernel-object handle; FALSE for one that is unknown or closed.
BOOL WINAPI CloseHandle(HANDLE handle);

// Atomic; each returns the new value.
LONG WINAPI InterlockedIncrement(LONG volatile* addend);
LONG WINAPI InterlockedDecrement(LONG volatile* addend);
// Stores exchange when *destination equals comparand; returns the old value.
LONG WINAPI InterlockedCompareExchange(LONG volatile* destination, LONG exchange, LONG comparand);

// A re-entrant lock within one process.
typedef struct _CRITICAL_SECTION {
  void* lock;  // owned by the critical-section services
} CRITICAL_SECTION, *LPCRITICAL_SECTION;

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section);
void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section);
void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section);
void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section);

#endif  // _WIN32
