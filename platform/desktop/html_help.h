// HTML Help: the help viewer's entry point, HtmlHelpA, on the headless desktop.
#pragma once

#include "platform/desktop/ole_strings.h"
#include "platform/desktop/win32_window.h"
#include "platform/win32_types.h"

#ifdef _WIN32
// The Windows module looks HtmlHelpA up in the system's HTML Help control.
#include <htmlhelp.h>
#include <oleauto.h>
// MinGW's htmlhelp.h lacks the record of HH_GET_LAST_ERROR; this is its
// layout from the HTML Help SDK.
typedef struct tagHH_LAST_ERROR {
  int cbStruct;
  HRESULT hr;
  BSTR description;
} HH_LAST_ERROR;
#else

typedef LONG HRESULT;

#define S_OK (static_cast<HRESULT>(0))
#define E_NOTIMPL (static_cast<HRESULT>(0x80004001u))
#define E_INVALIDARG (static_cast<HRESULT>(0x80070057u))
#define HRESULT_FROM_WIN32(error)    \
  (static_cast<HRESULT>(error) <= 0  \
       ? static_cast<HRESULT>(error) \
       : static_cast<HRESULT>((static_cast<DWORD>(error) & 0x0000FFFFu) | 0x80070000u))
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

#define HH_DISPLAY_TOPIC 0x0000u
#define HH_DISPLAY_TOC 0x0001u
#define HH_HELP_CONTEXT 0x000Fu
#define HH_CLOSE_ALL 0x0012u
#define HH_GET_LAST_ERROR 0x0014u

typedef struct tagHH_LAST_ERROR {
  int cbStruct;  // sizeof(HH_LAST_ERROR), set by the caller
  HRESULT hr;
  BSTR description;  // the caller frees it with SysFreeString
} HH_LAST_ERROR;

// HH_DISPLAY_TOPIC, HH_DISPLAY_TOC and HH_HELP_CONTEXT (data: the context
// number) show a help file. This platform has no help viewer unless a test
// installs one (see Orvex::Platform::DesktopScript): without it they show no
// window, answer null and leave a last error with a description; so does a
// missing file. HH_GET_LAST_ERROR fills the HH_LAST_ERROR record that data
// points to (file is not read) and answers a non-null window; it fails with
// null for a missing or short record. HH_CLOSE_ALL closes every help window.
// Every call is recorded; other commands fail with E_NOTIMPL.
HWND WINAPI HtmlHelpA(HWND caller, LPCSTR file, UINT command, DWORD_PTR data);

#endif  // _WIN32
