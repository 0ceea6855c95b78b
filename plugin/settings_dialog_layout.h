/* The module's resources as numbers and texts, and dialog 101 control by
   control: written once, read by the resource compiler for the Windows
   module's resource script and by C++ for the dialog template that the
   Linux module announces. Plain preprocessor definitions only, so that
   windres reads this file as well. */
#ifndef ORVEX_PLUGIN_SETTINGS_DIALOG_LAYOUT_H
#define ORVEX_PLUGIN_SETTINGS_DIALOG_LAYOUT_H

#define ORVEX_DESCRIPTION_STRING_ID 1
#define ORVEX_PLUGIN_ICON_ID 2
#define ORVEX_SETTINGS_DIALOG_ID 101
#define ORVEX_RESOLUTION_COMBO_BOX_ID 1000

#define ORVEX_PLUGIN_DESCRIPTION "Orvex MrSID Image Import Library"
/* "About " and the plug-in's display name, its description. */
#define ORVEX_SETTINGS_DIALOG_CAPTION "About Orvex MrSID Image Import Library"

#define ORVEX_SETTINGS_DIALOG_STYLE \
  (DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU)
#define ORVEX_SETTINGS_DIALOG_WIDTH 162
#define ORVEX_SETTINGS_DIALOG_HEIGHT 170
#define ORVEX_SETTINGS_DIALOG_POINT_SIZE 8
#define ORVEX_SETTINGS_DIALOG_FONT "MS Sans Serif"

/* The controls in creation (tab) order, positions and sizes in dialog units.
   TEXT(class, id, text, x, y, width, height, style) is a control with a text,
   IMAGE(class, id, resource, x, y, width, height, style) one that shows an
   image resource. The styles leave out WS_CHILD | WS_VISIBLE, which every
   control has. */
#define ORVEX_SETTINGS_DIALOG_CONTROLS(TEXT, IMAGE)                                             \
  TEXT("BUTTON", -1, "Orvex MrSID Image Decoding Plug-in", 5, 5, 150, 90, BS_GROUPBOX)         \
  TEXT("STATIC", -1, "Version 2.0", 63, 20, 36, 8, SS_CENTER | WS_GROUP)                        \
  IMAGE("STATIC", -1, ORVEX_PLUGIN_ICON_ID, 70, 40, 20, 20, SS_ICON | SS_REALSIZEIMAGE)          \
  TEXT("BUTTON", -1, "Preferred Base Resolution:", 5, 100, 150, 35, BS_GROUPBOX)                \
  TEXT("COMBOBOX", ORVEX_RESOLUTION_COMBO_BOX_ID, "", 10, 115, 139, 114,                        \
       CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP)                                              \
  TEXT("BUTTON", IDOK, "OK", 50, 150, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP)                    \
  TEXT("BUTTON", IDCANCEL, "Cancel", 105, 150, 50, 14, BS_PUSHBUTTON | WS_TABSTOP)

#endif
