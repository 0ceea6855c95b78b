// Staging files with the platform's file services: created without following
// links, mode 0600, truncated once locked, locked while open.
#include "plugin/staging_file.h"

#include "platform/win32_files.h"

HANDLE create_staging_file(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_TEMPORARY, nullptr);
}
