// The Windows module with the real window system: dialog 101 as the user
// meets it, its registry value, its placement, and the help file's topics.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "encoder/container_writer.h"
#include "tests/plugin/loaded_plugin.h"
#include "tests/plugin/settings_dialog_controls.h"
#include "tests/plugin/win32/idle_user.h"
#include "tests/support/container_fixture.h"
#include "tests/support/user_folders.h"
#include "tools/sidhost/win32/dialog_driver.h"

namespace {

using PluginTest::FileSourceRecord;
using PluginTest::LoadedPlugIn;

// The tests read dialog resource 101 from the loaded module, then show the dialog in the real
// window system and let a second thread inspect and answer it. RealDesktop::show joins these
// steps: it parses the template, starts a watcher whose callback fills a SeenDialog and presses a
// button, and calls the export, which returns once the dialog has ended. The test looks at the
// SeenDialog only after the watcher is gone. Registry values, version data and help windows are
// checked through Windows' own calls, independently of the module.
constexpr int kCombo = 1000;
const std::vector<std::string> kEntries = {"256x256", "512x512", "1024x1024", "2048x2048",
                                           "4096x4096"};

HMODULE module_of(const LoadedPlugIn& plugin) {
  HMODULE module = nullptr;
  // The module is found from the address of one of its exports. The reference count is left
  // unchanged, so nothing has to be released here; an extra reference would keep the copy loaded
  // and its file in use.
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      static_cast<LPCSTR>(plugin.symbol("IDP_Init")), &module);
  return module;
}

std::string module_file(const LoadedPlugIn& plugin) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(module_of(plugin), path, MAX_PATH);
  return path;
}

// A top-level window of the host, which owns the dialog.
class HostWindow {
 public:
  // STATIC is a predefined class, so the window needs no class registration and no window
  // procedure. The rectangle's right and bottom are edges, hence the subtractions for width and
  // height.
  explicit HostWindow(RECT rect)
      : window_(CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, rect.left,
                                rect.top, rect.right - rect.left, rect.bottom - rect.top, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr)) {}
  // Windows lets only the thread that created a window destroy it, so this object has to end on
  // the thread that made it.
  ~HostWindow() { DestroyWindow(window_); }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;
  HWND get() const { return window_; }

 private:
  HWND window_;
};

// One control of a dialog template, as the resource holds it.
struct TemplateItem {
  std::string class_name;  // BUTTON, STATIC, COMBOBOX for the predefined classes
  int id;
  std::string text;
  int image;  // the resource number of an image control, else 0
  int x, y, cx, cy;
  DWORD style;
};

struct DialogTemplate {
  DWORD style = 0;
  int cx = 0, cy = 0;
  std::string caption;
  int point_size = 0;
  std::string font;
  std::vector<TemplateItem> items;
};

const WORD* read_text(const WORD* at, std::string* text) {
  // Each UTF-16 unit is cut to one char, which is exact for the ASCII texts compared here. The
  // returned position is past the terminating zero.
  text->clear();
  while (*at != 0) text->push_back(static_cast<char>(*at++));
  return at + 1;
}

// A name or a number (0xFFFF and the number).
const WORD* read_name_or_number(const WORD* at, std::string* text, int* number) {
  *number = 0;
  text->clear();
  // A number takes two words, the mark and the value. A field that is absent is a single zero
  // word, which read_text takes as an empty text, so both cases move on by the right amount.
  if (*at == 0xFFFF) {
    *number = at[1];
    return at + 2;
  }
  return read_text(at, text);
}

// Templates name the built-in window classes by these atoms. Another atom is put into the text, so
// that a failed comparison shows which one was found.
std::string predefined_class(int atom) {
  switch (atom) {
    case 0x0080:
      return "BUTTON";
    case 0x0082:
      return "STATIC";
    case 0x0085:
      return "COMBOBOX";
    default:
      return "class " + std::to_string(atom);
  }
}

