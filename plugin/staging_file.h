// Opening one staging file for writing, in the form that fits the platform.
#pragma once

#include <string>

#include "platform/win32_types.h"

// Opens or creates the file at path, empty, for writing; the handle keeps
// other processes from writing it until it closes, while the decoding
// library may still read it by path, and DeleteFileA on the path succeeds
// while the handle is open. A link, or a file that is not the user's own
// plain file, is neither followed nor written. INVALID_HANDLE_VALUE on
// failure.
HANDLE create_staging_file(const std::string& path);
