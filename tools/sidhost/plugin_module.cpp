// Loads a plug-in module with dlopen and finds its exports by their plain names.
#include "tools/sidhost/plugin_module.h"

#include <dlfcn.h>

#include <stdexcept>

namespace {

template <typename Proc>
void find_export(void* handle, const char* name, const std::string& path, Proc* out) {
  void* symbol = ::dlsym(handle, name);
  if (symbol == nullptr) {
    throw std::runtime_error("the module " + path + " does not export " + name);
  }
  *out = reinterpret_cast<Proc>(symbol);
}

}  // namespace

PlugInModule::PlugInModule(const std::string& path)
    : handle_(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (handle_ == nullptr) {
    const char* why = ::dlerror();
    throw std::runtime_error("cannot load the module " + path + ": " + (why ? why : "unknown"));
  }
  try {
    find_exports([&](const char* name, auto* proc) { find_export(handle_, name, path, proc); },
                 &exports_);
  } catch (...) {
    ::dlclose(handle_);
    throw;
  }
}

// Like a viewer that keeps its plug-ins for its whole run, the module stays
// loaded; the loader runs its detach (which deletes its staging files) when
// the process ends.
PlugInModule::~PlugInModule() = default;