DialogTemplate read_dialog_template(HMODULE module, int id) {
  DialogTemplate result;
  // 5 is RT_DIALOG. When the resource is absent the result stays empty, and the callers'
  // comparisons fail instead of reading through a null pointer.
  HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5));
  if (resource == nullptr) return result;
  // The locked data lies in the module's own image and needs no release, but it is valid only
  // while the module is loaded. Everything is therefore copied into the result.
  const auto* dialog =
      static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(module, resource)));
  result.style = dialog->style;
  result.cx = dialog->cx;
  result.cy = dialog->cy;
  // The fixed part is 18 bytes: two double words for the styles, one word for the item count and
  // four for the rectangle. The fields after it vary in length and have to be read in order.
  const auto* at = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(dialog) + 18);
  std::string ignored;
  int number = 0;
  at = read_name_or_number(at, &ignored, &number);  // menu
  at = read_name_or_number(at, &ignored, &number);  // class
  at = read_text(at, &result.caption);
  // The point size and font name are present only with this style. Reading them without it would
  // consume the start of the first item.
  if (result.style & DS_SETFONT) {
    result.point_size = *at++;
    at = read_text(at, &result.font);
  }
  for (int i = 0; i < dialog->cdit; ++i) {
    auto address = reinterpret_cast<ULONG_PTR>(at);
    // Each item starts on a 4-byte boundary, while the texts before it end on any word. Adding 3
    // and clearing the two low bits rounds up: an address ending in 0x12 becomes 0x14, and 0x14
    // stays.
    const auto* item = reinterpret_cast<const DLGITEMTEMPLATE*>((address + 3) & ~ULONG_PTR{3});
    TemplateItem control{};
    control.style = item->style;
    control.x = item->x;
    control.y = item->y;
    control.cx = item->cx;
    control.cy = item->cy;
    // The id is an unsigned word in the template; the cast turns 0xFFFF into -1, the form in which
    // the expected tables give it.
    control.id = static_cast<SHORT>(item->id);
    // The fixed part of an item is 18 bytes as well: two styles, four words of rectangle and the
    // id.
    at = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(item) + 18);
    int atom = 0;
    at = read_name_or_number(at, &control.class_name, &atom);
    // An atom of 0 means that the class was given as text, which is already in class_name.
    if (atom != 0) control.class_name = predefined_class(atom);
    at = read_name_or_number(at, &control.text, &control.image);
    WORD extra = *at++;
    at = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(at) + extra);
    result.items.push_back(control);
  }
  return result;
}

// What the user finds in the dialog, read by the second thread.
struct SeenControl {
  std::string class_name;
  int id;
  std::string text;
  RECT client;    // in the dialog's client coordinates
  RECT expected;  // the template's rectangle through MapDialogRect
  DWORD style;
};

// Filled on the watcher's thread. The defaults describe a dialog that never appeared, and CB_ERR
// keeps that from passing for a selection of entry 0.
struct SeenDialog {
  bool shown = false;
  HWND window = nullptr;
  HWND owner = nullptr;
  std::string caption;
  RECT rect{};
  std::vector<SeenControl> controls;
  std::vector<std::string> entries;
  LRESULT selected = CB_ERR;
  bool icon_shown = false;
  std::vector<int> tab_order;
};

SeenDialog read_dialog(HWND dialog, const DialogTemplate& resource) {
  SeenDialog seen;
  seen.shown = true;
  seen.window = dialog;
  seen.owner = GetWindow(dialog, GW_OWNER);
  seen.caption = DialogDriver::window_text(dialog);
  GetWindowRect(dialog, &seen.rect);
  std::size_t i = 0;
  // Child windows are walked in window order, which for a dialog's controls is the order of the
  // template, so i pairs each control with its template item.
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT), ++i) {
    SeenControl control{};
    control.class_name = DialogDriver::class_name(child);
    control.id = static_cast<SHORT>(GetDlgCtrlID(child));
    control.text = DialogDriver::window_text(child);
    control.style = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE));
    GetWindowRect(child, &control.client);
    // GetWindowRect gives screen coordinates. A null source window stands for the screen, and the
    // rectangle is converted as two points.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&control.client), 2);
    if (i < resource.items.size()) {
      const TemplateItem& item = resource.items[i];
      // Windows maps the position and the size apart, as CreateWindow gets them.
      RECT position{item.x, item.y, item.cx, item.cy};
      // The call scales each of the four numbers by itself, so a width passed as right comes back
      // as a width. Mapping edges instead could differ by a pixel: with a base of 6, x = 1 and cx
      // = 1 give 2 + 2 = 4, but the edge at 2 gives 3.
      MapDialogRect(dialog, &position);
      control.expected = RECT{position.left, position.top, position.left + position.right,
                              position.top + position.bottom};
    }
    // The mask separates the control's type from flags such as SS_REALSIZEIMAGE, which a plain
    // comparison would trip over.
    if (control.class_name == "Static" && (control.style & SS_TYPEMASK) == SS_ICON) {
      seen.icon_shown = SendMessageA(child, STM_GETICON, 0, 0) != 0;
    }
    seen.controls.push_back(control);
  }
  HWND combo = GetDlgItem(dialog, kCombo);
  seen.entries = DialogDriver::combo_box_entries(combo);
  seen.selected = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  // The walk starts at the combo box and takes three steps, one per tab stop, so the last one also
  // shows that the order wraps round to the combo box.
  HWND at = combo;
  for (int step = 0; step < 3; ++step) {
    at = GetNextDlgTabItem(dialog, at, FALSE);
    seen.tab_order.push_back(GetDlgCtrlID(at));
  }
  return seen;
}

