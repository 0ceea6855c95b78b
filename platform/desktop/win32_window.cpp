// Win32 window services over the headless desktop's window table.
#include "platform/desktop/win32_window.h"

#ifndef _WIN32

#include <algorithm>
#include <cstdint>

#include "platform/desktop/desktop_state.h"

using Orvex::Platform::MessageBoxRecord;
using Orvex::Platform::DesktopInternal::Desktop;
using Orvex::Platform::DesktopInternal::desktop;
using Orvex::Platform::DesktopInternal::saturate;
using Orvex::Platform::DesktopInternal::Window;

namespace {

// The answer MessageBoxA gives when no answer is queued: the first button of the box. The mask
// drops the icon bits, so MB_YESNO with MB_ICONWARNING (0x34) is still read as 4 and gives IDYES.
int first_button(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
      return IDYES;
    case MB_RETRYCANCEL:
      return IDRETRY;
    case MB_CANCELTRYCONTINUE:
      return IDCANCEL;
    default:
      return IDOK;
  }
}

}  // namespace

BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  Window* found = d.find(window);
  if (found == nullptr || rect == nullptr) return FALSE;
  *rect = found->rect;
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  Window* found = d.find(window);
  if (found == nullptr || rect == nullptr) return FALSE;
  POINT origin = d.client_origin(*found);
  // Derived from where the client area starts: with the window's left edge at 100 and the client
  // origin at 103, the frame is 3 and a 200-pixel window has a client width of 194.
  LONG frame = origin.x - found->rect.left;  // as wide at the bottom as at the sides
  LONG width = found->rect.right - found->rect.left - 2 * frame;
  // origin.y already lies below the top frame and the caption, so only the bottom frame is still
  // to be taken off. Windows smaller than their frame are clamped to 0 below.
  LONG height = found->rect.bottom - origin.y - frame;
  *rect = RECT{0, 0, std::max<LONG>(width, 0), std::max<LONG>(height, 0)};
  return TRUE;
}

BOOL WINAPI SetWindowPos(HWND window, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  Window* found = d.find(window);
  if (found == nullptr || window == d.desktop_window()) return FALSE;
  // The size is set from the current left and top before any move, so the shift below carries the
  // finished rectangle along. A negative size counts as 0, and the 64-bit sums cannot overflow
  // before they are narrowed.
  if ((flags & SWP_NOSIZE) == 0) {
    found->rect.right = saturate(std::int64_t{found->rect.left} + std::max(cx, 0));
    found->rect.bottom = saturate(std::int64_t{found->rect.top} + std::max(cy, 0));
  }
  if ((flags & SWP_NOMOVE) == 0) {
    POINT origin{0, 0};
    if (found->child) {
      if (Window* parent = d.find(found->parent)) origin = d.client_origin(*parent);
    }
    // shift takes a distance, not a position. For a child at left 45 whose parent's client area
    // starts at 50, x = 10 means screen position 60, so dx is 15.
    std::int64_t dx = std::int64_t{origin.x} + x - found->rect.left;
    std::int64_t dy = std::int64_t{origin.y} + y - found->rect.top;
    d.shift(window, saturate(dx), saturate(dy));
    found = d.find(window);
  }
  // Other values, such as HWND_TOP and HWND_BOTTOM, leave the topmost mark as it is.
  if ((flags & SWP_NOZORDER) == 0) {
    if (insert_after == HWND_TOPMOST) found->topmost = true;
    if (insert_after == HWND_NOTOPMOST) found->topmost = false;
  }
  if (flags & SWP_SHOWWINDOW) found->style |= WS_VISIBLE;
  // Runs after the show test, so hiding wins when both flags are given.
  if (flags & SWP_HIDEWINDOW) found->style &= ~WS_VISIBLE;
  // Keeps the flags of the latest successful call; DialogBoxParamA copies them into the dialog's
  // record.
  found->position_flags = flags;
  return TRUE;
}

HWND WINAPI GetParent(HWND window) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  Window* found = d.find(window);
  if (found == nullptr) return nullptr;
  // An overlapped window may have an owner in its parent field, but that is not reported here. A
  // parent that is no longer in the table reads as null.
  if (found->child || (found->style & WS_POPUP) != 0) {
    return d.find(found->parent) != nullptr ? found->parent : nullptr;
  }
  return nullptr;
}

BOOL WINAPI IsWindow(HWND window) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  return d.find(window) != nullptr ? TRUE : FALSE;
}

BOOL WINAPI IsIconic(HWND window) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  Window* found = d.find(window);
  return found != nullptr && found->iconic ? TRUE : FALSE;
}

HWND WINAPI GetDesktopWindow() { return desktop().desktop_window(); }

int WINAPI GetSystemMetrics(int index) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  const auto& screen = d.screen;
  const RECT& virt = screen.virtual_screen;
  bool multi = screen.multiple_monitors;
  switch (index) {
    case SM_CXSCREEN:
      return screen.width;
    case SM_CYSCREEN:
      return screen.height;
    case SM_CYCAPTION:
      return Orvex::Platform::DesktopInternal::kCaptionHeight;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return Orvex::Platform::DesktopInternal::kDialogFrame;
    case SM_XVIRTUALSCREEN:
      return multi ? virt.left : 0;
    case SM_YVIRTUALSCREEN:
      return multi ? virt.top : 0;
    // The right edge is exclusive, so a virtual screen from -1280 to 1920 is 3200 wide.
    case SM_CXVIRTUALSCREEN:
      return multi ? virt.right - virt.left : 0;
    case SM_CYVIRTUALSCREEN:
      return multi ? virt.bottom - virt.top : 0;
    case SM_CMONITORS:
      return multi ? screen.monitors : 0;
    default:
      return 0;
  }
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  if (owner != nullptr && d.find(owner) == nullptr) return 0;
  MessageBoxRecord record;
  record.owner = owner;
  record.text = text != nullptr ? text : "";
  record.caption = caption != nullptr ? caption : "Error";
  record.type = type;
  // Queued answers are used up in order, one for each box; once they run out, the first button is
  // pressed. A box refused for a bad owner uses none and is not recorded.
  if (d.message_box_answers.empty()) {
    record.answer = first_button(type);
  } else {
    record.answer = d.message_box_answers.front();
    d.message_box_answers.pop_front();
  }
  d.message_boxes.push_back(record);
  return record.answer;
}

#endif  // _WIN32
