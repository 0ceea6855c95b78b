// HtmlHelpA on Windows: the entry of the system's HTML Help control, looked up
// on first use, so that the module loads where no help viewer is installed.
#include <windows.h>
// windows.h first: htmlhelp.h uses its types.
#include <htmlhelp.h>

#include <atomic>

namespace {

using HtmlHelpProc = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);

std::atomic<HtmlHelpProc> entry{nullptr};
std::atomic<bool> looked_up{false};

// The control stays loaded for the rest of the process: a help window the
// call opened runs on its code.
HtmlHelpProc find_entry() {
  if (looked_up.load(std::memory_order_acquire)) return entry.load(std::memory_order_acquire);
  HtmlHelpProc found = nullptr;
  if (HMODULE control = LoadLibraryA("hhctrl.ocx")) {
    found = reinterpret_cast<HtmlHelpProc>(
        reinterpret_cast<void*>(GetProcAddress(control, "HtmlHelpA")));
  }
  entry.store(found, std::memory_order_release);
  looked_up.store(true, std::memory_order_release);
  return found;
}

}  // namespace

// Without the control no help window comes up and the last-error query
// answers nothing.
HWND WINAPI HtmlHelpA(HWND caller, LPCSTR file, UINT command, DWORD_PTR data) {
  HtmlHelpProc proc = find_entry();
  if (proc == nullptr) return nullptr;
  return proc(caller, file, command, data);
}
