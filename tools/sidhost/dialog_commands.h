// sidhost's settings and help commands: the user at the plug-in's dialog and its help.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/sidhost/plugin_module.h"

// What the user does in the settings dialog: choose an entry and press OK,
// or press Cancel; or nothing at all, leaving the dialog to a person (the
// headless desktop has none, so there it is closed by its close box).
struct SettingsChoice {
  bool cancel = false;
  int entry = 0;
  bool show = false;
};

// "cancel", "show" or an entry number; throws std::invalid_argument otherwise.
SettingsChoice parse_settings_choice(const std::string& text);
// A help request number; throws std::invalid_argument when it is none.
std::int32_t parse_help_request(const std::string& text);

// Opens the settings dialog through IDP_ShowPlugInDialog over a host window
// and plays the choice; prints the entries and selection found, what the
// user did and how the dialog ended.
void run_settings_dialog(std::FILE* out, const PlugInExports& exports,
                         const SettingsChoice& choice);
// Calls IDP_Help and prints its answer, the help shown and any message box.
void run_help_request(std::FILE* out, const PlugInExports& exports, std::int32_t request);
