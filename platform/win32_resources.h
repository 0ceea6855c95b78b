// Win32 resources of a module: its string table.
#pragma once

#include <cstddef>

#include "platform/win32_types.h"

#ifndef _WIN32

// Windows keeps resources inside the module's file. Here a module announces
// its table to the resource services when it is loaded (its entry point does
// this) and withdraws it when it is unloaded.
struct StringResource {
  UINT id;
  const char* text;
};

struct ModuleResources {
  const StringResource* strings;
  std::size_t string_count;
};

// The table must outlive the registration; a second registration of the same
// module replaces the first. Up to 256 modules are registered at once; the
// strings of a module registered beyond that are not found.
void RegisterModuleResources(HINSTANCE module, const ModuleResources* resources);
void UnregisterModuleResources(HINSTANCE module);
// The module's table, or null.
const ModuleResources* FindModuleResources(HINSTANCE module);

// Copies string id of the module's table into buffer, truncated to
// buffer_max - 1 characters and NUL-terminated; returns the characters copied.
// 0 with ERROR_RESOURCE_NAME_NOT_FOUND when the module has no such string,
// with ERROR_INVALID_PARAMETER when there is no room for the NUL.
int WINAPI LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int buffer_max);

#endif  // _WIN32
