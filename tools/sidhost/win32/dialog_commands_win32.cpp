// sidhost's settings and help commands with the real window system: a host
// window owns the dialog, and a second thread plays the user with window
// messages.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tools/sidhost/dialog_commands.h"
#include "tools/sidhost/win32/dialog_driver.h"

namespace {

constexpr int kResolutionComboBox = 1000;
constexpr auto kEndWait = std::chrono::seconds(5);

// The viewer's main window, which owns the dialog and the message boxes.
class HostWindow {
 public:
  HostWindow()
      : window_(CreateWindowExA(0, "STATIC", "sidhost", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                                800, 600, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr)) {}
  ~HostWindow() {
    if (window_) DestroyWindow(window_);
  }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;
  HWND get() const { return window_; }

 private:
  HWND window_;
};

std::string entry_text(const std::vector<std::string>& entries, LRESULT selection) {
  if (selection < 0 || static_cast<std::size_t>(selection) >= entries.size()) return "none";
  return std::to_string(selection) + " \"" + entries[static_cast<std::size_t>(selection)] + "\"";
}

bool ends_within(HWND dialog, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (IsWindow(dialog)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// What the user saw and did, written once the dialog is gone.
struct SettingsReport {
  bool shown = false;
  std::string caption;
  RECT rect{};
  std::vector<std::string> entries;
  LRESULT selected = CB_ERR;
  LRESULT chosen = CB_ERR;
  bool ended = false;
};

void play_settings(HWND dialog, const SettingsChoice& choice, SettingsReport* report) {
  report->shown = true;
  report->caption = DialogDriver::window_text(dialog);
  GetWindowRect(dialog, &report->rect);
  if (choice.show) {
    // Where the person finds it, at once (a screenshot script reads this).
    const RECT& r = report->rect;
    std::printf("Showing dialog at (%ld, %ld), %ld x %ld\n", r.left, r.top, r.right - r.left,
                r.bottom - r.top);
    std::fflush(stdout);
    return;
  }
  HWND combo = GetDlgItem(dialog, kResolutionComboBox);
  report->entries = DialogDriver::combo_box_entries(combo);
  report->selected = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (choice.cancel) {
    DialogDriver::press(dialog, IDCANCEL);
  } else {
    DialogDriver::select_entry(dialog, kResolutionComboBox, choice.entry);
    report->chosen = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    DialogDriver::press(dialog, IDOK);
  }
  report->ended = ends_within(dialog, kEndWait);
  // A dialog that stays open after OK (its settings could not be stored)
  // is cancelled, so that the host goes on.
  if (!report->ended) DialogDriver::press(dialog, IDCANCEL);
}

// A message box shown during a help request: its caption and text, then OK.
struct MessageBoxSeen {
  std::string caption;
  std::string text;
};

void answer_message_box(HWND box, std::vector<MessageBoxSeen>* seen) {
  // The message text is the box's static control with the id 0xFFFF.
  seen->push_back(
      {DialogDriver::window_text(box), DialogDriver::window_text(GetDlgItem(box, 0xFFFF))});
  DialogDriver::press(box, IDOK);
}

}  // namespace

void run_settings_dialog(std::FILE* out, const PlugInExports& exports,
                         const SettingsChoice& choice) {
  HostWindow host;
  SettingsReport report;
  std::int32_t answer = 0;
  {
    DialogDriver::DialogWatcher watcher(
        [&](HWND dialog) { play_settings(dialog, choice, &report); });
    answer = exports.show_plugin_dialog(host.get());
  }
  std::fprintf(out, "IDP_ShowPlugInDialog answered %d\n", answer);
  if (!report.shown) {
    std::fprintf(out, "No dialog was shown\n");
    return;
  }
  const RECT& r = report.rect;
  std::fprintf(out, "Dialog \"%s\" at (%ld, %ld), %ld x %ld\n", report.caption.c_str(), r.left,
               r.top, r.right - r.left, r.bottom - r.top);
  std::fprintf(out, "Entries:");
  for (std::size_t i = 0; i < report.entries.size(); ++i) {
    std::fprintf(out, " %zu \"%s\"", i, report.entries[i].c_str());
  }
  std::fprintf(out, "\nSelected: %s\n", entry_text(report.entries, report.selected).c_str());
  if (choice.cancel) {
    std::fprintf(out, "Pressed Cancel\n");
  } else if (!choice.show) {
    std::fprintf(out, "Chose entry %d and pressed OK; selected: %s\n", choice.entry,
                 entry_text(report.entries, report.chosen).c_str());
  }
  if (choice.show) return;
  std::fprintf(out, report.ended ? "Dialog closed\n" : "Dialog stayed open; pressed Cancel\n");
}

void run_help_request(std::FILE* out, const PlugInExports& exports, std::int32_t request) {
  HostWindow host;
  std::vector<HWND> before = DialogDriver::process_windows("HH Parent");
  std::vector<MessageBoxSeen> boxes;
  std::int32_t answer = 0;
  {
    DialogDriver::DialogWatcher watcher([&](HWND box) { answer_message_box(box, &boxes); });
    answer = exports.help(host.get(), request, 0);
  }
  std::fprintf(out, "IDP_Help(%d) answered %d\n", request, answer);
  bool shown = false;
  for (HWND window : DialogDriver::process_windows("HH Parent")) {
    if (std::find(before.begin(), before.end(), window) != before.end()) continue;
    std::fprintf(out, "Help window \"%s\"\n", DialogDriver::window_text(window).c_str());
    shown = true;
  }
  if (!shown) std::fprintf(out, "No help window\n");
  for (const MessageBoxSeen& box : boxes) {
    std::fprintf(out, "Message box \"%s\": %s\n", box.caption.c_str(), box.text.c_str());
  }
  if (boxes.empty()) std::fprintf(out, "No message box\n");
}
