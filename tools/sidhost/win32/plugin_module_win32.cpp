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
    find_export(module, "IDP_Init", path, &exports_.init);
    find_export(module, "IDP_GetPlugInInfo", path, &exports_.get_plugin_info);
    find_export(module, "IDP_ShowPlugInDialog", path, &exports_.show_plugin_dialog);
    find_export(module, "IDP_OpenImage", path, &exports_.open_image);
    find_export(module, "IDP_CloseImage", path, &exports_.close_image);
    find_export(module, "IDP_GetImageInfo", path, &exports_.get_image_info);
    find_export(module, "IDP_GetPageInfo", path, &exports_.get_page_info);
    find_export(module, "IDP_PageDecode", path, &exports_.page_decode);
    find_export(module, "IDP_PageDecodeStart", path, &exports_.page_decode_start);
    find_export(module, "IDP_PageDecodeStep", path, &exports_.page_decode_step);
    find_export(module, "IDP_PageDecodeStop", path, &exports_.page_decode_stop);
    find_export(module, "IDP_Help", path, &exports_.help);
  } catch (...) {
    FreeLibrary(module);
    throw;
  }
}

// Like a viewer that keeps its plug-ins for its whole run, the module stays
// loaded; its detach (which deletes its staging files) runs when the process
// ends.
PlugInModule::~PlugInModule() = default;
