// The module's resources: its string table (and, later, its dialog).
#pragma once

#include "platform/win32_resources.h"

inline constexpr UINT kDescriptionStringId = 1;
inline constexpr const char* kPlugInDescription = "Orvex MrSID Image Import Library";

// The table the entry point registers for the module at load.
const ModuleResources& plugin_resources();
