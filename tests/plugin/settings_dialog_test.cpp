// The settings dialog through the loaded module: resource 101, the user's
// choice in this process and the next, and placement over the parent.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "encoder/container_writer.h"
#include "platform/desktop/desktop_script.h"
#include "platform/desktop/win32_dialog.h"
#include "platform/registry_store.h"
#include "tests/plugin/loaded_plugin.h"
#include "tests/plugin/settings_dialog_controls.h"
#include "tests/support/container_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/user_folders.h"

namespace {

using Orvex::Platform::DesktopScript;
using Orvex::Platform::DialogRecord;
using Orvex::Platform::RegistryStore;
using Orvex::Platform::RegistryValue;
using Orvex::Platform::ScreenGeometry;
using Orvex::Platform::UserAction;
using PluginTest::FileSourceRecord;
using PluginTest::LoadedPlugIn;

// The tests drive the settings dialog through the module's exports against a scripted desktop: a
// test queues user actions in DesktopScript, calls show_plugin_dialog, and inspects the
// DialogRecord that holds the dialog as it opened and as it was left. The effect of a choice is
// then checked from outside, by the stored registry value and by the width that a whole open of
// one 3000 x 2000 picture reports. DesktopScript is shared by the whole process, so the fixture
// resets it before and after each test, and actions must be queued before the export runs. The
// parameterised suite at the end checks where the dialog lands.
constexpr int kCombo = 1000;
const std::vector<std::string> kEntries = {"256x256", "512x512", "1024x1024", "2048x2048",
                                           "4096x4096"};

// 3000 x 2000 with four levels: 375 x 250 at the 512 limit, 750 x 500 at
// 1024, full size at 4096.
std::vector<std::uint8_t> picture() {
  // The indices the tests open the picture with give three different widths, 375 for index 1, 750
  // for index 2 and 3000 for index 4, so the width alone tells which index is in effect.
  return Orvex::write_container(
      Orvex::TestSupport::tiled_container(3000, 2000, 4, 3, 1 << 16, 1 << 16));
}

std::optional<RegistryValue> stored_value(const char* key = PluginTest::kTestKey) {
  return RegistryStore(RegistryStore::default_location()).value(key, "MaxResolution");
}

// Stricter than looking for the value: a key created without its MaxResolution value counts as a
// write too.
bool key_exists(const char* key = PluginTest::kTestKey) {
  return RegistryStore(RegistryStore::default_location()).key_exists(key);
}

HINSTANCE module_of(const LoadedPlugIn& plugin) {
  Dl_info info{};
  // Any address inside the module will do, and help is one of its exports. dladdr answers 0 on
  // failure, the reverse of most calls here.
  if (::dladdr(reinterpret_cast<void*>(plugin.help), &info) == 0) return nullptr;
  return static_cast<HINSTANCE>(info.dli_fbase);
}

// The width the host sees for the picture, through a whole open.
std::int32_t opened_width(const LoadedPlugIn& plugin, const std::string& path) {
  // A result of -1 stands for a failed open or a failed query, a width no picture has, so a
  // comparison with a real width fails. The image is closed in both outcomes of the query, before
  // source goes out of scope.
  FileSourceRecord source(path);
  PlugInImage* image = nullptr;
  if (plugin.open_image(source.get(), &image) != 0) return -1;
  ImageInfo info{};
  std::int32_t width = plugin.get_image_info(image, &info) == 0 ? info.width : -1;
  plugin.close_image(image);
  return width;
}

class SettingsDialog : public ::testing::Test {
 protected:
  SettingsDialog() { DesktopScript::reset(); }
  ~SettingsDialog() override { DesktopScript::reset(); }

  // The name becomes the component after Software in the registry key path. A test may call this
  // again after changing the store, because each call makes the module read its index anew. The
  // assertion leaves only this helper, not the test that called it.
  void init(const char* first = "Orvex Tests") {
    HostInitInfo host = PluginTest::host_record(first);
    ASSERT_EQ(plugin_->init(&host), 0);
  }

