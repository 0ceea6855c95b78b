// Modal dialogs of the headless desktop: templates, the procedure's messages,
// the scripted user and the combo box.
#include "platform/desktop/win32_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/desktop/desktop_script.h"

namespace {

using Orvex::Platform::DesktopScript;
using Orvex::Platform::DialogRecord;
using Orvex::Platform::UserAction;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// The order matters: tests pick controls by index (1, 2 and 5), and the combo box gets the focus
// because it is the first item with WS_TABSTOP. Positions and sizes are in dialog units, not
// pixels. The group box is of class BUTTON too, which lets a test try to press it.
constexpr DialogItemResource kItems[] = {
    {"STATIC", -1, "Label", 0, 5, 5, 50, 8, kChild | SS_LEFT},
    {"COMBOBOX", 1000, nullptr, 0, 10, 20, 100, 60, kChild | CBS_DROPDOWNLIST | WS_TABSTOP},
    {"BUTTON", IDOK, "OK", 0, 10, 40, 50, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"BUTTON", IDCANCEL, "Cancel", 0, 70, 40, 50, 14, kChild | WS_TABSTOP},
    {"BUTTON", 77, "Group", 0, 2, 2, 150, 60, kChild | BS_GROUPBOX},
    {"STATIC", -1, nullptr, 2, 70, 40, 20, 20, kChild | SS_ICON},
};
// Registered by address, so it and the item array it points to have static storage and outlive
// each registration.
constexpr DialogResource kDialog = {DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                    0,
                                    0,
                                    162,
                                    170,
                                    "Test dialog",
                                    8,
                                    "MS Sans Serif",
                                    kItems,
                                    std::size(kItems)};
// A made-up handle that serves only as the key of the registered template. It is const because a
// reinterpret_cast is not allowed in a constant expression.
const HINSTANCE kModule = reinterpret_cast<HINSTANCE>(0x7000);
constexpr WORD kId = 42;

struct Message {
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

// What the test procedure saw and does.
struct Procedure {
  std::vector<Message> messages;
  // Runs at the end of WM_INITDIALOG, when the combo box is already filled, so a test can inspect
  // or change the live dialog.
  std::function<void(HWND)> on_init;
  // When false, the procedure ignores Cancel, and so also the close box, which arrives as a Cancel
  // command.
  bool end_on_cancel = true;
};
// A dialog procedure is a plain function pointer and cannot capture anything, so its state is
// global. The fixture replaces it before each test.
Procedure procedure_state;

// Ends the dialog with 10 plus the combo box's selection on OK and with IDCANCEL on Cancel, so a
// test can tell from the result alone which button was used and what was selected.
INT_PTR CALLBACK test_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  Procedure& p = procedure_state;
  // Recorded before it is handled, so messages that the procedure leaves alone are listed too.
  p.messages.push_back({message, wparam, lparam});
  if (message == WM_INITDIALOG) {
    for (const char* entry : {"one", "two", "three"}) {
      SendDlgItemMessageA(dialog, 1000, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    }
    // The second entry is preselected, so OK without any selection by the user gives 10 + 1 = 11.
    SendDlgItemMessageA(dialog, 1000, CB_SETCURSEL, 1, 0);
    if (p.on_init) p.on_init(dialog);
    // TRUE leaves the initial focus to the dialog manager, which offers the first tab stop in
    // wparam.
    return TRUE;
  }
  // The high word is the notification code, and 0 is a button click. Without this check, other
  // notifications from a control could be taken for a press.
  if (message == WM_COMMAND && HIWORD(wparam) == 0) {
    if (LOWORD(wparam) == IDOK) {
      // With nothing selected the combo box answers CB_ERR, which is -1, and the result is 9.
      EndDialog(dialog, 10 + SendDlgItemMessageA(dialog, 1000, CB_GETCURSEL, 0, 0));
      return TRUE;
    }
    if (LOWORD(wparam) == IDCANCEL && p.end_on_cancel) {
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    }
  }
  // FALSE passes the message on to the default handling, which turns WM_CLOSE into a Cancel
  // command.
  return FALSE;
}

class Win32Dialog : public ::testing::Test {
 protected:
  // The reset comes first, so the template is registered on a clean desktop, and the new procedure
  // state drops messages and hooks of the test before.
  Win32Dialog() {
    DesktopScript::reset();
    procedure_state = Procedure();
    RegisterDialogResource(kModule, kId, &kDialog);
  }
  ~Win32Dialog() override {
    UnregisterDialogResource(kModule, kId);
    DesktopScript::reset();
  }

  // The script is set before the call because DialogBoxParamA is modal: it returns only when the
  // dialog is gone, with no chance to act in between.
  INT_PTR run(HWND owner, const std::vector<UserAction>& actions, LPARAM init = 0) {
    DesktopScript::set_user_actions(actions);
    return DialogBoxParamA(kModule, MAKEINTRESOURCEA(kId), owner, test_procedure, init);
  }

