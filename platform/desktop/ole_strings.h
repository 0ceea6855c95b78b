// OLE strings (BSTR): counted wide texts that one module allocates and another frees.
#pragma once

#include "platform/win32_text.h"
#include "platform/win32_types.h"

#ifdef _WIN32
#include <oleauto.h>
#else

typedef WCHAR OLECHAR;
typedef OLECHAR* BSTR;

// A copy of the NUL-terminated text, with its length kept in front of it;
// null for a null text or when memory is exhausted.
BSTR WINAPI SysAllocString(const OLECHAR* text);
// The length in characters, without the NUL; 0 for null.
UINT WINAPI SysStringLen(BSTR text);
// Null is accepted.
void WINAPI SysFreeString(BSTR text);

#endif  // _WIN32
