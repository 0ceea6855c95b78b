// The module's string table; dialog 101 is described in dialog_resource.h.
#pragma once

#include "platform/win32_resources.h"
#include "plugin/settings_dialog_layout.h"

inline constexpr UINT kDescriptionStringId = ORVEX_DESCRIPTION_STRING_ID;
inline constexpr const char* kPlugInDescription = ORVEX_PLUGIN_DESCRIPTION;

#ifndef _WIN32
// The table the entry point registers for the module at load; the Windows
// module's string table is in its resource script.
const ModuleResources& plugin_resources();
#endif
