// Win32 resources: a process-wide table of each registered module's resources.
#include "platform/win32_resources.h"

#ifndef _WIN32

#include <cstring>
#include <mutex>

#include "platform/win32_error_codes.h"

namespace {

// Modules register at load and withdraw at unload, which at process exit
// comes after static objects are destroyed: so the table is plain data with
// no destructor, constant-initialised.
struct Registration {
  HINSTANCE module;
  const ModuleResources* resources;
};
constexpr std::size_t kMaxModules = 256;

std::mutex table_lock;
Registration table[kMaxModules];

// The result points into the table, so callers hold table_lock for as long as they use it.
Registration* find_registration(HINSTANCE module) {
  for (Registration& entry : table) {
    // Null resources mark a free slot. Without that test a null module would match the zeroed
    // slots.
    if (entry.module == module && entry.resources != nullptr) return &entry;
  }
  return nullptr;
}

const StringResource* find_string(const ModuleResources* resources, UINT id) {
  if (resources == nullptr) return nullptr;
  for (std::size_t i = 0; i < resources->string_count; ++i) {
    // The first match wins if an id occurs twice.
    if (resources->strings[i].id == id) return &resources->strings[i];
  }
  return nullptr;
}

}  // namespace

void RegisterModuleResources(HINSTANCE module, const ModuleResources* resources) {
  std::lock_guard guard(table_lock);
  // An existing entry is looked for first, so that a module never occupies two slots. Null
  // resources given here free the slot.
  if (Registration* entry = find_registration(module)) {
    entry->resources = resources;
    return;
  }
  for (Registration& entry : table) {
    if (entry.resources == nullptr) {
      entry = Registration{module, resources};
      return;
    }
  }
}

void UnregisterModuleResources(HINSTANCE module) {
  std::lock_guard guard(table_lock);
  // Clearing the entry makes its slot available again; an unknown module is ignored.
  if (Registration* entry = find_registration(module)) *entry = Registration{};
}

const ModuleResources* FindModuleResources(HINSTANCE module) {
  std::lock_guard guard(table_lock);
  Registration* entry = find_registration(module);
  return entry ? entry->resources : nullptr;
}

int WINAPI LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int buffer_max) {
  // The lock covers only the lookup. The strings are read after it is released, so they must stay
  // in memory until this call ends.
  const StringResource* resource = find_string(FindModuleResources(module), id);
  if (resource == nullptr || resource->text == nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  if (buffer == nullptr || buffer_max <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::size_t length = std::strlen(resource->text);
  // With buffer_max 5, "Hello!" has room for 4 characters: "Hell" and the NUL are written and 4 is
  // returned. With buffer_max 1 the result is 0 as on failure, and only the last error,
  // ERROR_SUCCESS, tells them apart.
  std::size_t room = static_cast<std::size_t>(buffer_max) - 1;
  std::size_t copied = length < room ? length : room;
  std::memcpy(buffer, resource->text, copied);
  buffer[copied] = '\0';
  SetLastError(ERROR_SUCCESS);
  return static_cast<int>(copied);
}

#endif  // _WIN32
