// The settings dialog: the user's preferred base resolution, kept for this
// process and in the registry for later runs.
#pragma once

#include <cstdint>

#include "platform/desktop/win32_dialog.h"

// The combo box entries; an entry's position is its MaxResolution index.
inline constexpr const char* kResolutionEntries[] = {"256x256", "512x512", "1024x1024", "2048x2048",
                                                     "4096x4096"};

// Runs dialog 101 modally over parent until the user ends it.
void show_settings_dialog(HWND parent);

INT_PTR CALLBACK settings_dialog_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Writes the index as "MaxResolution", 4 little-endian bytes of REG_BINARY,
// under the key, created when missing. False when there is no key path or
// the key cannot be created; the write's own answer is not examined.
bool store_max_resolution(const char* key_path, std::int32_t index);
