// Centring a dialog over its parent window.
#include "plugin/dialog_placement.h"

#include <algorithm>
#include <cstdint>

namespace {

std::int64_t centred(LONG low, LONG high, std::int64_t extent, std::int64_t limit_extent) {
  std::int64_t position = (std::int64_t{low} + high) / 2 - extent / 2;
  std::int64_t limit = limit_extent - extent;
  // The limits start at 0, not at the virtual screen's left or top edge.
  if (std::min(position, limit) < 0) return 0;
  if (position >= limit) return limit;
  return position;
}

// Without multiple-monitor support the virtual-screen metrics are 0 and the
// primary screen takes their place.
void screen_extent(LONG* width, LONG* height) {
  *width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  *height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  if (*width == 0 || *height == 0) {
    *width = GetSystemMetrics(SM_CXSCREEN);
    *height = GetSystemMetrics(SM_CYSCREEN);
  }
}

}  // namespace

DialogPosition centred_position(const RECT& reference, const RECT& dialog, LONG virtual_width,
                                LONG virtual_height) {
  std::int64_t width = std::int64_t{dialog.right} - dialog.left + 1;
  std::int64_t height = std::int64_t{dialog.bottom} - dialog.top + 1;
  // Each result lies in 0 .. a virtual extent, so it fits a LONG.
  return DialogPosition{
      static_cast<LONG>(centred(reference.left, reference.right, width, virtual_width)),
      static_cast<LONG>(centred(reference.top, reference.bottom, height, virtual_height))};
}

void centre_dialog(HWND dialog) {
  HWND reference = GetParent(dialog);
  if (!IsWindow(reference) || IsIconic(reference)) reference = GetDesktopWindow();
  RECT parent_rect{};
  RECT dialog_rect{};
  if (!GetWindowRect(reference, &parent_rect) || !GetWindowRect(dialog, &dialog_rect)) return;
  LONG width = 0;
  LONG height = 0;
  screen_extent(&width, &height);
  DialogPosition position = centred_position(parent_rect, dialog_rect, width, height);
  SetWindowPos(dialog, nullptr, position.x, position.y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
