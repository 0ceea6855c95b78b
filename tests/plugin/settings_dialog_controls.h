// What the tests of the stand-in desktop and of the real one expect of
// dialog 101: its controls in tab order, with their places in dialog units.
#pragma once

#include <iterator>

#include "platform/desktop/win32_dialog.h"

namespace PluginTest {

struct ExpectedControl {
  const char* class_name;  // BUTTON, STATIC, COMBOBOX for the predefined classes
  int id;
  const char* text;
  int image;  // the resource number of an image control, else 0
  int x, y, cx, cy;
  DWORD style;
};

inline constexpr DWORD kVisibleChild = WS_CHILD | WS_VISIBLE;
inline constexpr ExpectedControl kSettingsDialogControls[] = {
    {"BUTTON", -1, "Orvex MrSID Image Decoding Plug-in", 0, 5, 5, 150, 90,
     kVisibleChild | BS_GROUPBOX},
    {"STATIC", -1, "Version 2.0", 0, 63, 20, 36, 8, kVisibleChild | SS_CENTER | WS_GROUP},
    {"STATIC", -1, "", 2, 70, 40, 20, 20, kVisibleChild | SS_ICON | SS_REALSIZEIMAGE},
    {"BUTTON", -1, "Preferred Base Resolution:", 0, 5, 100, 150, 35, kVisibleChild | BS_GROUPBOX},
    {"COMBOBOX", 1000, "", 0, 10, 115, 139, 114,
     kVisibleChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {"BUTTON", IDOK, "OK", 0, 50, 150, 50, 14, kVisibleChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"BUTTON", IDCANCEL, "Cancel", 0, 105, 150, 50, 14, kVisibleChild | BS_PUSHBUTTON | WS_TABSTOP},
};

}  // namespace PluginTest
