// Win32 modal dialogs on the headless desktop: the dialog manager's loop
// plays the desktop user's actions against the dialog procedure.
#include "platform/desktop/win32_dialog.h"

#ifndef _WIN32

#include <cstdint>
#include <vector>

#include "platform/desktop/desktop_state.h"

using Orvex::Platform::DialogRecord;
using Orvex::Platform::UserAction;
using Orvex::Platform::DesktopInternal::Desktop;
using Orvex::Platform::DesktopInternal::desktop;
using Orvex::Platform::DesktopInternal::kCaptionHeight;
using Orvex::Platform::DesktopInternal::kDialogFrame;
using Orvex::Platform::DesktopInternal::Window;

namespace {

// Every dialog font: 6 x 13 pixels of base units; a dialog unit is a quarter
// of the width and an eighth of the height.
constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;

// Rounds to the nearest pixel, as MulDiv does.
LONG scale(SHORT units, int numerator, int denominator) {
  std::int64_t product = static_cast<std::int64_t>(units) * numerator;
  std::int64_t half = denominator / 2;
  // Halves round away from zero. scale(3, 13, 8) is (39 + 4) / 8 = 5; scale(-1, 6, 4) is -((6 + 2)
  // / 4) = -2, where the plain division would give -1.
  return static_cast<LONG>(product >= 0 ? (product + half) / denominator
                                        : -((-product + half) / denominator));
}

LONG horizontal(SHORT units) { return scale(units, kBaseUnitX, 4); }
LONG vertical(SHORT units) { return scale(units, kBaseUnitY, 8); }

// A dialog's owner is always a top-level window.
HWND top_level(Desktop& d, HWND window) {
  // Climbs from child to parent until it meets a window that is not a child. A handle that finds
  // nothing, such as a null owner, comes back unchanged.
  Window* found = d.find(window);
  while (found != nullptr && found->child) {
    window = found->parent;
    found = d.find(window);
  }
  return window;
}

// Enters the dialog first and then its controls in template order, since each control needs the
// dialog's handle as its parent. The caller holds d.lock.
HWND create_dialog(Desktop& d, const DialogResource& resource, HWND owner, DLGPROC procedure) {
  Window dialog;
  dialog.parent = owner;
  dialog.dialog = true;
  dialog.procedure = procedure;
  dialog.class_name = "#32770";
  dialog.text = resource.caption != nullptr ? resource.caption : "";
  // The dialog stays hidden while the procedure handles WM_INITDIALOG; DialogBoxParamA sets
  // WS_VISIBLE afterwards.
  dialog.style = resource.style & ~WS_VISIBLE;
  if (resource.style & DS_MODALFRAME) dialog.style |= WS_DLGFRAME;
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared: a dialog
  // with only the frame bit gets no caption height.
  bool caption = (dialog.style & WS_CAPTION) == WS_CAPTION;
  bool frame = (dialog.style & WS_DLGFRAME) != 0;
  POINT origin{0, 0};
  // Without an owner, or with DS_ABSALIGN, the template's position counts from the screen's (0,
  // 0).
  if (Window* found = d.find(owner); found != nullptr && (resource.style & DS_ABSALIGN) == 0) {
    origin = d.client_origin(*found);
  }
  LONG left = origin.x + horizontal(resource.x);
  LONG top = origin.y + vertical(resource.y);
  // The template gives the size of the client area, so the frame is added on both sides and the
  // caption on top. A cx of 100 units is 150 pixels plus two frames; a cy of 80 is 130 pixels plus
  // two frames and the caption.
  LONG width = horizontal(resource.cx) + (frame ? 2 * kDialogFrame : 0);
  LONG height =
      vertical(resource.cy) + (frame ? 2 * kDialogFrame : 0) + (caption ? kCaptionHeight : 0);
  dialog.rect = RECT{left, top, left + width, top + height};
  HWND handle = d.add(std::move(dialog));

  // Rectangles are kept in screen coordinates, while the items are placed relative to the dialog's
  // client area.
  POINT client = d.client_origin(*d.find(handle));
  for (std::size_t i = 0; i < resource.item_count; ++i) {
    const DialogItemResource& item = resource.items[i];
    Window control;
    control.parent = handle;
    control.child = true;
    control.class_name = item.class_name != nullptr ? item.class_name : "";
    control.text = item.text != nullptr ? item.text : "";
    control.id = item.id;
    control.image = item.image;
    control.style = item.style | WS_CHILD;
    LONG x = client.x + horizontal(item.x);
    LONG y = client.y + vertical(item.y);
    control.rect = RECT{x, y, x + horizontal(item.cx), y + vertical(item.cy)};
    d.add(std::move(control));
  }
  return handle;
}

// Picks the control that WM_INITDIALOG names as the focus: the first child that is a tab stop and
// not disabled, or null if there is none. The caller holds d.lock.
HWND first_tab_stop(Desktop& d, HWND dialog) {
  Window* found = d.find(dialog);
  if (found == nullptr) return nullptr;
  for (HWND child : found->children) {
    Window* control = d.find(child);
    if (control != nullptr && (control->style & WS_TABSTOP) && !(control->style & WS_DISABLED)) {
      return child;
    }
  }
  return nullptr;
}

// A copy of what play needs to know about a control, taken under the lock. It stays usable after
// the lock is released, even if the procedure then changes the window table.
struct Control {
  HWND handle = nullptr;
  std::string class_name;
  DWORD style = 0;
};

// Takes no lock itself, so callers must hold d.lock. When several children share an id, the first
// one wins.
HWND find_item(Desktop& d, HWND dialog, int id) {
  Window* window = d.find(dialog);
  if (window == nullptr) return nullptr;
  for (HWND child : window->children) {
    Window* control = d.find(child);
    if (control != nullptr && control->id == id) return child;
  }
  return nullptr;
}

// A missing control gives an empty Control; its class name matches neither of those play accepts,
// so the action is skipped.
Control find_control(HWND dialog, int id) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  HWND handle = find_item(d, dialog, id);
  Window* control = d.find(handle);
  if (control == nullptr) return Control{};
  return Control{handle, control->class_name, control->style};
}

