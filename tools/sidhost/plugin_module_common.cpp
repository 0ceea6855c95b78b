// Finds the twelve exports of a loaded plug-in module by their plain names.
#include <stdexcept>

#include "tools/sidhost/plugin_module.h"

namespace {

template <typename Proc>
void find_export(void* handle, const char* name, const std::string& path, Proc* out) {
  void* symbol = module_symbol(handle, name);
  if (symbol == nullptr) {
    throw std::runtime_error("the module " + path + " does not export " + name);
  }
  *out = reinterpret_cast<Proc>(symbol);
}

}  // namespace

PlugInExports find_exports(void* handle, const std::string& path) {
  PlugInExports out{};
  find_export(handle, "IDP_Init", path, &out.init);
  find_export(handle, "IDP_GetPlugInInfo", path, &out.get_plugin_info);
  find_export(handle, "IDP_ShowPlugInDialog", path, &out.show_plugin_dialog);
  find_export(handle, "IDP_OpenImage", path, &out.open_image);
  find_export(handle, "IDP_CloseImage", path, &out.close_image);
  find_export(handle, "IDP_GetImageInfo", path, &out.get_image_info);
  find_export(handle, "IDP_GetPageInfo", path, &out.get_page_info);
  find_export(handle, "IDP_PageDecode", path, &out.page_decode);
  find_export(handle, "IDP_PageDecodeStart", path, &out.page_decode_start);
  find_export(handle, "IDP_PageDecodeStep", path, &out.page_decode_step);
  find_export(handle, "IDP_PageDecodeStop", path, &out.page_decode_stop);
  find_export(handle, "IDP_Help", path, &out.help);
  return out;
}

PlugInModule::PlugInModule(const std::string& path) : handle_(load_module(path)) {
  try {
    exports_ = find_exports(handle_, path);
  } catch (...) {
    unload_module(handle_);
    throw;
  }
}

// Like a viewer that keeps its plug-ins for its whole run, the module stays
// loaded; the loader runs its detach (which deletes its staging files) when
// the process ends.
PlugInModule::~PlugInModule() = default;