bool key_exists() {
  HKEY key = nullptr;
  // A failure of whatever kind counts as no key.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, PluginTest::kTestKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

struct StoredValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> bytes;
};

StoredValue stored_max_resolution() {
  StoredValue value;
  // Four bytes are expected. A value too long for the buffer makes the call fail and leaves bytes
  // empty, which no test takes for a stored index.
  BYTE bytes[16] = {};
  DWORD size = sizeof bytes;
  // All types are accepted, so that a wrong type reaches the test's own comparison instead of
  // looking like a missing value.
  if (RegGetValueA(HKEY_CURRENT_USER, PluginTest::kTestKey, "MaxResolution", RRF_RT_ANY,
                   &value.type, bytes, &size) == ERROR_SUCCESS) {
    value.bytes.assign(bytes, bytes + size);
  }
  return value;
}

// What centring over the reference window gives for a dialog of that rectangle.
POINT centred_over(const RECT& reference, const RECT& dialog) {
  // Both extents are counted one larger before they are halved, to agree with the module to the
  // pixel: a width of 249 becomes 250 and moves the dialog left by 125, where 249 / 2 would give
  // 124.
  LONG width = dialog.right - dialog.left + 1;
  LONG height = dialog.bottom - dialog.top + 1;
  return POINT{(reference.left + reference.right) / 2 - width / 2,
               (reference.top + reference.bottom) / 2 - height / 2};
}

class RealDesktop : public ::testing::Test {
 protected:
  void init() {
    HostInitInfo host = PluginTest::host_record();
    ASSERT_EQ(plugin_->init(&host), 0);
  }

  // Shows the dialog over parent; the second thread reads it, then selects
  // entry (when not negative) and presses button.
  SeenDialog show(HWND parent, int entry, int button) {
    // Read before the dialog opens, because the callback needs the template to work out where each
    // control should be.
    DialogTemplate resource = read_dialog_template(module_of(*plugin_), 101);
    SeenDialog seen;
    // Without the pause the idle user's watcher would post WM_CLOSE to the dialog as soon as it
    // shows, in competition with the button pressed below.
    PluginTest::IdleUserPause pause;
    {
      // The order matters: the dialog is read as it opened, then an entry is selected, and the
      // button comes last because it can end the dialog. The inner block destroys the watcher
      // before seen is used, since the callback writes to it by reference.
      DialogDriver::DialogWatcher user([&](HWND dialog) {
        seen = read_dialog(dialog, resource);
        if (entry >= 0) DialogDriver::select_entry(dialog, kCombo, entry);
        DialogDriver::press(dialog, button);
      });
      EXPECT_EQ(plugin_->show_plugin_dialog(parent), 0);
    }
    // This passes as well when no dialog appeared, as a null handle is no window, so tests that
    // need one check shown themselves.
    EXPECT_FALSE(IsWindow(seen.window)) << "the dialog is still open";
    return seen;
  }

  Orvex::TestSupport::ScopedUserFolders folders_;
  std::unique_ptr<LoadedPlugIn> plugin_ = std::make_unique<LoadedPlugIn>();
};