// Also false once the dialog is no longer in the table, so the loop in DialogBoxParamA stops in
// that case too.
bool running(HWND dialog) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  Window* found = d.find(dialog);
  return found != nullptr && !found->ended;
}

// Must run without d.lock, because the procedure may call back into services that take it, such as
// EndDialog. The id goes in the low word and the notification in the high word: id 5 with
// CBN_SELCHANGE gives 0x00010005.
void send_command(DLGPROC procedure, HWND dialog, int id, int notification, HWND control) {
  procedure(dialog, WM_COMMAND, MAKEWPARAM(id, notification), reinterpret_cast<LPARAM>(control));
}

// The dialog manager's answer to a close box that the procedure left alone.
void close_box(DLGPROC procedure, HWND dialog) {
  // A non-zero answer means the procedure dealt with the close itself. It may also have called
  // EndDialog and still answered FALSE, and then no IDCANCEL may follow.
  if (procedure(dialog, WM_CLOSE, 0, 0) != FALSE || !running(dialog)) return;
  send_command(procedure, dialog, IDCANCEL, BN_CLICKED, find_control(dialog, IDCANCEL).handle);
}

// Performs one user action. If the control is missing, disabled or of the wrong class, nothing is
// sent, yet the caller still counts the action as played.
void play(const UserAction& action, DLGPROC procedure, HWND dialog) {
  switch (action.kind) {
    case UserAction::Kind::kSelect: {
      Control combo = find_control(dialog, action.control);
      if (combo.class_name != "COMBOBOX" || (combo.style & WS_DISABLED)) return;
      // The selection changes before the notification, so the procedure already reads the new
      // entry when it handles CBN_SELCHANGE. CB_SETCURSEL sends no notification by itself, hence
      // the separate command.
      SendMessageA(combo.handle, CB_SETCURSEL, static_cast<WPARAM>(action.entry), 0);
      send_command(procedure, dialog, action.control, CBN_SELCHANGE, combo.handle);
      return;
    }
    case UserAction::Kind::kPress: {
      Control button = find_control(dialog, action.control);
      // A group box is also of class BUTTON, but it cannot be pressed, so its type bits are
      // checked as well.
      if (button.class_name != "BUTTON" || (button.style & WS_DISABLED) ||
          (button.style & BS_TYPEMASK) == BS_GROUPBOX) {
        return;
      }
      send_command(procedure, dialog, action.control, BN_CLICKED, button.handle);
      return;
    }
    case UserAction::Kind::kClose:
      close_box(procedure, dialog);
      return;
  }
}

// Runs under d.lock, held by SendMessageA, and touches only the combo box's own entries and
// selection.
LRESULT combo_box_message(Window& combo, UINT message, WPARAM wparam, LPARAM lparam) {
  auto count = static_cast<INT_PTR>(combo.entries.size());
  switch (message) {
    case CB_ADDSTRING: {
      auto text = reinterpret_cast<LPCSTR>(lparam);
      if (text == nullptr) return CB_ERR;
      combo.entries.emplace_back(text);
      // count was taken before the append, so it is the index of the new entry: 0 for the first.
      return count;
    }
    case CB_GETCOUNT:
      return count;
    case CB_GETCURSEL:
      return combo.selection;
    case CB_SETCURSEL: {
      // The cast back to a signed type turns a -1 passed as WPARAM into -1 again, which the range
      // check then treats as clearing the selection.
      auto index = static_cast<INT_PTR>(wparam);
      if (index < 0 || index >= count) {
        combo.selection = -1;
        return CB_ERR;
      }
      combo.selection = static_cast<int>(index);
      return index;
    }
    case CB_RESETCONTENT:
      combo.entries.clear();
      combo.selection = -1;
      return 0;
    default:
      return 0;
  }
}

}  // namespace