  // Shows the dialog through the export with the user's actions; the record
  // of the dialog shown, or none.
  std::optional<DialogRecord> show(HWND parent, const std::vector<UserAction>& actions) {
    // Records pile up within a test, so only a grown count shows that this call opened a dialog;
    // back() alone could return an earlier one. The export answers 0 even when it shows nothing.
    std::size_t before = DesktopScript::dialogs().size();
    DesktopScript::set_user_actions(actions);
    EXPECT_EQ(plugin_->show_plugin_dialog(parent), 0);
    auto dialogs = DesktopScript::dialogs();
    if (dialogs.size() == before) return std::nullopt;
    return dialogs.back();
  }

  // The entry the dialog pre-selects when it opens now.
  int preselected() {
    // Cancel is pressed so that asking does not change the index. The result -2 means no dialog or
    // not exactly one combo box, and stays distinct from -1, a combo box with nothing selected.
    auto record = show(nullptr, {UserAction::press(IDCANCEL)});
    if (!record || record->initial.combo_boxes.size() != 1) return -2;
    return record->initial.combo_boxes[0].selection;
  }

  // Members are built in this order and destroyed in reverse, so the scoped folders are in place
  // before plugin_ loads the module and until plugin_ is gone.
  Orvex::TestSupport::ScopedUserFolders folders_;
  Orvex::TestSupport::ScratchFile picture_{picture()};
  std::unique_ptr<LoadedPlugIn> plugin_ = std::make_unique<LoadedPlugIn>();
};

// Dialog units to pixels for the desktop's 6 x 13 base units, rounded.
LONG across(int units) { return (units * 6 + 2) / 4; }
// Adding half the divisor before the division rounds to the nearest pixel: 170 units give (2210 +
// 4) / 8 = 276.
LONG down(int units) { return (units * 13 + 4) / 8; }

TEST_F(SettingsDialog, IsResource101WithItsControlsInTabOrder) {
  init();
  auto record = show(nullptr, {});
  ASSERT_TRUE(record);
  EXPECT_EQ(record->module, module_of(*plugin_));
  EXPECT_EQ(record->resource, 101);
  EXPECT_EQ(record->caption, "About Orvex MrSID Image Import Library");
  EXPECT_EQ(record->style, DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU);
  EXPECT_EQ(record->font, "MS Sans Serif");
  EXPECT_EQ(record->point_size, 8);
  const RECT& d = record->initial.rect;
  // The frame takes 3 pixels on each side and the caption 18 more in height. That makes 243 + 6 =
  // 249 wide and 276 + 6 + 18 = 300 high, the size the placement tests rely on.
  EXPECT_EQ(d.right - d.left, across(162) + 6);
  EXPECT_EQ(d.bottom - d.top, down(170) + 6 + 18);

  const auto& expected = PluginTest::kSettingsDialogControls;
  const auto& controls = record->initial.controls;
  // The loop below indexes both lists with one counter, so a differing count has to stop the test
  // here.
  ASSERT_EQ(controls.size(), std::size(expected));
  LONG client_x = d.left + 3;
  LONG client_y = d.top + 3 + 18;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    SCOPED_TRACE(i);
    const PluginTest::ExpectedControl& e = expected[i];
    EXPECT_EQ(controls[i].class_name, e.class_name);
    EXPECT_EQ(controls[i].id, e.id);
    EXPECT_EQ(controls[i].text, e.text);
    EXPECT_EQ(controls[i].image, e.image);
    EXPECT_EQ(controls[i].style, e.style);
    EXPECT_EQ(controls[i].rect.left - client_x, across(e.x));
    EXPECT_EQ(controls[i].rect.top - client_y, down(e.y));
    EXPECT_EQ(controls[i].rect.right - controls[i].rect.left, across(e.cx));
    EXPECT_EQ(controls[i].rect.bottom - controls[i].rect.top, down(e.cy));
  }
  ASSERT_EQ(record->initial.combo_boxes.size(), 1u);
  EXPECT_EQ(record->initial.combo_boxes[0].id, kCombo);
  EXPECT_EQ(record->initial.combo_boxes[0].entries, kEntries);
  EXPECT_EQ(record->initial.combo_boxes[0].selection, 1);  // the default 512 x 512
  // A user who only closes the dialog cancels it.
  EXPECT_EQ(record->result, IDCANCEL);
  EXPECT_FALSE(key_exists());
}

