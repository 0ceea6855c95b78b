// HTML Help on the headless desktop: requests are recorded and answered
// with a last error, or with a help window when a viewer is installed.
#include "platform/desktop/html_help.h"

#ifndef _WIN32

#include <sys/stat.h>

#include <string>

#include "platform/desktop/desktop_state.h"
#include "platform/win32_error_codes.h"

using Orvex::Platform::HelpRequest;
using Orvex::Platform::DesktopInternal::Desktop;
using Orvex::Platform::DesktopInternal::desktop;
using Orvex::Platform::DesktopInternal::HelpError;
using Orvex::Platform::DesktopInternal::Window;

namespace {

constexpr LONG kHelpWidth = 640;
constexpr LONG kHelpHeight = 480;

HelpError error(HRESULT hr, const char16_t* description) {
  return HelpError{hr, description, description != nullptr};
}

// Follows symbolic links, so a link to a regular file counts; a directory does not.
bool is_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The viewer keeps one window per help file and brings it up again.
HWND help_window(Desktop& d, HWND caller, const std::string& file) {
  for (auto& [value, window] : d.windows) {
    // Names are compared as they were given, so two spellings of one path get two windows.
    if (window.help_window && window.text == file) {
      window.topmost = true;
      return Orvex::Platform::DesktopInternal::to_handle(value);
    }
  }
  Window window;
  // A known caller becomes the owner, and destroying it then destroys the help window too. An
  // unknown one leaves the window without an owner.
  window.parent = d.find(caller) != nullptr ? caller : nullptr;
  window.help_window = true;
  window.class_name = "HH Parent";
  window.text = file;
  window.style = WS_POPUP | WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  window.topmost = true;
  // Centred on the primary screen: at 1024 by 768 the corner is (192, 144).
  LONG left = (d.screen.width - kHelpWidth) / 2;
  LONG top = (d.screen.height - kHelpHeight) / 2;
  window.rect = RECT{left, top, left + kHelpWidth, top + kHelpHeight};
  return d.add(std::move(window));
}

// The checks run in a fixed order, so a missing file is reported as such even when no viewer is
// installed. Each failure replaces the last error, and success clears it.
HWND show(Desktop& d, HWND caller, LPCSTR file) {
  if (file == nullptr || *file == '\0') {
    d.help_error = error(E_INVALIDARG, u"No help file was named.");
    return nullptr;
  }
  if (!is_file(file)) {
    d.help_error =
        error(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), u"The help file could not be found.");
    return nullptr;
  }
  if (!d.help_viewer) {
    d.help_error = error(E_NOTIMPL, u"No help viewer is installed on this system.");
    return nullptr;
  }
  d.help_error = HelpError();
  return help_window(d, caller, file);
}

HWND report_last_error(Desktop& d, HWND caller, DWORD_PTR data) {
  auto* record = reinterpret_cast<HH_LAST_ERROR*>(data);
  // The caller must set cbStruct beforehand; a smaller record is left untouched and answered with
  // null.
  if (record == nullptr || record->cbStruct < static_cast<int>(sizeof(HH_LAST_ERROR))) {
    return nullptr;
  }
  record->hr = d.help_error.hr;
  // SysAllocString makes a new string that belongs to the caller. The stored error stays, so it
  // can be asked for again.
  record->description =
      d.help_error.has_description ? SysAllocString(d.help_error.description.c_str()) : nullptr;
  // The answer must not be null, as null means failure, so the desktop window stands in for an
  // unknown caller.
  return d.find(caller) != nullptr ? caller : d.desktop_window();
}

void close_all(Desktop& d) {
  // Handles are gathered first because destroy erases from the table being walked.
  std::vector<HWND> open;
  for (const auto& [value, window] : d.windows) {
    if (window.help_window) open.push_back(Orvex::Platform::DesktopInternal::to_handle(value));
  }
  for (HWND window : open) d.destroy(window);
  d.help_error = HelpError();
}

}  // namespace

HWND WINAPI HtmlHelpA(HWND caller, LPCSTR file, UINT command, DWORD_PTR data) {
  Desktop& d = desktop();
  // Held for the whole call. The helpers get the desktop by reference and must not lock it again,
  // since the mutex is not recursive.
  std::lock_guard guard(d.lock);
  HelpRequest request;
  request.caller = caller;
  // Keeps a null file apart from an empty name, which both end up as an empty string in the
  // record.
  request.file_given = file != nullptr;
  request.file = file != nullptr ? file : "";
  request.command = command;
  request.data = data;
  switch (command) {
    case HH_DISPLAY_TOPIC:
    case HH_DISPLAY_TOC:
    case HH_HELP_CONTEXT:
      request.answer = show(d, caller, file);
      break;
    case HH_GET_LAST_ERROR:
      request.answer = report_last_error(d, caller, data);
      break;
    case HH_CLOSE_ALL:
      close_all(d);
      break;
    default:
      d.help_error = error(E_NOTIMPL, u"The help command is not supported.");
      break;
  }
  // Recorded last so that the answer is included; refused and unsupported requests are recorded as
  // well, with a null answer.
  d.help_requests.push_back(request);
  return request.answer;
}

#endif  // _WIN32