// The comparison is made in dialog units on the resource itself, so neither fonts nor the window
// system's scaling enter into it.
TEST_F(RealDesktop, DialogResource101IsLaidOutAsSpecified) {
  DialogTemplate resource = read_dialog_template(module_of(*plugin_), 101);
  EXPECT_EQ(resource.style,
            static_cast<DWORD>(DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU));
  EXPECT_EQ(resource.cx, 162);
  EXPECT_EQ(resource.cy, 170);
  EXPECT_EQ(resource.caption, "About Orvex MrSID Image Import Library");
  EXPECT_EQ(resource.point_size, 8);
  EXPECT_EQ(resource.font, "MS Sans Serif");
  const auto& expected = PluginTest::kSettingsDialogControls;
  ASSERT_EQ(resource.items.size(), std::size(expected));
  for (std::size_t i = 0; i < resource.items.size(); ++i) {
    SCOPED_TRACE(i);
    const TemplateItem& item = resource.items[i];
    const PluginTest::ExpectedControl& e = expected[i];
    EXPECT_EQ(item.class_name, e.class_name);
    EXPECT_EQ(item.id, e.id);
    EXPECT_EQ(item.text, e.text);
    EXPECT_EQ(item.image, e.image);
    EXPECT_EQ(item.style, e.style);
    EXPECT_EQ(item.x, e.x);
    EXPECT_EQ(item.y, e.y);
    EXPECT_EQ(item.cx, e.cx);
    EXPECT_EQ(item.cy, e.cy);
  }
  char text[64] = {};
  // LoadStringA answers the length without the terminating NUL, and the title has 32 characters.
  EXPECT_EQ(LoadStringA(module_of(*plugin_), 1, text, sizeof text), 32);
  EXPECT_STREQ(text, "Orvex MrSID Image Import Library");
  // 14 is RT_GROUP_ICON; only the presence of group 2 is checked, not its pictures.
  EXPECT_NE(FindResourceA(module_of(*plugin_), MAKEINTRESOURCEA(2), MAKEINTRESOURCEA(14)), nullptr);
}

std::string version_string(const std::vector<char>& info, const char* name) {
  char* value = nullptr;
  UINT length = 0;
  // The block name combines language 0409, US English, with code page 04B0, which is 1200 for
  // Unicode.
  std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
  if (!VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length)) {
    return "missing";
  }
  // The reported length includes the NUL, which is dropped. The test for 0 keeps the unsigned
  // subtraction from wrapping to a huge length.
  return std::string(value, length > 0 ? length - 1 : 0);
}