TEST_F(SettingsDialog, IndexThreePreselects2048x2048) {
  // The value has to be stored before init, which is when the module reads it.
  PluginTest::store_max_resolution_index(3);
  init();
  auto record = show(nullptr, {UserAction::press(IDCANCEL)});
  ASSERT_TRUE(record);
  const auto& combo = record->initial.combo_boxes.at(0);
  ASSERT_EQ(combo.selection, 3);
  EXPECT_EQ(combo.entries.at(3), "2048x2048");
}

// in_child_process takes a plain function pointer, so its lambda can capture nothing, and the path
// has to travel through a variable at namespace scope.
std::string child_picture;

TEST_F(SettingsDialog, Choosing4096AndOkStoresItForThisProcessAndTheNext) {
  init();
  // The starting point: without it the 3000 below would not prove that the dialog changed
  // anything.
  ASSERT_EQ(opened_width(*plugin_, picture_.path()), 375);
  auto record = show(nullptr, {UserAction::select(kCombo, 4), UserAction::press(IDOK)});
  ASSERT_TRUE(record);
  EXPECT_EQ(record->result, IDOK);
  EXPECT_EQ(record->final.combo_boxes.at(0).selection, 4);

  auto value = stored_value();
  ASSERT_TRUE(value);
  EXPECT_EQ(value->type, 3u);  // REG_BINARY
  // The index is stored as four bytes with the lowest first, so 4 becomes 04 00 00 00.
  EXPECT_EQ(value->data, (std::vector<std::uint8_t>{0x04, 0x00, 0x00, 0x00}));
  // In effect at once for this process...
  EXPECT_EQ(opened_width(*plugin_, picture_.path()), 3000);
  EXPECT_EQ(preselected(), 4);
  // ...and for the next one, whose IDP_Init reads it.
  child_picture = picture_.path();
  EXPECT_TRUE(PluginTest::in_child_process([] {
    LoadedPlugIn next;
    HostInitInfo host = PluginTest::host_record();
    ASSERT_EQ(next.init(&host), 0);
    EXPECT_EQ(opened_width(next, child_picture), 3000);
  }));
}

TEST_F(SettingsDialog, CancelChangesNeitherTheIndexNorTheRegistry) {
  init();
  auto record = show(nullptr, {UserAction::select(kCombo, 4), UserAction::press(IDCANCEL)});
  ASSERT_TRUE(record);
  EXPECT_EQ(record->result, IDCANCEL);
  EXPECT_FALSE(key_exists());
  EXPECT_EQ(opened_width(*plugin_, picture_.path()), 375);

  // The second half starts from a stored index other than the default, so that keeping the index
  // and falling back to the default would give different results: 750 against 375.
  PluginTest::store_max_resolution_index(2);
  init();
  show(nullptr, {UserAction::select(kCombo, 0), UserAction::press(IDCANCEL)});
  EXPECT_EQ(stored_value()->data, (std::vector<std::uint8_t>{2, 0, 0, 0}));
  EXPECT_EQ(opened_width(*plugin_, picture_.path()), 750);
  EXPECT_EQ(preselected(), 2);
}

