// A plug-in module loaded by path, with its twelve exports found by name.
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

// Finds each export with find(name, &proc), which throws when one is missing.
template <typename Find>
void find_exports(Find&& find, PlugInExports* out) {
  find("IDP_Init", &out->init);
  find("IDP_GetPlugInInfo", &out->get_plugin_info);
  find("IDP_ShowPlugInDialog", &out->show_plugin_dialog);
  find("IDP_OpenImage", &out->open_image);
  find("IDP_CloseImage", &out->close_image);
  find("IDP_GetImageInfo", &out->get_image_info);
  find("IDP_GetPageInfo", &out->get_page_info);
  find("IDP_PageDecode", &out->page_decode);
  find("IDP_PageDecodeStart", &out->page_decode_start);
  find("IDP_PageDecodeStep", &out->page_decode_step);
  find("IDP_PageDecodeStop", &out->page_decode_stop);
  find("IDP_Help", &out->help);
}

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
