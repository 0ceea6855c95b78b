// Dialog resource 101: the settings dialog's template, and its announcement to the dialog services.
#pragma once

#include "platform/desktop/win32_dialog.h"

inline constexpr WORD kSettingsDialogId = 101;
inline constexpr int kResolutionComboBoxId = 1000;
inline constexpr WORD kPlugInIconId = 2;

// The template of dialog 101; its caption is "About " and the plug-in's
// display name, which is its description (string 1).
const DialogResource& settings_dialog_resource();

// The entry point announces the module's dialog at load and withdraws it at unload.
void register_dialog_resources(HINSTANCE module);
void unregister_dialog_resources(HINSTANCE module);
