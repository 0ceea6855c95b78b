// Loads a plug-in module with dlopen and finds its symbols with dlsym.
#include "tools/sidhost/plugin_module.h"

#include <dlfcn.h>

#include <stdexcept>

void* load_module(const std::string& path) {
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    throw std::runtime_error("cannot load the module " + path + ": " + (why ? why : "unknown"));
  }
  return handle;
}

void unload_module(void* handle) { ::dlclose(handle); }

void* module_symbol(void* handle, const char* name) { return ::dlsym(handle, name); }