TEST_F(RealDesktop, TheVersionResourceSays2_0_0_526) {
  std::string file = module_file(*plugin_);
  DWORD size = GetFileVersionInfoSizeA(file.c_str(), nullptr);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoA(file.c_str(), 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  // Each double word holds two parts of the version, the upper one first: 0x00020000 is 2 and 0,
  // and 526 is 0 and 526, together 2.0.0.526.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00020000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 526u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00020000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 526u);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
  EXPECT_EQ(version_string(info, "FileVersion"), "2.0.0.526");
  EXPECT_EQ(version_string(info, "ProductVersion"), "2.0.0.526");
  EXPECT_EQ(version_string(info, "FileDescription"), "Orvex MrSID Image Import Library");
  EXPECT_EQ(version_string(info, "OriginalFilename"), "orvex_sid.dll");
}

TEST_F(RealDesktop, TheDialogShowsItsControlsInOrderCentredOverItsParent) {
  init();
  HostWindow parent(RECT{300, 200, 1000, 800});
  SeenDialog seen = show(parent.get(), -1, IDCANCEL);
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.owner, parent.get());
  EXPECT_EQ(seen.caption, "About Orvex MrSID Image Import Library");
  struct Expected {
    const char* class_name;
    int id;
    const char* text;
    DWORD style;
  };
  // The window of a combo box leaves WS_VSCROLL to its drop-down list, shows
  // the height of its selection field rather than the template's height with
  // the list dropped down, and has the selected entry for its text. An icon
  // control takes the size of its icon (SS_REALSIZEIMAGE keeps the icon's
  // own size, the first of its group, 32 pixels) and has the icon's resource reference for its
  // text. All of this is Windows' behaviour as much as Wine's.
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  const Expected expected[] = {
      {"Button", -1, "Orvex MrSID Image Decoding Plug-in", kChild | BS_GROUPBOX},
      {"Static", -1, "Version 2.0", kChild | SS_CENTER | WS_GROUP},
      {"Static", -1, nullptr, kChild | SS_ICON | SS_REALSIZEIMAGE},
      {"Button", -1, "Preferred Base Resolution:", kChild | BS_GROUPBOX},
      {"ComboBox", 1000, "512x512", kChild | CBS_DROPDOWNLIST | WS_TABSTOP},
      {"Button", IDOK, "OK", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
      {"Button", IDCANCEL, "Cancel", kChild | BS_PUSHBUTTON | WS_TABSTOP},
  };
  const LONG icon_size = GetSystemMetrics(SM_CXICON);
  ASSERT_EQ(seen.controls.size(), std::size(expected));
  for (std::size_t i = 0; i < seen.controls.size(); ++i) {
    SCOPED_TRACE(i);
    const SeenControl& control = seen.controls[i];
    // A null text marks the icon control, whose text is not compared and whose size is checked
    // against the system's icon size instead of the template.
    const bool icon = expected[i].text == nullptr;
    EXPECT_EQ(control.class_name, expected[i].class_name);
    EXPECT_EQ(control.id, expected[i].id);
    if (!icon) {
      EXPECT_EQ(control.text, expected[i].text);
    }
    EXPECT_EQ(control.style & ~WS_VSCROLL, expected[i].style);
    EXPECT_EQ(control.client.left, control.expected.left);
    EXPECT_EQ(control.client.top, control.expected.top);
    if (icon) {
      EXPECT_EQ(control.client.right - control.client.left, icon_size);
      EXPECT_EQ(control.client.bottom - control.client.top, icon_size);
      continue;
    }
    EXPECT_EQ(control.client.right, control.expected.right);
    if (expected[i].id != kCombo) {
      EXPECT_EQ(control.client.bottom, control.expected.bottom);
    }
  }
  EXPECT_TRUE(seen.icon_shown);
  EXPECT_EQ(seen.tab_order, (std::vector<int>{IDOK, IDCANCEL, kCombo}));
  EXPECT_EQ(seen.entries, kEntries);
  EXPECT_EQ(seen.selected, 1);  // the default 512 x 512

  RECT parent_rect{};
  // The parent's actual rectangle is read back, since the window system may not grant exactly the
  // one requested.
  GetWindowRect(parent.get(), &parent_rect);
  // centred_over applies no screen limits, so the parent has to lie far enough from the edges for
  // the dialog to fit around its centre.
  POINT centre = centred_over(parent_rect, seen.rect);
  EXPECT_EQ(seen.rect.left, centre.x);
  EXPECT_EQ(seen.rect.top, centre.y);
  EXPECT_FALSE(key_exists());
}

TEST_F(RealDesktop, IndexThreePreselects2048x2048) {
  // Stored before init, which loads the index; a value written afterwards would not reach the
  // dialog.
  PluginTest::store_max_resolution_index(3);
  init();
  SeenDialog seen = show(nullptr, -1, IDCANCEL);
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.selected, 3);
  ASSERT_EQ(seen.entries.size(), 5u);
  EXPECT_EQ(seen.entries[3], "2048x2048");
}

std::vector<std::uint8_t> container(std::int32_t width, std::int32_t height, std::int32_t nlev) {
  return Orvex::write_container(
      Orvex::TestSupport::tiled_container(width, height, nlev, 3, 1 << 16, 1 << 16));
}

std::int32_t opened_width(LoadedPlugIn& plugin, const std::string& path) {
  FileSourceRecord source(path);
  PlugInImage* image = nullptr;
  if (plugin.open_image(source.get(), &image) != 0) return -1;
  ImageInfo info{};
  plugin.get_image_info(image, &info);
  plugin.close_image(image);
  return info.width;
}

