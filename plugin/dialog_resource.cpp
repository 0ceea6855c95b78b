// Dialog resource 101 as the Linux module announces it, built from the shared layout.
#include "plugin/dialog_resource.h"

#include <cstddef>

#include "plugin/plugin_resources.h"

namespace {

constexpr DWORD kControl = WS_CHILD | WS_VISIBLE;

// Walks the caption with one running index, first against "About ", then against the description.
// A caption that is too short mismatches at its NUL, so the walk returns before reading past the
// end.
constexpr bool starts_with_about_and_description(const char* caption) {
  const char prefix[] = "About ";
  std::size_t at = 0;
  for (std::size_t i = 0; prefix[i] != '\0'; ++i) {
    if (caption[at++] != prefix[i]) return false;
  }
  for (std::size_t i = 0; kPlugInDescription[i] != '\0'; ++i) {
    if (caption[at++] != kPlugInDescription[i]) return false;
  }
  // Refuses a caption that carries extra text after the description.
  return caption[at] == '\0';
}
// Stops the build when the layout's caption and the description drift apart.
static_assert(starts_with_about_and_description(ORVEX_SETTINGS_DIALOG_CAPTION));

// The controls of the layout that the Windows module's resource script uses too.
#define ORVEX_ITEM_TEXT(class_name, id, text, x, y, cx, cy, style) \
  {class_name, id, text[0] == '\0' ? nullptr : text, 0, x, y, cx, cy, kControl | (style)},
// Each expansion brings its own trailing comma, so the layout lists controls without separators.
#define ORVEX_ITEM_IMAGE(class_name, id, image, x, y, cx, cy, style) \
  {class_name, id, nullptr, image, x, y, cx, cy, kControl | (style)},

constexpr DialogItemResource kItems[] = {
    ORVEX_SETTINGS_DIALOG_CONTROLS(ORVEX_ITEM_TEXT, ORVEX_ITEM_IMAGE)};

#undef ORVEX_ITEM_TEXT
#undef ORVEX_ITEM_IMAGE

// The item count follows the array, so a control added to the layout needs no change here.
constexpr DialogResource kSettingsDialog = {
    ORVEX_SETTINGS_DIALOG_STYLE,
    0,
    0,
    ORVEX_SETTINGS_DIALOG_WIDTH,
    ORVEX_SETTINGS_DIALOG_HEIGHT,
    ORVEX_SETTINGS_DIALOG_CAPTION,
    ORVEX_SETTINGS_DIALOG_POINT_SIZE,
    ORVEX_SETTINGS_DIALOG_FONT,
    kItems,
    sizeof kItems / sizeof kItems[0],
};

}  // namespace

const DialogResource& settings_dialog_resource() { return kSettingsDialog; }

// Passes the address of a constant inside this module, which is gone once the module unloads;
// hence the withdrawal at detach, under the same module and id.
void register_dialog_resources(HINSTANCE module) {
  RegisterDialogResource(module, kSettingsDialogId, &kSettingsDialog);
}

void unregister_dialog_resources(HINSTANCE module) {
  UnregisterDialogResource(module, kSettingsDialogId);
}
