// Loads a plug-in module with LoadLibraryA and finds its exports by their plain names.
#include <windows.h>

#include <stdexcept>

#include "tools/sidhost/plugin_module.h"

namespace {

template <typename Proc>
void find_export(HMODULE module, const char* name, const std::string& path, Proc* out) {
  FARPROC symbol = GetProcAddress(module, name);
  if (symbol == nullptr) {
    throw std::runtime_error("the module " + path + " does not export " + name);
  }
  *out = reinterpret_cast<Proc>(reinterpret_cast<void*>(symbol));
}

}  // namespace

PlugInModule::PlugInModule(const std::string& path) : handle_(LoadLibraryA(path.c_str())) {
  auto module = static_cast<HMODULE>(handle_);
  if (module == nullptr) {
    throw std::runtime_error("cannot load the module " + path + ": error " +
                             std::to_string(GetLastError()));
  }
  try {
    find_exports([&](const char* name, auto* proc) { find_export(module, name, path, proc); },
                 &exports_);
  } catch (...) {
    FreeLibrary(module);
    throw;
  }
}

// Like a viewer that keeps its plug-ins for its whole run, the module stays
// loaded; its detach (which deletes its staging files) runs when the process
// ends.
PlugInModule::~PlugInModule() = default;
