// Driving real dialogs from a second thread with window messages.
#include "tools/sidhost/win32/dialog_driver.h"

#include <algorithm>
#include <chrono>

namespace DialogDriver {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(5);

// EnumWindows hands its callback a single LPARAM, so the class name sought and the windows found
// travel together behind one pointer.
struct Search {
  const char* class_name;
  std::vector<HWND> found;
};

BOOL CALLBACK collect(HWND window, LPARAM value) {
  auto* search = reinterpret_cast<Search*>(value);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  // The enumeration covers other processes' windows too. The class names are compared by content,
  // since one side is a std::string.
  if (process == GetCurrentProcessId() && class_name(window) == search->class_name) {
    search->found.push_back(window);
  }
  // Returning FALSE would end the enumeration at this window.
  return TRUE;
}

}  // namespace

std::vector<HWND> process_windows(const char* name) {
  Search search{name, {}};
  EnumWindows(collect, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string window_text(HWND window) {
  // Longer text is cut to 511 characters and a NUL; the zeroed buffer gives an empty string when
  // there is no text.
  char text[512] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

std::string class_name(HWND window) {
  char name[256] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::vector<std::string> combo_box_entries(HWND combo_box) {
  std::vector<std::string> entries;
  LRESULT count = SendMessageA(combo_box, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    LRESULT length = SendMessageA(combo_box, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    // A negative length is CB_ERR; the entries read so far are still returned.
    if (length < 0) break;
    // CB_GETLBTEXT also writes a NUL, so an entry of 3 characters needs 4 bytes; the resize below
    // drops the extra one.
    std::string entry(static_cast<std::size_t>(length) + 1, '\0');
    SendMessageA(combo_box, CB_GETLBTEXT, static_cast<WPARAM>(i),
                 reinterpret_cast<LPARAM>(entry.data()));
    entry.resize(static_cast<std::size_t>(length));
    entries.push_back(entry);
  }
  return entries;
}

void press(HWND dialog, int button_id) {
  // Posted, not sent: a sent message would block this thread until the dialog had handled the
  // command, including any message box opened meanwhile.
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button_id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, button_id)));
}

void select_entry(HWND dialog, int combo_box_id, int entry) {
  SendDlgItemMessageA(dialog, combo_box_id, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
}

// seen_ is filled before the thread starts; from then on only that thread uses it.
DialogWatcher::DialogWatcher(std::function<void(HWND)> handler)
    : handler_(std::move(handler)), seen_(process_windows("#32770")) {
  thread_ = std::thread([this] { watch(); });
}

DialogWatcher::~DialogWatcher() {
  // The flag must be set before the join, or the loop would not end. The join also waits for a
  // running handler, so its results can be read afterwards.
  stop_ = true;
  thread_.join();
}

void DialogWatcher::watch() {
  while (!stop_) {
    for (HWND dialog : process_windows("#32770")) {
      // A hidden dialog is not added to seen_, so a later pass reports it once it becomes visible.
      if (!IsWindowVisible(dialog) ||
          std::find(seen_.begin(), seen_.end(), dialog) != seen_.end()) {
        continue;
      }
      seen_.push_back(dialog);
      handler_(dialog);
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace DialogDriver
