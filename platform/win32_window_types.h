// Window handles, which the host passes to the dialog and help exports.
#pragma once

#include "platform/win32_types.h"

#ifndef _WIN32

struct HWND__;
typedef HWND__* HWND;

#endif  // _WIN32
