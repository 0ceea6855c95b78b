// Dialog resource 101: controls in creation (tab) order, in dialog units.
#include "plugin/dialog_resource.h"

#include <array>
#include <string>

#include "plugin/plugin_resources.h"

namespace {

constexpr DWORD kControl = WS_CHILD | WS_VISIBLE;
constexpr int kNoId = -1;

constexpr std::size_t kDisplayNameLength = std::char_traits<char>::length(kPlugInDescription);
constexpr char kCaptionPrefix[] = "About ";

constexpr auto make_caption() {
  std::array<char, sizeof kCaptionPrefix + kDisplayNameLength> caption{};
  std::size_t at = 0;
  for (std::size_t i = 0; kCaptionPrefix[i] != '\0'; ++i) caption[at++] = kCaptionPrefix[i];
  for (std::size_t i = 0; i < kDisplayNameLength; ++i) caption[at++] = kPlugInDescription[i];
  caption[at] = '\0';
  return caption;
}

constexpr auto kCaption = make_caption();

constexpr DialogItemResource kItems[] = {
    {"BUTTON", kNoId, "Orvex MrSID Image Decoding Plug-in", 0, 5, 5, 150, 90,
     kControl | BS_GROUPBOX},
    {"STATIC", kNoId, "Version 2.0", 0, 63, 20, 36, 8, kControl | SS_CENTER | WS_GROUP},
    {"STATIC", kNoId, nullptr, kPlugInIconId, 70, 40, 20, 20,
     kControl | SS_ICON | SS_REALSIZEIMAGE},
    {"BUTTON", kNoId, "Preferred Base Resolution:", 0, 5, 100, 150, 35, kControl | BS_GROUPBOX},
    {"COMBOBOX", kResolutionComboBoxId, nullptr, 0, 10, 115, 139, 114,
     kControl | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {"BUTTON", IDOK, "OK", 0, 50, 150, 50, 14, kControl | BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"BUTTON", IDCANCEL, "Cancel", 0, 105, 150, 50, 14, kControl | BS_PUSHBUTTON | WS_TABSTOP},
};

constexpr DialogResource kSettingsDialog = {
    DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    0,
    0,
    162,
    170,
    kCaption.data(),
    8,
    "MS Sans Serif",
    kItems,
    sizeof kItems / sizeof kItems[0],
};

}  // namespace

const DialogResource& settings_dialog_resource() { return kSettingsDialog; }

void register_dialog_resources(HINSTANCE module) {
  RegisterDialogResource(module, kSettingsDialogId, &kSettingsDialog);
}

void unregister_dialog_resources(HINSTANCE module) {
  UnregisterDialogResource(module, kSettingsDialogId);
}
