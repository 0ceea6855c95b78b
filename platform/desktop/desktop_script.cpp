// The scripting side of the headless desktop.
#include "platform/desktop/desktop_script.h"

#ifndef _WIN32

#include <cstdint>

#include "platform/desktop/desktop_state.h"

namespace Orvex::Platform {

using DesktopInternal::Desktop;
using DesktopInternal::desktop;
using DesktopInternal::Window;

void DesktopScript::reset() {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  d.clear();
}

void DesktopScript::set_screen(const ScreenGeometry& screen) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  d.screen = screen;
  // The desktop window's rectangle follows the screen size; other windows stay where they are.
  if (Window* window = d.find(d.desktop_window())) {
    window->rect = RECT{0, 0, screen.width, screen.height};
  }
}

ScreenGeometry DesktopScript::screen() {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  return d.screen;
}

// The window has no parent or owner, so it goes only when it is destroyed by its own handle or the
// desktop is cleared.
HWND DesktopScript::create_window(const RECT& rect, const std::string& title) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  Window window;
  window.class_name = "OrvexHost";
  window.text = title;
  window.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  window.rect = rect;
  return d.add(std::move(window));
}

bool DesktopScript::minimise(HWND handle) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  Window* window = d.find(handle);
  // Child windows and the desktop window cannot be minimised. An owned top-level window can, since
  // only the child flag counts here.
  if (window == nullptr || window->child || handle == d.desktop_window()) return false;
  // Leaves early so that the icon rectangle does not overwrite the saved one.
  if (window->iconic) return true;
  window->restored = window->rect;
  window->iconic = true;
  window->style |= WS_MINIMIZE;
  using DesktopInternal::saturate;
  // Shifting takes the children along by the same distance: a window at left 100 moves by -32100,
  // and its child at 110 lands at -31990. Windows it merely owns do not move.
  d.shift(handle, saturate(std::int64_t{DesktopInternal::kIconPosition} - window->rect.left),
          saturate(std::int64_t{DesktopInternal::kIconPosition} - window->rect.top));
  window = d.find(handle);
  using DesktopInternal::kIconPosition;
  // The shift kept the window's full size; now it shrinks to the icon, while the children keep
  // theirs.
  window->rect = RECT{kIconPosition, kIconPosition, kIconPosition + DesktopInternal::kIconWidth,
                      kIconPosition + DesktopInternal::kIconHeight};
  return true;
}

bool DesktopScript::restore(HWND handle) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  Window* window = d.find(handle);
  if (window == nullptr || window->child) return false;
  if (!window->iconic) return true;
  RECT restored = window->restored;
  using DesktopInternal::saturate;
  // The reverse of the shift in minimise: from -32000 back to 100 is +32100, which returns the
  // child at -31990 to 110. It must come before rect is replaced, as the distance is measured from
  // the present position.
  d.shift(handle, saturate(std::int64_t{restored.left} - window->rect.left),
          saturate(std::int64_t{restored.top} - window->rect.top));
  window = d.find(handle);
  // Brings back the size as well, which the shift alone would leave at that of the icon.
  window->rect = restored;
  window->iconic = false;
  window->style &= ~WS_MINIMIZE;
  return true;
}

bool DesktopScript::destroy(HWND handle) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  // Desktop::destroy ignores both cases silently, so they are tested here to give the caller an
  // answer.
  if (d.find(handle) == nullptr || handle == d.desktop_window()) return false;
  d.destroy(handle);
  return true;
}

bool DesktopScript::topmost(HWND handle) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  Window* window = d.find(handle);
  return window != nullptr && window->topmost;
}

// Looks at the window's own style bit only, so a minimised window still counts as visible.
bool DesktopScript::visible(HWND handle) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  Window* window = d.find(handle);
  return window != nullptr && (window->style & WS_VISIBLE) != 0;
}

// The text is copied under the lock, so it stays valid when the window goes. An unknown handle
// gives an empty string, just like a window without text.
std::string DesktopScript::text(HWND handle) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  Window* window = d.find(handle);
  return window != nullptr ? window->text : std::string();
}

void DesktopScript::set_user_actions(const std::vector<UserAction>& actions) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  d.user_actions = actions;
}

void DesktopScript::add_message_box_answer(int answer) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  d.message_box_answers.push_back(answer);
}

// Removing the viewer leaves help windows that are already open; only later requests are refused.
void DesktopScript::install_help_viewer(bool installed) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  d.help_viewer = installed;
}

std::vector<DialogRecord> DesktopScript::dialogs() {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  return d.dialogs;
}

std::vector<MessageBoxRecord> DesktopScript::message_boxes() {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  return d.message_boxes;
}

std::vector<HelpRequest> DesktopScript::help_requests() {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  return d.help_requests;
}

std::vector<HWND> DesktopScript::help_windows() {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  std::vector<HWND> open;
  // The table is sorted by handle and handles only grow, so the oldest help window comes first.
  for (const auto& [value, window] : d.windows) {
    if (window.help_window) open.push_back(DesktopInternal::to_handle(value));
  }
  return open;
}

}  // namespace Orvex::Platform

#endif  // _WIN32
