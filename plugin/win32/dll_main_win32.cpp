// The Windows module's entry point: process attach and detach.
#include <windows.h>

#include "plugin/module_state.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID);

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      create_module_state();
      InitializeCriticalSection(&module_state().lock);
      module_state().instance = instance;
      break;
    case DLL_PROCESS_DETACH:
      // Every staging file goes, each by its path; there is none when
      // IDP_Init never ran or no stream was staged.
      module_state().staging.remove_all();
      DeleteCriticalSection(&module_state().lock);
      destroy_module_state();
      break;
    default:
      break;
  }
  return TRUE;
}
