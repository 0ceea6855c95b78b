// Loads a plug-in module with LoadLibraryA and finds its symbols with GetProcAddress.
#include <windows.h>

#include <stdexcept>

#include "tools/sidhost/plugin_module.h"

void* load_module(const std::string& path) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) {
    throw std::runtime_error("cannot load the module " + path + ": error " +
                             std::to_string(GetLastError()));
  }
  return module;
}

void unload_module(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }

void* module_symbol(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
