// The plug-in's help: the compiled HTML help file beside the module, and its topics.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win32_window_types.h"

inline constexpr std::int32_t kHelpContentsRequest = 1;
inline constexpr std::int32_t kHelpIndexRequest = 2;
inline constexpr int kContentsTopic = 120;
inline constexpr int kIndexTopic = 121;

// The module's path with ".chm" in place of the extension of its last
// component, or appended when that has none ("\" and "/" both end a
// component). Empty when the result would not fit 260 bytes with its NUL.
std::string help_file_path_for(std::string_view module_path);

// The module whose path names the help file, as IDP_Init hands it over.
void set_help_module(HINSTANCE module);

// IDP_Help: requests 1 and 2 show topics 120 and 121 and answer 0, even when
// help cannot be shown; any other request answers -3 and shows nothing.
std::int32_t answer_help_request(HWND owner, std::int32_t request);

// Shows the topic (0: the table of contents) of the help file, which is
// found once from the module's path. When no help window comes up, the help
// system's description of what went wrong is shown in a message box.
void show_help_topic(HWND owner, int topic);