TEST_F(SettingsDialog, OkWithoutASelectionKeepsTheIndexAndWritesNothing) {
  init();
  // Choosing past the five entries leaves none selected (-1).
  auto record = show(nullptr, {UserAction::select(kCombo, 7), UserAction::press(IDOK)});
  ASSERT_TRUE(record);
  EXPECT_EQ(record->final.combo_boxes.at(0).selection, -1);
  // OK ends the dialog here although nothing is stored; it is a failed write that keeps the dialog
  // open, as the next tests show.
  EXPECT_TRUE(record->ended);
  EXPECT_EQ(record->result, IDOK);
  EXPECT_FALSE(key_exists());
  EXPECT_EQ(opened_width(*plugin_, picture_.path()), 375);
  EXPECT_EQ(preselected(), 1);

  PluginTest::store_max_resolution_index(3);
  init();
  show(nullptr, {UserAction::select(kCombo, -1), UserAction::press(IDOK)});
  EXPECT_EQ(stored_value()->data, (std::vector<std::uint8_t>{3, 0, 0, 0}));
  EXPECT_EQ(preselected(), 3);
}

TEST_F(SettingsDialog, AKeyThatCannotBeCreatedKeepsTheDialogOpen) {
  // An empty first name makes a key path with an empty component, which
  // cannot be created.
  init("");
  // Cancel has to follow in the script because OK leaves the dialog open. Three actions played
  // show that the dialog was still there to receive it.
  auto record = show(nullptr, {UserAction::select(kCombo, 4), UserAction::press(IDOK),
                               UserAction::press(IDCANCEL)});
  ASSERT_TRUE(record);
  EXPECT_EQ(record->result, IDCANCEL);  // OK did not end it; Cancel did
  EXPECT_EQ(record->actions_played, 3);
  EXPECT_FALSE(stored_value("Software\\\\Viewer\\PlugIns\\SID"));
  // The choice was already in effect when the key failed.
  EXPECT_EQ(opened_width(*plugin_, picture_.path()), 3000);
  EXPECT_EQ(preselected(), 4);
}

TEST_F(SettingsDialog, AStoreThatCannotBeReadIsNotReplacedAndTheDialogStaysOpen) {
  init();
  std::string path = RegistryStore::default_location();
  // Opening an output stream does not create folders, so the store's folder has to exist first.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  const std::string foreign = "orvex registry 2\nK =Software%5CSomeone\n";
  // The stream is a temporary, closed at the end of this statement, so the whole text is on disk
  // before the dialog tries to read it.
  std::ofstream(path, std::ios::binary) << foreign;
  auto record = show(nullptr, {UserAction::select(kCombo, 4), UserAction::press(IDOK),
                               UserAction::press(IDCANCEL)});
  ASSERT_TRUE(record);
  EXPECT_EQ(record->result, IDCANCEL);  // OK did not end it
  EXPECT_EQ(Orvex::TestSupport::read_file(path), foreign);
  EXPECT_EQ(opened_width(*plugin_, picture_.path()), 3000);
}

TEST_F(SettingsDialog, BeforeInitThereIsNoKeyToWrite) {
  auto record = show(nullptr, {UserAction::select(kCombo, 0), UserAction::press(IDOK),
                               UserAction::press(IDCANCEL)});
  ASSERT_TRUE(record);
  EXPECT_EQ(record->result, IDCANCEL);
  // Nothing lands in HKEY_CURRENT_USER itself.
  EXPECT_FALSE(stored_value(""));
  // The choice took effect in memory even though no key was there to store it: index 0 is
  // preselected, not the default 1.
  EXPECT_EQ(preselected(), 0);
}

TEST_F(SettingsDialog, AParentThatIsNoWindowGetsNoDialog) {
  init();
  // Creating a window and destroying it yields a handle that was once valid, which is neither null
  // nor a live parent.
  HWND gone = DesktopScript::create_window(RECT{0, 0, 100, 100});
  DesktopScript::destroy(gone);
  EXPECT_FALSE(show(gone, {UserAction::press(IDOK)}));
}

