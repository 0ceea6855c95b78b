// The state of the headless desktop: the window table and the records.
#include "platform/desktop/desktop_state.h"

#include <limits>

namespace Orvex::Platform::DesktopInternal {
namespace {

constexpr std::uintptr_t kDesktopHandle = 0x00010010;
// Above the desktop's handle, so windows added later can never take its place in the table.
constexpr std::uintptr_t kFirstHandle = 0x00010020;
constexpr std::uintptr_t kHandleStep = 4;

Window desktop_window_record(const ScreenGeometry& screen) {
  Window window;
  window.class_name = "#32769";
  window.style = WS_POPUP | WS_VISIBLE;
  window.rect = RECT{0, 0, screen.width, screen.height};
  return window;
}

bool framed(const Window& window) { return !window.child && (window.style & WS_DLGFRAME) != 0; }
// WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, and both must be set. A captioned window is
// therefore always framed too, but a window with WS_DLGFRAME alone has a frame and no caption.
bool captioned(const Window& window) {
  return !window.child && (window.style & WS_CAPTION) == WS_CAPTION;
}

}  // namespace

// Callers add or subtract in 64 bits and pass the result here, so the sum itself cannot overflow.
// With a 32-bit LONG, 2147483600 + 100 becomes 2147483647.
LONG saturate(std::int64_t value) {
  constexpr std::int64_t kLow = std::numeric_limits<LONG>::min();
  constexpr std::int64_t kHigh = std::numeric_limits<LONG>::max();
  return static_cast<LONG>(value < kLow ? kLow : value > kHigh ? kHigh : value);
}

HWND to_handle(std::uintptr_t value) { return reinterpret_cast<HWND>(value); }
std::uintptr_t from_handle(HWND window) { return reinterpret_cast<std::uintptr_t>(window); }

// clear leaves next_handle alone, so its start is set here, once.
Desktop::Desktop() : next_handle(kFirstHandle) { clear(); }

void Desktop::clear() {
  windows.clear();
  // Must precede the desktop window's record, which takes its size from the screen.
  screen = ScreenGeometry();
  windows[kDesktopHandle] = desktop_window_record(screen);
  user_actions.clear();
  message_box_answers.clear();
  help_viewer = false;
  help_error = HelpError();
  dialogs.clear();
  message_boxes.clear();
  help_requests.clear();
  // Handles are never reused, so a handle kept across a reset finds nothing.
}

HWND Desktop::desktop_window() const { return to_handle(kDesktopHandle); }

Window* Desktop::find(HWND window) {
  auto found = windows.find(from_handle(window));
  return found == windows.end() ? nullptr : &found->second;
}

HWND Desktop::add(Window window) {
  std::uintptr_t value = next_handle;
  next_handle += kHandleStep;
  HWND handle = to_handle(value);
  // A child is entered in its parent's list, while an owned window is known only by its own parent
  // field. With an unknown parent the window is still added, but in no list. This reads window
  // before it is moved into the table.
  if (window.child) {
    if (Window* parent = find(window.parent)) parent->children.push_back(handle);
  }
  windows[value] = std::move(window);
  return handle;
}

void Desktop::destroy(HWND handle) {
  Window* window = find(handle);
  if (window == nullptr || handle == desktop_window()) return;
  // The children are copied and the owned windows collected before anything is erased, because
  // erasing this window ends the life of the list that window points to.
  std::vector<HWND> doomed = window->children;
  for (const auto& [value, other] : windows) {
    if (!other.child && other.parent == handle) doomed.push_back(to_handle(value));
  }
  // Otherwise the parent would keep a dead handle among its children. When the parent itself is
  // being destroyed it has already left the table, and there is nothing to update.
  if (window->child) {
    if (Window* parent = find(window->parent)) std::erase(parent->children, handle);
  }
  windows.erase(from_handle(handle));
  // Each call goes on to the next generation. A handle that an earlier call has already removed is
  // not found and does no harm.
  for (HWND other : doomed) destroy(other);
}

void Desktop::shift(HWND handle, LONG dx, LONG dy) {
  Window* window = find(handle);
  if (window == nullptr) return;
  RECT& r = window->rect;
  r = RECT{saturate(std::int64_t{r.left} + dx), saturate(std::int64_t{r.top} + dy),
           saturate(std::int64_t{r.right} + dx), saturate(std::int64_t{r.bottom} + dy)};
  // Child rectangles are in screen coordinates too, so each must be moved; owned windows are not
  // in this list and stay.
  for (HWND child : window->children) shift(child, dx, dy);
}

// A framed window with a caption at (100, 50) has its client area at (103, 71): 3 for the frame,
// and 3 + 18 downwards. A child's client area starts at its own corner.
POINT Desktop::client_origin(const Window& window) const {
  LONG frame = framed(window) ? kDialogFrame : 0;
  LONG caption = captioned(window) ? kCaptionHeight : 0;
  return POINT{saturate(std::int64_t{window.rect.left} + frame),
               saturate(std::int64_t{window.rect.top} + frame + caption)};
}

ControlState Desktop::control_state(HWND handle) {
  ControlState state;
  if (Window* control = find(handle)) {
    state.id = control->id;
    state.class_name = control->class_name;
    state.text = control->text;
    state.image = control->image;
    state.style = control->style;
    state.rect = control->rect;
  }
  return state;
}

// Takes a copy that outlives the dialog. A combo box appears twice, among the controls and with
// its entries and selection in combo_boxes; an unknown handle gives an empty state.
DialogState Desktop::dialog_state(HWND handle) {
  DialogState state;
  Window* dialog = find(handle);
  if (dialog == nullptr) return state;
  state.rect = dialog->rect;
  for (HWND child : dialog->children) {
    state.controls.push_back(control_state(child));
    Window* control = find(child);
    if (control != nullptr && control->class_name == "COMBOBOX") {
      state.combo_boxes.push_back(ComboBoxState{control->id, control->entries, control->selection});
    }
  }
  return state;
}

namespace {

// Modules still unregister their dialogs while the process exits, after the
// run-time has destroyed statics: so the state is no static object but made
// on first use, and freed when this library itself unloads, which the loader
// does only after every module that links it has run its own unload. The
// lock is constant-initialised and has no destructor.
std::mutex instance_lock;
Desktop* instance = nullptr;

__attribute__((destructor)) void release_desktop() {
  std::lock_guard guard(instance_lock);
  delete instance;
  // A call to desktop() after this makes a new state instead of using the freed one.
  instance = nullptr;
}

}  // namespace

// instance_lock covers only the making of the state. Callers must take the returned desktop's own
// lock before they touch its contents.
Desktop& desktop() {
  std::lock_guard guard(instance_lock);
  if (instance == nullptr) instance = new Desktop();
  return *instance;
}

}  // namespace Orvex::Platform::DesktopInternal