  // ASSERT macros need a function returning void, so an empty list is reported with EXPECT and
  // answered with a default record; back() on an empty list would be undefined.
  DialogRecord last_dialog() {
    auto dialogs = DesktopScript::dialogs();
    EXPECT_FALSE(dialogs.empty());
    return dialogs.empty() ? DialogRecord() : dialogs.back();
  }

  std::vector<UINT> message_kinds() {
    std::vector<UINT> kinds;
    for (const Message& m : procedure_state.messages) kinds.push_back(m.message);
    return kinds;
  }
};

TEST_F(Win32Dialog, TheUserSelectsAndPressesOk) {
  HWND owner = DesktopScript::create_window(RECT{100, 50, 900, 650});
  // Entry 2 is selected before OK, so the result is 10 + 2 = 12. The 1234 is the init parameter,
  // which has to arrive as lparam of WM_INITDIALOG.
  EXPECT_EQ(run(owner, {UserAction::select(1000, 2), UserAction::press(IDOK)}, 1234), 12);

  const auto& m = procedure_state.messages;
  // Each user action causes one WM_COMMAND: the selection change, then the click. WM_SETFONT comes
  // even before WM_INITDIALOG.
  ASSERT_EQ(message_kinds(),
            (std::vector<UINT>{WM_SETFONT, WM_INITDIALOG, WM_COMMAND, WM_COMMAND, WM_DESTROY}));
  EXPECT_EQ(m[1].lparam, 1234);
  EXPECT_EQ(m[2].wparam, MAKEWPARAM(1000, CBN_SELCHANGE));
  EXPECT_EQ(m[3].wparam, MAKEWPARAM(IDOK, BN_CLICKED));

  DialogRecord record = last_dialog();
  EXPECT_EQ(record.module, kModule);
  EXPECT_EQ(record.resource, kId);
  EXPECT_EQ(record.owner, owner);
  EXPECT_EQ(record.caption, "Test dialog");
  EXPECT_EQ(record.font, "MS Sans Serif");
  EXPECT_EQ(record.point_size, 8);
  EXPECT_TRUE(record.ended);
  EXPECT_EQ(record.result, 12);
  EXPECT_EQ(record.actions_played, 2);
  EXPECT_EQ(record.actions_unused, 0);
  // The dialog's window is gone by the time the call returns, while its owner remains.
  EXPECT_FALSE(IsWindow(record.dialog));
  EXPECT_TRUE(IsWindow(owner));
  // The focus goes to the first tab stop, the combo box.
  EXPECT_EQ(m[1].wparam, reinterpret_cast<WPARAM>(reinterpret_cast<HWND>(m[2].lparam)));

  // The initial snapshot shows the dialog as the procedure set it up, before the user acts; the
  // final one includes the user's selection.
  ASSERT_EQ(record.initial.combo_boxes.size(), 1u);
  EXPECT_EQ(record.initial.combo_boxes[0].id, 1000);
  EXPECT_EQ(record.initial.combo_boxes[0].entries,
            (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(record.initial.combo_boxes[0].selection, 1);
  EXPECT_EQ(record.final.combo_boxes[0].selection, 2);
}

TEST_F(Win32Dialog, TemplatesAreLaidOutInPixels) {
  HWND owner = DesktopScript::create_window(RECT{100, 50, 900, 650});
  // With no actions the dialog closes by itself, but its layout stays available in the record.
  run(owner, {});
  DialogRecord record = last_dialog();
  // At the owner's client area (inside its 3-pixel frame and 18-pixel
  // caption); 162 x 170 units are 243 x 276 pixels, plus frame and caption.
  const RECT& d = record.initial.rect;
  EXPECT_EQ(d.left, 103);
  EXPECT_EQ(d.top, 71);
  EXPECT_EQ(d.right - d.left, 243 + 6);
  EXPECT_EQ(d.bottom - d.top, 276 + 6 + 18);
  ASSERT_EQ(record.initial.controls.size(), std::size(kItems));
  const auto& combo = record.initial.controls[1];
  EXPECT_EQ(combo.class_name, "COMBOBOX");
  EXPECT_EQ(combo.id, 1000);
  EXPECT_EQ(combo.style, kChild | CBS_DROPDOWNLIST | WS_TABSTOP);
  // A horizontal unit is 1.5 pixels here (162 give 243), so 10 units are 15 and the width of 100
  // is 150. A vertical unit is 1.625: 170 give 276.25, rounded to 276. Controls are measured from
  // the client area, so the dialog's own frame and caption are added.
  EXPECT_EQ(combo.rect.left, 103 + 3 + 15);
  EXPECT_EQ(combo.rect.top, 71 + 3 + 18 + 33);  // 20 units are 32.5 pixels, rounded up
  EXPECT_EQ(combo.rect.right - combo.rect.left, 150);
  EXPECT_EQ(combo.rect.bottom - combo.rect.top, 98);  // 60 units: 97.5 pixels
  EXPECT_EQ(record.initial.controls[2].text, "OK");
  // The icon control carries the number of its image in place of a text.
  EXPECT_EQ(record.initial.controls[5].image, 2);
  EXPECT_EQ(record.initial.controls[5].text, "");
}

TEST_F(Win32Dialog, TheProcedureSeesItsWindowsAndMovesThemTogether) {
  HWND owner = DesktopScript::create_window(RECT{0, 0, 640, 480});
  // The checks run inside the procedure because the dialog's windows exist only during the modal
  // call.
  procedure_state.on_init = [owner](HWND dialog) {
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_EQ(GetParent(dialog), owner);
    HWND ok = GetDlgItem(dialog, IDOK);
    // A failing ASSERT here leaves only this lambda; the dialog still runs on to its scripted OK.
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(GetParent(ok), dialog);
    EXPECT_EQ(GetDlgItem(dialog, 555), nullptr);
    RECT before{}, after{}, moved{};
    GetWindowRect(ok, &before);
    GetWindowRect(dialog, &moved);
    // SWP_NOSIZE makes the two zero sizes meaningless, so the dialog only moves.
    ASSERT_TRUE(SetWindowPos(dialog, nullptr, moved.left + 40, moved.top - 10, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    GetWindowRect(ok, &after);
    // GetWindowRect answers in screen coordinates, so a child that moves with its dialog shows the
    // same shift.
    EXPECT_EQ(after.left - before.left, 40);
    EXPECT_EQ(after.top - before.top, -10);
  };
  run(owner, {UserAction::press(IDOK)});
  DialogRecord record = last_dialog();
  EXPECT_EQ(record.position_flags, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The owner's 3-pixel frame puts the dialog at 3, and the move adds 40. The initial snapshot is
  // therefore taken after WM_INITDIALOG has been handled.
  EXPECT_EQ(record.initial.rect.left, 3 + 40);
}

TEST_F(Win32Dialog, WithoutAnOwnerTheDialogStartsAtTheScreenOrigin) {
  procedure_state.on_init = [](HWND dialog) { EXPECT_EQ(GetParent(dialog), nullptr); };
  // Without an owner there is no client area to start from, so no frame or caption offset is
  // added.
  run(nullptr, {UserAction::press(IDOK)});
  DialogRecord record = last_dialog();
  EXPECT_EQ(record.owner, nullptr);
  EXPECT_EQ(record.initial.rect.left, 0);
  EXPECT_EQ(record.initial.rect.top, 0);
}

TEST_F(Win32Dialog, AUserWithNothingLeftToDoClosesTheDialog) {
  // When the script runs out, the user presses the close box. That sends WM_CLOSE, which becomes a
  // Cancel command, and it counts as one action played.
  EXPECT_EQ(run(nullptr, {}), IDCANCEL);
  ASSERT_EQ(message_kinds(),
            (std::vector<UINT>{WM_SETFONT, WM_INITDIALOG, WM_CLOSE, WM_COMMAND, WM_DESTROY}));
  EXPECT_EQ(procedure_state.messages[3].wparam, MAKEWPARAM(IDCANCEL, BN_CLICKED));
  EXPECT_EQ(last_dialog().actions_played, 1);
}

TEST_F(Win32Dialog, ADialogThatWillNotEndIsDestroyed) {
  procedure_state.end_on_cancel = false;
  // Both the button and the close box are ignored here. The dialog is then destroyed all the same
  // and the call answers -1, so a stubborn procedure cannot hang the caller.
  EXPECT_EQ(run(nullptr, {UserAction::press(IDCANCEL)}), -1);
  DialogRecord record = last_dialog();
  EXPECT_FALSE(record.ended);
  EXPECT_EQ(record.result, -1);
  EXPECT_EQ(record.actions_played, 2);  // the button and then the close box
  EXPECT_FALSE(IsWindow(record.dialog));
  EXPECT_EQ(procedure_state.messages.back().message, WM_DESTROY);
}

TEST_F(Win32Dialog, ActionsLeftWhenTheDialogEndsAreDropped) {
  // OK ends the dialog with the preselected entry, 10 + 1, so the Cancel behind it is never played
  // and is counted as unused.
  EXPECT_EQ(run(nullptr, {UserAction::press(IDOK), UserAction::press(IDCANCEL)}), 11);
  EXPECT_EQ(last_dialog().actions_unused, 1);
  EXPECT_EQ(DialogBoxParamA(kModule, MAKEINTRESOURCEA(kId), nullptr, test_procedure, 0), IDCANCEL);
}

TEST_F(Win32Dialog, ActionsOnControlsThatCannotTakeThemDoNothing) {
  // A group box, a missing control and a selection on a push button each use up an action but send
  // no message. Of the four actions only OK causes a WM_COMMAND.
  EXPECT_EQ(run(nullptr, {UserAction::press(77), UserAction::press(555),
                          UserAction::select(IDOK, 0), UserAction::press(IDOK)}),
            11);
  EXPECT_EQ(message_kinds(),
            (std::vector<UINT>{WM_SETFONT, WM_INITDIALOG, WM_COMMAND, WM_DESTROY}));
  EXPECT_EQ(last_dialog().actions_played, 4);
}

TEST_F(Win32Dialog, SelectingOutsideTheEntriesClearsTheSelection) {
  // Three entries have the indexes 0 to 2, so 3 is just past the end. The old selection is
  // cleared, not kept, and OK gives 10 - 1 = 9.
  EXPECT_EQ(run(nullptr, {UserAction::select(1000, 3), UserAction::press(IDOK)}), 10 + CB_ERR);
  EXPECT_EQ(last_dialog().final.combo_boxes[0].selection, -1);
  EXPECT_EQ(run(nullptr, {UserAction::select(1000, -1), UserAction::press(IDOK)}), 10 + CB_ERR);
}

TEST_F(Win32Dialog, TheComboBoxAnswersItsMessages) {
  procedure_state.on_init = [](HWND dialog) {
    HWND combo = GetDlgItem(dialog, 1000);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
    // Adding answers with the index of the new entry, 3 after the first three. A null text is
    // refused and adds nothing.
    EXPECT_EQ(SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("four")), 3);
    EXPECT_EQ(SendMessageA(combo, CB_ADDSTRING, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 3, 0), 3);
    // With four entries, 4 is out of range. The failed call also clears the selection of 3 made
    // just before.
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 4, 0), CB_ERR);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 0, 0), 0);
    // An index of -1 clears the selection on purpose, yet the answer is CB_ERR as for a failure.
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0), CB_ERR);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    // After the reset there are no entries, so even index 0 cannot be selected.
    EXPECT_EQ(SendMessageA(combo, CB_RESETCONTENT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessageA(nullptr, CB_GETCOUNT, 0, 0), 0);
  };
  run(nullptr, {UserAction::press(IDOK)});
  // The entries were removed during WM_INITDIALOG, so the initial snapshot already lacks them.
  EXPECT_TRUE(last_dialog().initial.combo_boxes[0].entries.empty());
}

TEST_F(Win32Dialog, DialogsThatCannotBeCreatedAnswerMinusOne) {
  // A handle that was once valid, to show that a destroyed owner is refused and not treated like a
  // null one, which is allowed.
  HWND gone = DesktopScript::create_window(RECT{0, 0, 10, 10});
  DesktopScript::destroy(gone);
  // Each call breaks one thing: the number, the module, a name in place of a number, the owner,
  // and the procedure.
  EXPECT_EQ(DialogBoxParamA(kModule, MAKEINTRESOURCEA(43), nullptr, test_procedure, 0), -1);
  EXPECT_EQ(DialogBoxParamA(reinterpret_cast<HINSTANCE>(0x8000), MAKEINTRESOURCEA(kId), nullptr,
                            test_procedure, 0),
            -1);
  EXPECT_EQ(DialogBoxParamA(kModule, "SETTINGS", nullptr, test_procedure, 0), -1);
  EXPECT_EQ(DialogBoxParamA(kModule, MAKEINTRESOURCEA(kId), gone, test_procedure, 0), -1);
  EXPECT_EQ(DialogBoxParamA(kModule, MAKEINTRESOURCEA(kId), nullptr, nullptr, 0), -1);
  // The failures come before a window is made, so the procedure gets no message and no dialog is
  // recorded.
  EXPECT_TRUE(procedure_state.messages.empty());
  EXPECT_TRUE(DesktopScript::dialogs().empty());
  // EndDialog refuses a destroyed window and also the desktop, which is a window but not a dialog.
  EXPECT_FALSE(EndDialog(gone, 1));
  EXPECT_FALSE(EndDialog(GetDesktopWindow(), 1));
}

TEST_F(Win32Dialog, ResourcesAreFoundByModuleAndNumber) {
  // The lookup returns the registered address itself, not a copy.
  EXPECT_EQ(FindDialogResource(kModule, kId), &kDialog);
  EXPECT_EQ(FindDialogResource(kModule, kId + 1), nullptr);
  // The fixture's destructor unregisters the same pair again, so the call has to accept one that
  // is already gone.
  UnregisterDialogResource(kModule, kId);
  EXPECT_EQ(FindDialogResource(kModule, kId), nullptr);
}

}  // namespace
