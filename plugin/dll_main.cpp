// The library entry point: process attach and detach, run when the module loads and unloads.
#include "platform/kernel_object.h"
#include "platform/win32_files.h"
#include "platform/win32_module.h"
#include "plugin/dialog_resource.h"
#include "plugin/module_state.h"
#include "plugin/plugin_resources.h"

#define DLL_PROCESS_DETACH 0u
#define DLL_PROCESS_ATTACH 1u
#define DLL_THREAD_ATTACH 2u
#define DLL_THREAD_DETACH 3u

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID);

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      attach_module(instance);
      RegisterModuleResources(instance, &plugin_resources());
      register_dialog_resources(instance);
      break;
    case DLL_PROCESS_DETACH:
      unregister_dialog_resources(instance);
      UnregisterModuleResources(instance);
      detach_module();
#ifndef _WIN32
      // This module's copy of the handle table goes with it: a host that
      // loads and unloads the module again and again must not grow.
      orvex_platform::release_kernel_objects();
#endif
      break;
    default:
      break;
  }
  return TRUE;
}

namespace {

HINSTANCE this_module() {
  static const char marker = 0;
  HMODULE module = nullptr;
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      &marker, &module);
  return module;
}

// The loader runs these when the module is loaded and unloaded, where
// Windows would call DllMain.
__attribute__((constructor)) void process_attach() {
  DllMain(this_module(), DLL_PROCESS_ATTACH, nullptr);
}

__attribute__((destructor)) void process_detach() {
  DllMain(this_module(), DLL_PROCESS_DETACH, nullptr);
}

}  // namespace
