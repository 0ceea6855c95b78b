// sidhost's settings and help commands, played on the headless desktop.
#include "tools/sidhost/dialog_commands.h"

#include <vector>

#include "platform/desktop/desktop_script.h"
#include "platform/desktop/html_help.h"
#include "platform/desktop/win32_dialog.h"

using Orvex::Platform::ComboBoxState;
using Orvex::Platform::DesktopScript;
using Orvex::Platform::DialogRecord;
using Orvex::Platform::UserAction;

namespace {

// Plays a user's part against the plug-in's dialog and help exports and prints what happened. Each
// command creates a host window, calls one export and reads the desktop's records once the call
// returns. Those records may already hold earlier entries, so their counts are taken before the
// call and used to tell which entries are new.
constexpr int kResolutionComboBox = 1000;
// The viewer's main window, which owns the dialog and the message boxes.
constexpr RECT kHostWindow = {100, 100, 900, 700};

// The result points into the given state and is valid only as long as that is; null means the
// dialog has no such box.
const ComboBoxState* resolution_combo_box(const Orvex::Platform::DialogState& state) {
  for (const ComboBoxState& combo : state.combo_boxes) {
    if (combo.id == kResolutionComboBox) return &combo;
  }
  return nullptr;
}

std::string entry_text(const ComboBoxState& combo, int selection) {
  // The sign is tested first because a negative selection would become a huge index in the cast.
  if (selection < 0 || static_cast<std::size_t>(selection) >= combo.entries.size()) {
    return "none";
  }
  return std::to_string(selection) + " \"" + combo.entries[selection] + "\"";
}

const char* result_text(INT_PTR result) {
  switch (result) {
    case IDOK:
      return "OK";
    case IDCANCEL:
      return "Cancel";
    default:
      return "failure";
  }
}

// Prints the boxes from index first on, where first is the count taken before the call being
// reported.
void print_message_boxes(std::FILE* out, std::size_t first) {
  auto boxes = DesktopScript::message_boxes();
  for (std::size_t i = first; i < boxes.size(); ++i) {
    std::fprintf(out, "Message box \"%s\": %s\n", boxes[i].caption.c_str(), boxes[i].text.c_str());
  }
  if (boxes.size() == first) std::fprintf(out, "No message box\n");
}

}  // namespace

void run_settings_dialog(std::FILE* out, const PlugInExports& exports,
                         const SettingsChoice& choice) {
  HWND host = DesktopScript::create_window(kHostWindow, "sidhost");
  std::vector<UserAction> actions;
  if (choice.cancel) {
    actions.push_back(UserAction::press(IDCANCEL));
  } else if (!choice.show) {
    // The selection must precede OK, which ends the dialog. For "show" the list stays empty.
    actions.push_back(UserAction::select(kResolutionComboBox, choice.entry));
    actions.push_back(UserAction::press(IDOK));
  }
  std::size_t shown = DesktopScript::dialogs().size();
  // The actions are set before the export is called, since the dialog's outcome is read as soon as
  // that call returns.
  DesktopScript::set_user_actions(actions);
  std::int32_t answer = exports.show_plugin_dialog(host);
  auto dialogs = DesktopScript::dialogs();
  DesktopScript::destroy(host);
  std::fprintf(out, "IDP_ShowPlugInDialog answered %d\n", answer);
  // An unchanged count means that the export returned without opening a dialog, so there is no
  // record to describe.
  if (dialogs.size() == shown) {
    std::fprintf(out, "No dialog was shown\n");
    return;
  }
  // If the call opened several dialogs, only the last is reported. The reference points into the
  // local dialogs list, not into the host window destroyed above.
  const DialogRecord& dialog = dialogs.back();
  const RECT& r = dialog.initial.rect;
  std::fprintf(out, "Dialog %d \"%s\" at (%d, %d), %d x %d\n", dialog.resource,
               dialog.caption.c_str(), r.left, r.top, r.right - r.left, r.bottom - r.top);
  // The initial state gives the entries and selection the user found; the final state shows what
  // the choice changed.
  const ComboBoxState* found = resolution_combo_box(dialog.initial);
  const ComboBoxState* left = resolution_combo_box(dialog.final);
  if (found == nullptr || left == nullptr) {
    std::fprintf(out, "No combo box %d\n", kResolutionComboBox);
  } else {
    std::fprintf(out, "Entries:");
    for (std::size_t i = 0; i < found->entries.size(); ++i) {
      std::fprintf(out, " %zu \"%s\"", i, found->entries[i].c_str());
    }
    std::fprintf(out, "\nSelected: %s\n", entry_text(*found, found->selection).c_str());
    if (choice.cancel) {
      std::fprintf(out, "Pressed Cancel\n");
    } else if (!choice.show) {
      std::fprintf(out, "Chose entry %d and pressed OK; selected: %s\n", choice.entry,
                   entry_text(*left, left->selection).c_str());
    }
  }
  std::fprintf(out, "Dialog ended with %d (%s)\n", static_cast<int>(dialog.result),
               result_text(dialog.result));
}

void run_help_request(std::FILE* out, const PlugInExports& exports, std::int32_t request) {
  HWND host = DesktopScript::create_window(kHostWindow, "sidhost");
  // Both counts are taken before the call, so that boxes and requests from earlier commands are
  // not printed again.
  std::size_t boxes = DesktopScript::message_boxes().size();
  std::size_t requests = DesktopScript::help_requests().size();
  std::int32_t answer = exports.help(host, request, 0);
  std::fprintf(out, "IDP_Help(%d) answered %d\n", request, answer);
  auto asked = DesktopScript::help_requests();
  for (std::size_t i = requests; i < asked.size(); ++i) {
    const auto& r = asked[i];
    // This command asks for the last help error and opens no topic, so it is left out of the
    // report.
    if (r.command == HH_GET_LAST_ERROR) continue;
    std::fprintf(out, "Help: file \"%s\", topic %lu, %s\n", r.file.c_str(),
                 static_cast<unsigned long>(r.data), r.answer ? "shown" : "not shown");
  }
  print_message_boxes(out, boxes);
  DesktopScript::destroy(host);
}
