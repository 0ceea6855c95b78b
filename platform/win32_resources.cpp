// Win32 resources: a process-wide table of each registered module's resources.
#include "platform/win32_resources.h"

#ifndef _WIN32

#include <cstring>
#include <map>
#include <mutex>

#include "platform/win32_error_codes.h"

namespace {

struct ResourceTable {
  std::mutex lock;
  std::map<HINSTANCE, const ModuleResources*> modules;
};

ResourceTable& table() {
  static ResourceTable instance;
  return instance;
}

const StringResource* find_string(const ModuleResources* resources, UINT id) {
  if (resources == nullptr) return nullptr;
  for (std::size_t i = 0; i < resources->string_count; ++i) {
    if (resources->strings[i].id == id) return &resources->strings[i];
  }
  return nullptr;
}

}  // namespace

void RegisterModuleResources(HINSTANCE module, const ModuleResources* resources) {
  ResourceTable& t = table();
  std::lock_guard guard(t.lock);
  t.modules[module] = resources;
}

void UnregisterModuleResources(HINSTANCE module) {
  ResourceTable& t = table();
  std::lock_guard guard(t.lock);
  t.modules.erase(module);
}

const ModuleResources* FindModuleResources(HINSTANCE module) {
  ResourceTable& t = table();
  std::lock_guard guard(t.lock);
  auto found = t.modules.find(module);
  return found == t.modules.end() ? nullptr : found->second;
}

int WINAPI LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int buffer_max) {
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
  std::size_t room = static_cast<std::size_t>(buffer_max) - 1;
  std::size_t copied = length < room ? length : room;
  std::memcpy(buffer, resource->text, copied);
  buffer[copied] = '\0';
  SetLastError(ERROR_SUCCESS);
  return static_cast<int>(copied);
}

#endif  // _WIN32
