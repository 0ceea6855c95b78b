// Driving real dialogs the way a UI test does: a second thread finds each
// dialog window of this process while a modal call runs, reads it and
// presses its buttons with window messages.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace DialogDriver {

// While it lives, a thread of its own looks every few milliseconds for
// visible top-level dialogs ("#32770") of this process and calls handler
// once for each new one, on that thread. The handler reads the dialog with
// SendMessage and ends it with PostMessage. Windows that exist when the
// watcher starts are not reported.
class DialogWatcher {
 public:
  explicit DialogWatcher(std::function<void(HWND)> handler);
  ~DialogWatcher();
  DialogWatcher(const DialogWatcher&) = delete;
  DialogWatcher& operator=(const DialogWatcher&) = delete;

 private:
  void watch();

  std::function<void(HWND)> handler_;
  std::vector<HWND> seen_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The top-level windows of this process with that class, visible or not.
std::vector<HWND> process_windows(const char* class_name);

std::string window_text(HWND window);
std::string class_name(HWND window);
// The entries of a combo box, in order.
std::vector<std::string> combo_box_entries(HWND combo_box);
// Presses a button of the dialog as a click does: WM_COMMAND with BN_CLICKED.
void press(HWND dialog, int button_id);
// Selects an entry of a combo box of the dialog as the user does.
void select_entry(HWND dialog, int combo_box_id, int entry);

}  // namespace DialogDriver
