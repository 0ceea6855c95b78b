// Win32 window services of the headless desktop: window rectangles and
// placement, parents, the desktop window, system metrics and message boxes.
#pragma once

#include "platform/win32_types.h"
#include "platform/win32_window_types.h"

#ifndef _WIN32

typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef ULONG_PTR DWORD_PTR;

typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT, *LPPOINT;

#define LOWORD(value) (static_cast<WORD>(static_cast<DWORD_PTR>(value) & 0xFFFF))
#define HIWORD(value) (static_cast<WORD>((static_cast<DWORD_PTR>(value) >> 16) & 0xFFFF))
#define MAKELONG(low, high)                                        \
  (static_cast<LONG>(static_cast<DWORD>((static_cast<WORD>(low)) | \
                                        (static_cast<DWORD>(static_cast<WORD>(high)) << 16))))
#define MAKEWPARAM(low, high) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(low, high))))

// Window styles.
#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_MINIMIZE 0x20000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_VSCROLL 0x00200000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u
#define WS_OVERLAPPEDWINDOW 0x00CF0000u

// Messages.
#define WM_DESTROY 0x0002u
#define WM_CLOSE 0x0010u
#define WM_SETFONT 0x0030u
#define WM_INITDIALOG 0x0110u
#define WM_COMMAND 0x0111u

// SetWindowPos.
#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<LONG_PTR>(-2)))

#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOREDRAW 0x0008u
#define SWP_NOACTIVATE 0x0010u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u

// GetSystemMetrics.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CYCAPTION 4
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80

// MessageBoxA types and answers.
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_CANCELTRYCONTINUE 0x00000006u
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONERROR 0x00000010u
#define MB_ICONWARNING 0x00000030u
#define MB_ICONINFORMATION 0x00000040u

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDTRYAGAIN 10
#define IDCONTINUE 11

// There is no display: windows are records of one process-wide desktop that
// the host and every module share (see Orvex::Platform::DesktopScript).
// Window handles are numbers, never addresses, so a stale handle finds
// nothing. Calls on a handle that is not a window fail (FALSE, 0 or null);
// these services keep no last-error value.

// The rectangle in screen coordinates, right and bottom exclusive. A
// minimised window sits at the icon position (-32000, -32000).
BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
// (0, 0) to the size of the area inside the frame and caption.
BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
// Moves (x, y: screen coordinates for a top-level window, client
// coordinates of the parent for a child) and sizes the window; its children
// move with it. Of the z-order only the topmost band is kept: HWND_TOPMOST
// and HWND_NOTOPMOST move the window into and out of it. The desktop window
// cannot be placed.
BOOL WINAPI SetWindowPos(HWND window, HWND insert_after, int x, int y, int cx, int cy, UINT flags);
// A child's parent, a popup's owner; null for other windows.
HWND WINAPI GetParent(HWND window);
BOOL WINAPI IsWindow(HWND window);
BOOL WINAPI IsIconic(HWND window);
HWND WINAPI GetDesktopWindow();
// Screen and virtual-screen sizes, caption and dialog-frame sizes and the
// monitor count; 0 for other indexes. Without multiple-monitor support the
// virtual-screen metrics are 0.
int WINAPI GetSystemMetrics(int index);
// Shows nothing: the box is recorded and answered by the desktop's user. A
// null caption reads "Error", as on Windows. An owner that is not a window
// fails with 0.
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

#endif  // _WIN32