TEST_F(RealDesktop, Choosing4096AndOkStoresItInTheRegistryForThisProcessAndTheNext) {
  init();
  Orvex::TestSupport::ScratchFile file(container(3000, 2000, 4));
  // Four levels give widths of 3000, 1500, 750 and 375, and the default limit of 512 selects the
  // last.
  ASSERT_EQ(opened_width(*plugin_, file.path()), 375);  // limit 512 x 512
  SeenDialog seen = show(nullptr, 4, IDOK);
  ASSERT_TRUE(seen.shown);
  StoredValue stored = stored_max_resolution();
  EXPECT_EQ(stored.type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(stored.bytes, (std::vector<BYTE>{4, 0, 0, 0}));
  // Level 1 (1500 x 1000) is below 4096 x 4096: full resolution.
  EXPECT_EQ(opened_width(*plugin_, file.path()), 3000);

  // A second LoadedPlugIn is a separate copy of the module with its own variables, so it stands
  // for the next process: it can know the choice only from the registry.
  LoadedPlugIn next;
  HostInitInfo host = PluginTest::host_record();
  ASSERT_EQ(next.init(&host), 0);
  EXPECT_EQ(opened_width(next, file.path()), 3000);
}

TEST_F(RealDesktop, CancelChangesNeitherTheIndexNorTheRegistry) {
  PluginTest::store_max_resolution_index(2);
  init();
  SeenDialog cancelled = show(nullptr, 4, IDCANCEL);
  ASSERT_TRUE(cancelled.shown);
  EXPECT_EQ(stored_max_resolution().bytes, (std::vector<BYTE>{2, 0, 0, 0}));
  SeenDialog again = show(nullptr, -1, IDCANCEL);
  EXPECT_EQ(again.selected, 2);
}

TEST_F(RealDesktop, ADialogOverAMinimisedParentIsCentredOnTheDesktop) {
  init();
  HostWindow parent(RECT{0, 0, 400, 300});
  // A minimised window has a small parked rectangle. Centring over that would put the dialog in a
  // corner, so the expected reference is the desktop.
  ShowWindow(parent.get(), SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(parent.get()));
  SeenDialog seen = show(parent.get(), -1, IDCANCEL);
  ASSERT_TRUE(seen.shown);
  RECT desktop{};
  GetWindowRect(GetDesktopWindow(), &desktop);
  POINT centre = centred_over(desktop, seen.rect);
  EXPECT_EQ(seen.rect.left, centre.x);
  EXPECT_EQ(seen.rect.top, centre.y);
}

// Help windows of this process, and their closing at the end of a test.
class HelpWindows {
 public:
  // Windows that already exist are remembered, so that opened reports only those that appeared
  // during this object's life.
  HelpWindows() : before_(DialogDriver::process_windows("HH Parent")) {}
  ~HelpWindows() {
    // SendMessageA returns after the window has handled the close, so the next object does not
    // start its list while this one is still being processed.
    for (HWND window : opened()) SendMessageA(window, WM_CLOSE, 0, 0);
  }
  std::vector<HWND> opened() const {
    std::vector<HWND> found;
    for (HWND window : DialogDriver::process_windows("HH Parent")) {
      if (std::find(before_.begin(), before_.end(), window) == before_.end()) {
        found.push_back(window);
      }
    }
    return found;
  }

 private:
  std::vector<HWND> before_;
};

// The module's copy gets the help file beside it, named as the module.
void put_help_file_beside(const LoadedPlugIn& plugin) {
  std::filesystem::path copy = module_file(plugin);
  std::filesystem::copy_file(std::string(ORVEX_BINARY_DIR) + "/plugin/orvex_sid.chm",
                             copy.replace_extension(".chm"),
                             std::filesystem::copy_options::overwrite_existing);
}

TEST_F(RealDesktop, HelpRequestsOneAndTwoOpenTheirTopics) {
  put_help_file_beside(*plugin_);
  init();
  HostWindow owner(RECT{100, 100, 500, 400});
  // Which page each window shows is not visible here: without a browser
  // engine Wine's help window renders no page and marks no entry of its
  // table of contents (scripts/test-win32 reads the topic from the help
  // viewer's trace instead). A topic that the help file does not map would
  // bring up no window at all.
  for (std::int32_t request : {1, 2}) {
    SCOPED_TRACE(request);
    // Created anew in each round: its destructor closes the first request's window, and the second
    // request is counted by itself.
    HelpWindows help;
    EXPECT_EQ(plugin_->help(owner.get(), request, 0), 0);
    std::vector<HWND> opened = help.opened();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(DialogDriver::window_text(opened[0]), "Orvex MrSID Image Plug-in Help");
  }
}

TEST_F(RealDesktop, AMissingHelpFileShowsNoHelpAndAnswersZero) {
  init();
  HostWindow owner(RECT{100, 100, 500, 400});
  HelpWindows help;
  // No IdleUserPause is held here, so the idle user closes a message box that reports the missing
  // file; otherwise the call would wait for someone to answer it.
  EXPECT_EQ(plugin_->help(owner.get(), 1, 0), 0);
  EXPECT_TRUE(help.opened().empty());
  EXPECT_EQ(plugin_->help(owner.get(), 3, 0), -3);
  EXPECT_TRUE(help.opened().empty());
}

}  // namespace
