// The settings dialog's procedure and the registry write behind its OK.
#include "plugin/settings_dialog.h"

#include <cstring>

#include "platform/win32_error.h"
#include "platform/win32_registry.h"
#include "plugin/dialog_placement.h"
#include "plugin/dialog_resource.h"
#include "plugin/module_state.h"

namespace {

static_assert(sizeof kResolutionEntries / sizeof kResolutionEntries[0] == kResolutionLimitCount,
              "one entry per row of the resolution limits");

// The dialog takes PlugInLock only for these short reads and writes, so that
// an open on another thread never sees the index or the key change under it.
std::int32_t current_index() {
  PlugInLockGuard lock;
  return module_state().max_resolution_index;
}

void copy_current_key_path(char (&key_path)[kRegistryKeyCapacity]) {
  PlugInLockGuard lock;
  std::memcpy(key_path, module_state().registry_key, sizeof key_path);
  key_path[sizeof key_path - 1] = '\0';
}

void set_current_index(std::int32_t index) {
  PlugInLockGuard lock;
  module_state().max_resolution_index = index;
}

void fill_entries(HWND dialog) {
  for (const char* entry : kResolutionEntries) {
    SendDlgItemMessageA(dialog, kResolutionComboBoxId, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(entry));
  }
  SendDlgItemMessageA(dialog, kResolutionComboBoxId, CB_SETCURSEL,
                      static_cast<WPARAM>(static_cast<INT_PTR>(current_index())), 0);
}

// OK: the selection is in effect at once and stored for later runs. A key
// that cannot be created keeps the dialog open. Without a selection of one
// of the five entries (-1 when none is selected) nothing changes and nothing
// is written: the index must always name a row of the limits.
INT_PTR accept(HWND dialog) {
  LRESULT selection = SendDlgItemMessageA(dialog, kResolutionComboBoxId, CB_GETCURSEL, 0, 0);
  if (selection < 0 || selection >= kResolutionLimitCount) {
    EndDialog(dialog, IDOK);
    return TRUE;
  }
  auto index = static_cast<std::int32_t>(selection);
  set_current_index(index);
  char key_path[kRegistryKeyCapacity];
  copy_current_key_path(key_path);
  if (!store_max_resolution(key_path, index)) return FALSE;
  EndDialog(dialog, IDOK);
  return TRUE;
}

}  // namespace

void show_settings_dialog(HWND parent) {
  DialogBoxParamA(module_state().instance, MAKEINTRESOURCEA(kSettingsDialogId), parent,
                  settings_dialog_procedure, 0);
}

// No exception may leave through the dialog services: a failure inside a
// message leaves the dialog as it is, open.
INT_PTR CALLBACK settings_dialog_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM) try {
  switch (message) {
    case WM_INITDIALOG:
      centre_dialog(dialog);
      fill_entries(dialog);
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wparam) != 0) return FALSE;
      if (LOWORD(wparam) == IDOK) return accept(dialog);
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
} catch (...) {
  return FALSE;
}

bool store_max_resolution(const char* key_path, std::int32_t index) {
  // An empty path would name HKEY_CURRENT_USER itself: IDP_Init has not
  // built the plug-in's key, so there is none to create.
  if (key_path == nullptr || key_path[0] == '\0') return false;
  char no_class[] = "";
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, key_path, 0, no_class, 0, KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  auto value = static_cast<std::uint32_t>(index);
  const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                         static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
  RegSetValueExA(key, kMaxResolutionValueName, 0, REG_BINARY, bytes, sizeof bytes);
  RegCloseKey(key);
  return true;
}
