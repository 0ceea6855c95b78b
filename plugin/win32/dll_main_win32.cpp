// The Windows module's entry point: process attach and detach.
#include <windows.h>

#include "plugin/module_state.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID);

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      attach_module(instance);
      break;
    case DLL_PROCESS_DETACH:
      detach_module();
      break;
    default:
      break;
  }
  return TRUE;
}
