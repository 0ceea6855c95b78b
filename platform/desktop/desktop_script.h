// The scripting side of the headless desktop: the screen, the host's
// windows, the user's answers, and the records of what was shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop/win32_window.h"

#ifndef _WIN32

namespace Orvex::Platform {

struct ScreenGeometry {
  LONG width = 1024;  // the primary screen, at (0, 0)
  LONG height = 768;
  RECT virtual_screen = {0, 0, 1024, 768};  // the bounds of every monitor
  bool multiple_monitors = true;            // false: the virtual-screen metrics are 0
  int monitors = 1;
};

// One step of the user in front of a modal dialog.
struct UserAction {
  enum class Kind { kSelect, kPress, kClose };
  Kind kind;
  int control = 0;  // kSelect: the combo box; kPress: the button
  int entry = 0;    // kSelect: the entry; outside the entries clears the selection

  static UserAction select(int combo_box, int entry) { return {Kind::kSelect, combo_box, entry}; }
  static UserAction press(int button) { return {Kind::kPress, button, 0}; }
  static UserAction close() { return {Kind::kClose, 0, 0}; }
};

struct ComboBoxState {
  int id = 0;
  std::vector<std::string> entries;
  int selection = -1;
};

struct ControlState {
  int id = 0;
  std::string class_name;
  std::string text;
  WORD image = 0;
  DWORD style = 0;
  RECT rect{};  // screen coordinates
};

struct DialogState {
  RECT rect{};                         // screen coordinates
  std::vector<ControlState> controls;  // in creation (tab) order
  std::vector<ComboBoxState> combo_boxes;
};

struct DialogRecord {
  HINSTANCE module = nullptr;
  int resource = 0;
  HWND owner = nullptr;
  HWND dialog = nullptr;  // no longer a window once the record is made
  std::string caption;
  DWORD style = 0;
  std::string font;
  WORD point_size = 0;
  DialogState initial;      // as the user first saw it, after WM_INITDIALOG
  DialogState final;        // as it was when it ended
  UINT position_flags = 0;  // of the last SetWindowPos on the dialog
  int actions_played = 0;   // the user's actions, the close box included
  int actions_unused = 0;   // left when the dialog ended; they are dropped
  bool ended = false;       // by EndDialog; false when it was destroyed
  INT_PTR result = 0;       // what DialogBoxParamA answered
};

struct MessageBoxRecord {
  HWND owner = nullptr;
  std::string text;
  std::string caption;
  UINT type = 0;
  int answer = 0;
};

struct HelpRequest {
  HWND caller = nullptr;
  std::string file;  // empty for a null file
  bool file_given = false;
  UINT command = 0;
  DWORD_PTR data = 0;
  HWND answer = nullptr;
};

// Every operation is safe from any thread. Records accumulate until reset.
class DesktopScript {
 public:
  // Destroys every window but the desktop's, restores the default screen,
  // drops the user's answers and every record, and removes the help viewer.
  // The dialog resources of loaded modules stay registered.
  static void reset();

  static void set_screen(const ScreenGeometry& screen);
  static ScreenGeometry screen();

  // A visible top-level window of the host, in screen coordinates.
  static HWND create_window(const RECT& rect, const std::string& title = std::string());
  // Minimising moves the window to the icon position; restoring brings it back.
  static bool minimise(HWND window);
  static bool restore(HWND window);
  // Destroys the window, its children and the windows it owns.
  static bool destroy(HWND window);
  static bool topmost(HWND window);
  static bool visible(HWND window);
  static std::string text(HWND window);

  // The user's actions in the next modal dialog, replacing any not yet
  // taken. The dialog takes them all when it starts.
  static void set_user_actions(const std::vector<UserAction>& actions);
  // Answers for the next message boxes, in order; without one a box is
  // answered with its first button.
  static void add_message_box_answer(int answer);

  // With a viewer, showing an existing help file opens a topmost help window.
  static void install_help_viewer(bool installed);

  static std::vector<DialogRecord> dialogs();
  static std::vector<MessageBoxRecord> message_boxes();
  static std::vector<HelpRequest> help_requests();
  // The help windows open now.
  static std::vector<HWND> help_windows();
};

}  // namespace Orvex::Platform

#endif  // _WIN32