// x and y are the expected top left corner of the dialog. The fields parent and minimised count
// only when has_parent is set.
struct PlacementCase {
  const char* what;
  ScreenGeometry screen;
  bool has_parent;
  RECT parent;
  bool minimised;
  LONG x, y;
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.what; }

// With multiple set, the limits come from virtual_screen; without it, from width and height.
ScreenGeometry screen(LONG width, LONG height, RECT virtual_screen, bool multiple = true) {
  ScreenGeometry s;
  s.width = width;
  s.height = height;
  s.virtual_screen = virtual_screen;
  s.multiple_monitors = multiple;
  return s;
}

const ScreenGeometry kScreen = screen(1024, 768, {0, 0, 1024, 768});

class SettingsDialogPlacement : public SettingsDialog,
                                public ::testing::WithParamInterface<PlacementCase> {};

// The dialog is 249 x 300 pixels, counted as 250 x 301.
TEST_P(SettingsDialogPlacement, CentresAndKeepsTheDialogOnTheScreen) {
  const PlacementCase& c = GetParam();
  // The screen has to be set after the fixture's reset and before the dialog opens, since the
  // position is worked out on opening.
  DesktopScript::set_screen(c.screen);
  HWND parent = nullptr;
  if (c.has_parent) {
    parent = DesktopScript::create_window(c.parent);
    if (c.minimised) {
      ASSERT_TRUE(DesktopScript::minimise(parent));
    }
  }
  init();
  auto record = show(parent, {UserAction::press(IDCANCEL)});
  ASSERT_TRUE(record);
  const RECT& d = record->initial.rect;
  // The centred position is first held to the right and bottom limits and then raised to 0. On a
  // virtual screen 200 wide, 375 is cut to 200 - 250 = -50 and then becomes 0; in the other order
  // -50 would remain. Left of the primary screen, -1400 - 125 = -1525 also ends at 0.
  EXPECT_EQ(d.left, c.x);
  EXPECT_EQ(d.top, c.y);
  EXPECT_EQ(d.right - d.left, 249);
  EXPECT_EQ(d.bottom - d.top, 300);
  // The dialog is only moved: its size, its place in the window order and the activation stay as
  // they are.
  EXPECT_EQ(record->position_flags, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsDialogPlacement,
    ::testing::Values(
        // 500 - 125, 400 - 150 (301 / 2 truncated).
        PlacementCase{"over the parent", kScreen, true, {100, 100, 900, 700}, false, 375, 250},
        // Over the parked icon it would go to (0, 0); the desktop gives 512 - 125, 384 - 150.
        PlacementCase{"a minimised parent centres on the desktop",
                      kScreen,
                      true,
                      {100, 100, 900, 700},
                      true,
                      387,
                      234},
        PlacementCase{"no parent centres on the desktop", kScreen, false, {}, false, 387, 234},
        // 1150 - 125 and 800 - 150 are past 1024 - 250 and 768 - 301.
        PlacementCase{
            "the right and bottom limits", kScreen, true, {900, 600, 1400, 1000}, false, 774, 467},
        PlacementCase{"wider than the virtual screen lands at x = 0",
                      screen(1024, 768, {0, 0, 200, 768}),
                      true,
                      {100, 100, 900, 700},
                      false,
                      0,
                      250},
        // A parent on a monitor left of the primary one: the limits start at 0.
        PlacementCase{"the limits start at 0",
                      screen(1280, 1024, {-1920, 0, 1280, 1024}),
                      true,
                      {-1800, 100, -1000, 700},
                      false,
                      0,
                      250},
        // The virtual screen would allow (675, 450); the primary screen limits to
        // 800 - 250 and 600 - 301.
        PlacementCase{"without multiple monitors the primary screen limits",
                      screen(800, 600, {0, 0, 3000, 3000}, false),
                      true,
                      {600, 400, 1000, 800},
                      false,
                      550,
                      299}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, and they have to
      // be unique, so two descriptions must not differ in punctuation alone.
      std::string name = info.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

}  // namespace
