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
    find_export(handle_, "IDP_Init", path, &exports_.init);
    find_export(handle_, "IDP_GetPlugInInfo", path, &exports_.get_plugin_info);
    find_export(handle_, "IDP_ShowPlugInDialog", path, &exports_.show_plugin_dialog);
    find_export(handle_, "IDP_OpenImage", path, &exports_.open_image);
    find_export(handle_, "IDP_CloseImage", path, &exports_.close_image);
    find_export(handle_, "IDP_GetImageInfo", path, &exports_.get_image_info);
    find_export(handle_, "IDP_GetPageInfo", path, &exports_.get_page_info);
    find_export(handle_, "IDP_PageDecode", path, &exports_.page_decode);
    find_export(handle_, "IDP_PageDecodeStart", path, &exports_.page_decode_start);
    find_export(handle_, "IDP_PageDecodeStep", path, &exports_.page_decode_step);
    find_export(handle_, "IDP_PageDecodeStop", path, &exports_.page_decode_stop);
    find_export(handle_, "IDP_Help", path, &exports_.help);
  } catch (...) {
    ::dlclose(handle_);
    throw;
  }
}

// Like a viewer that keeps its plug-ins for its whole run, the module stays
// loaded; the loader runs its detach (which deletes its staging files) when
// the process ends.
PlugInModule::~PlugInModule() = default;
