// The state of the headless desktop, shared by its services (not for callers).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/desktop/desktop_script.h"
#include "platform/desktop/html_help.h"
#include "platform/desktop/win32_dialog.h"

namespace Orvex::Platform::DesktopInternal {

// Non-client sizes of every framed window.
constexpr LONG kCaptionHeight = 18;
constexpr LONG kDialogFrame = 3;
// Where Windows parks a minimised top-level window, and its icon size.
constexpr LONG kIconPosition = -32000;
constexpr LONG kIconWidth = 160;
constexpr LONG kIconHeight = 28;

struct Window {
  HWND parent = nullptr;  // a child's parent, a top-level window's owner
  bool child = false;
  DWORD style = 0;
  std::string class_name;
  std::string text;
  int id = 0;
  WORD image = 0;
  RECT rect{};  // screen coordinates
  RECT restored{};
  bool iconic = false;
  bool topmost = false;
  bool help_window = false;
  UINT position_flags = 0;
  std::vector<HWND> children;  // in creation order
  // Combo boxes.
  std::vector<std::string> entries;
  int selection = -1;
  // Dialogs.
  bool dialog = false;
  DLGPROC procedure = nullptr;
  bool ended = false;
  INT_PTR result = 0;
};

struct HelpError {
  HRESULT hr = S_OK;
  std::u16string description;
  bool has_description = false;
};

// One lock guards all of it; no callback into a dialog procedure runs under it.
struct Desktop {
  std::mutex lock;
  std::map<std::uintptr_t, Window> windows;
  std::uintptr_t next_handle;
  ScreenGeometry screen;
  std::vector<UserAction> user_actions;
  std::deque<int> message_box_answers;
  bool help_viewer = false;
  HelpError help_error;
  std::vector<DialogRecord> dialogs;
  std::vector<MessageBoxRecord> message_boxes;
  std::vector<HelpRequest> help_requests;
  std::map<std::pair<HINSTANCE, WORD>, const DialogResource*> dialog_resources;

  Desktop();
  // The desktop window is the only one left.
  void clear();

  HWND desktop_window() const;
  Window* find(HWND window);
  HWND add(Window window);
  void destroy(HWND window);
  // Moves the window and its descendants by (dx, dy).
  void shift(HWND window, LONG dx, LONG dy);
  // The screen position of the window's client area.
  POINT client_origin(const Window& window) const;
  ControlState control_state(HWND control);
  DialogState dialog_state(HWND dialog);
};

Desktop& desktop();

// Window coordinates stay within LONG whatever a caller asks for.
LONG saturate(std::int64_t value);

HWND to_handle(std::uintptr_t value);
std::uintptr_t from_handle(HWND window);

}  // namespace Orvex::Platform::DesktopInternal
