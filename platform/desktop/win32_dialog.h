// Win32 dialog services of the headless desktop: dialog resources, modal
// dialogs run against their procedure, and the combo box messages.
#pragma once

#include <cstddef>

#include "platform/desktop/win32_window.h"
#include "platform/win32_types.h"

#ifndef _WIN32

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

#define MAKEINTRESOURCEA(id) \
  (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(id))))
#define IS_INTRESOURCE(name) ((reinterpret_cast<ULONG_PTR>(name) >> 16) == 0)

// Dialog styles.
#define DS_ABSALIGN 0x0001u
#define DS_SETFONT 0x0040u
#define DS_MODALFRAME 0x0080u

// Button, static and combo box styles.
#define BS_PUSHBUTTON 0x00000000u
#define BS_DEFPUSHBUTTON 0x00000001u
#define BS_GROUPBOX 0x00000007u
#define BS_TYPEMASK 0x0000000Fu
#define SS_LEFT 0x00000000u
#define SS_CENTER 0x00000001u
#define SS_ICON 0x00000003u
#define SS_REALSIZEIMAGE 0x00000800u
#define CBS_DROPDOWNLIST 0x0003u

// Notifications, in the high word of WM_COMMAND's first parameter.
#define BN_CLICKED 0
#define CBN_SELCHANGE 1

// Combo box messages and answers.
#define CB_ADDSTRING 0x0143u
#define CB_GETCOUNT 0x0146u
#define CB_GETCURSEL 0x0147u
#define CB_RESETCONTENT 0x014Bu
#define CB_SETCURSEL 0x014Eu
#define CB_ERR (-1)

// Windows finds a dialog template inside the module's file. Here a module
// announces its templates while it is loaded; each must outlive its
// registration. Texts are 8-bit; an icon static names its image by the
// resource number in `image` and has no text.
struct DialogItemResource {
  const char* class_name;  // "BUTTON", "STATIC" or "COMBOBOX"
  int id;                  // -1 for a control that no code addresses
  const char* text;        // null for none
  WORD image;
  SHORT x, y, cx, cy;  // dialog units
  DWORD style;
};

struct DialogResource {
  DWORD style;
  SHORT x, y, cx, cy;  // dialog units; x, y from the owner's client area
  const char* caption;
  WORD point_size;
  const char* font;
  const DialogItemResource* items;
  std::size_t item_count;
};

// A second registration of the same module and number replaces the first.
void RegisterDialogResource(HINSTANCE module, WORD id, const DialogResource* resource);
void UnregisterDialogResource(HINSTANCE module, WORD id);
const DialogResource* FindDialogResource(HINSTANCE module, WORD id);

// Creates the dialog and its controls (every dialog font measures 6 x 13
// pixels of base units: a dialog unit is 1.5 pixels across and 1.625 down),
// sends WM_SETFONT (for DS_SETFONT) and WM_INITDIALOG with `init`, and then
// plays the desktop's user actions (see Orvex::Platform::DesktopScript) until
// the procedure ends the dialog. A user with nothing left to do closes the
// dialog by its close box, which sends WM_CLOSE and then, when the procedure
// leaves that to the dialog manager, the command IDCANCEL. Answers the value
// given to EndDialog; -1 when the template is missing (template_name must be
// a resource number), the owner is not null and not a window, or the dialog
// was still open after its close box (it is then destroyed).
INT_PTR WINAPI DialogBoxParamA(HINSTANCE module, LPCSTR template_name, HWND owner,
                               DLGPROC procedure, LPARAM init);
// Marks the dialog to end with result once the procedure returns.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);
// The first control of the dialog with that id, or null.
HWND WINAPI GetDlgItem(HWND dialog, int id);
// Combo boxes answer CB_ADDSTRING, CB_GETCOUNT, CB_GETCURSEL, CB_SETCURSEL
// and CB_RESETCONTENT (CB_SETCURSEL outside the entries, -1 included, clears
// the selection and answers CB_ERR); a dialog passes the message to its
// procedure. Anything else answers 0.
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam);

#endif  // _WIN32