void RegisterDialogResource(HINSTANCE module, WORD id, const DialogResource* resource) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  d.dialog_resources[{module, id}] = resource;
}

void UnregisterDialogResource(HINSTANCE module, WORD id) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  d.dialog_resources.erase({module, id});
}

const DialogResource* FindDialogResource(HINSTANCE module, WORD id) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  auto found = d.dialog_resources.find({module, id});
  return found == d.dialog_resources.end() ? nullptr : found->second;
}

INT_PTR WINAPI DialogBoxParamA(HINSTANCE module, LPCSTR template_name, HWND owner,
                               DLGPROC procedure, LPARAM init) {
  if (!IS_INTRESOURCE(template_name) || procedure == nullptr) return -1;
  WORD id = LOWORD(reinterpret_cast<ULONG_PTR>(template_name));
  Desktop& d = desktop();
  DialogRecord record;
  std::vector<UserAction> actions;
  HWND dialog = nullptr;
  DWORD style = 0;
  {
    // Everything needed from the template and the table is copied in this block, because the lock
    // must be free before the procedure is first called.
    std::lock_guard guard(d.lock);
    auto found = d.dialog_resources.find({module, id});
    if (found == d.dialog_resources.end() || found->second == nullptr) return -1;
    if (owner != nullptr && d.find(owner) == nullptr) return -1;
    const DialogResource& resource = *found->second;
    owner = top_level(d, owner);
    dialog = create_dialog(d, resource, owner, procedure);
    // Takes the whole queue and leaves it empty, so a dialog that the procedure opens meanwhile
    // does not consume this one's actions.
    actions.swap(d.user_actions);
    style = resource.style;
    record.module = module;
    record.resource = id;
    record.owner = owner;
    record.dialog = dialog;
    record.caption = d.find(dialog)->text;
    record.style = resource.style;
    record.font = resource.font != nullptr ? resource.font : "";
    record.point_size = resource.point_size;
  }

  if (style & DS_SETFONT) procedure(dialog, WM_SETFONT, 0, 0);
  HWND focus = nullptr;
  {
    std::lock_guard guard(d.lock);
    focus = first_tab_stop(d, dialog);
  }
  procedure(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), init);
  {
    // Taken after WM_INITDIALOG, so the initial state includes what the procedure filled in.
    std::lock_guard guard(d.lock);
    if (Window* window = d.find(dialog)) window->style |= WS_VISIBLE;
    record.initial = d.dialog_state(dialog);
  }

  std::size_t next = 0;
  bool closed = false;
  // Plays the queued actions in order, then tries the close box once. If the first of two actions
  // ends the dialog, the second counts as unused. The close box is counted in actions_played too.
  while (running(dialog)) {
    if (next < actions.size()) {
      play(actions[next++], procedure, dialog);
    } else if (!closed) {
      closed = true;
      close_box(procedure, dialog);
    } else {
      // The dialog survived its close box; leaving here keeps the loop from running forever.
      break;
    }
    ++record.actions_played;
  }
  record.actions_unused = static_cast<int>(actions.size() - next);

  {
    std::lock_guard guard(d.lock);
    Window* window = d.find(dialog);
    record.ended = window != nullptr && window->ended;
    record.result = record.ended ? window->result : -1;
    record.final = d.dialog_state(dialog);
    if (window != nullptr) record.position_flags = window->position_flags;
  }
  // Sent while the window is still in the table, so the procedure can still reach its controls.
  // The final state and the result are already recorded, so changes made here do not show in them.
  if (IsWindow(dialog)) procedure(dialog, WM_DESTROY, 0, 0);
  std::lock_guard guard(d.lock);
  d.destroy(dialog);
  // Records are added as dialogs finish, so a nested dialog comes before the one that opened it.
  d.dialogs.push_back(record);
  return record.result;
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  Window* window = d.find(dialog);
  if (window == nullptr || !window->dialog) return FALSE;
  // Only marks the window; it stays in the table until DialogBoxParamA sees the mark and destroys
  // it. A second call replaces the result.
  window->ended = true;
  window->result = result;
  return TRUE;
}

HWND WINAPI GetDlgItem(HWND dialog, int id) {
  Desktop& d = desktop();
  std::lock_guard guard(d.lock);
  return find_item(d, dialog, id);
}

LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Desktop& d = desktop();
  DLGPROC procedure = nullptr;
  {
    std::lock_guard guard(d.lock);
    Window* found = d.find(window);
    if (found == nullptr) return 0;
    if (found->class_name == "COMBOBOX") return combo_box_message(*found, message, wparam, lparam);
    if (found->dialog) procedure = found->procedure;
  }
  // Called after the lock is released, so the procedure may use the window services while it
  // handles the message.
  return procedure != nullptr ? procedure(window, message, wparam, lparam) : 0;
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wparam,
                                   LPARAM lparam) {
  return SendMessageA(GetDlgItem(dialog, id), message, wparam, lparam);
}

#endif  // _WIN32
