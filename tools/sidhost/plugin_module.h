// A plug-in module loaded by path, with its twelve exports found by name: the
// loader of sidhost and of the tests that drive the module as a viewer does.
#pragma once

#include <string>

#include "plugin/host_abi.h"

// What a viewer holds once it has loaded a plug-in.
struct PlugInExports {
  IDP_InitProc init;
  IDP_GetPlugInInfoProc get_plugin_info;
  IDP_ShowPlugInDialogProc show_plugin_dialog;
  IDP_OpenImageProc open_image;
  IDP_CloseImageProc close_image;
  IDP_GetImageInfoProc get_image_info;
  IDP_GetPageInfoProc get_page_info;
  IDP_PageDecodeProc page_decode;
  IDP_PageDecodeStartProc page_decode_start;
  IDP_PageDecodeStepProc page_decode_step;
  IDP_PageDecodeStopProc page_decode_stop;
  IDP_HelpProc help;
};

// The system's module calls (dlopen and dlsym, or LoadLibraryA and
// GetProcAddress). load_module throws std::runtime_error naming the module
// and why it cannot be loaded; module_symbol gives null for a name the module
// does not export.
void* load_module(const std::string& path);
void unload_module(void* handle);
void* module_symbol(void* handle, const char* name);

// The twelve exports of a loaded module; throws std::runtime_error naming the
// module and the first export it lacks.
PlugInExports find_exports(void* handle, const std::string& path);

class PlugInModule {
 public:
  // Throws std::runtime_error naming the module and what is missing. The
  // module stays loaded until the process ends.
  explicit PlugInModule(const std::string& path);
  PlugInModule(const PlugInModule&) = delete;
  PlugInModule& operator=(const PlugInModule&) = delete;
  ~PlugInModule();

  const PlugInExports& exports() const { return exports_; }

 private:
  void* handle_;
  PlugInExports exports_{};
};
