// Dialog resource 101: the settings dialog's ids, its template, and its announcement to the dialog
// services.
#pragma once

#include "platform/desktop/win32_dialog.h"
#include "plugin/settings_dialog_layout.h"

inline constexpr WORD kSettingsDialogId = ORVEX_SETTINGS_DIALOG_ID;
inline constexpr int kResolutionComboBoxId = ORVEX_RESOLUTION_COMBO_BOX_ID;
inline constexpr WORD kPlugInIconId = ORVEX_PLUGIN_ICON_ID;

// On Windows the template is the module's own resource, compiled from its
// resource script; elsewhere the module announces this one.
#ifndef _WIN32
// The template of dialog 101; its caption is "About " and the plug-in's
// display name, which is its description (string 1).
const DialogResource& settings_dialog_resource();

// The entry point announces the module's dialog at load and withdraws it at unload.
void register_dialog_resources(HINSTANCE module);
void unregister_dialog_resources(HINSTANCE module);
#endif
