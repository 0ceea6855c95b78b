// IDP_Help through the loaded module: the help file beside the module, its
// topics, and the help system's description when it cannot be shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/desktop/desktop_script.h"
#include "platform/desktop/html_help.h"
#include "tests/plugin/loaded_plugin.h"
#include "tests/support/user_folders.h"
#include "tools/sidhost/plugin_module.h"

namespace {

using Orvex::Platform::DesktopScript;
using Orvex::Platform::HelpRequest;
using Orvex::Platform::MessageBoxRecord;

// The module loaded from a file of the given name in a folder of its own, so
// that its help file's path is known. It stays loaded to the end of the
// process (see LoadedPlugIn).
std::string copy_of_module(const std::string& folder, const std::string& name) {
  // On Linux a backslash is an ordinary character, so a name such as D:\x\decoder.dll makes one
  // file in the folder, while dir.old/decoder needs a subfolder created first. copy_file throws
  // when the target exists, so a test can use each name once per folder.
  const std::filesystem::path path = std::filesystem::path(folder) / name;
  std::filesystem::create_directories(path.parent_path());
  std::filesystem::copy_file(PluginTest::module_path(), path);
  return path.string();
}

// A table of exports that owns the module behind them. path_ has to stay declared before module_,
// which is loaded from it; the exports are then copied into the base part, so that tests call them
// as members.
class NamedPlugIn : public PlugInExports {
 public:
  NamedPlugIn(const std::string& folder, const std::string& name)
      : path_(copy_of_module(folder, name)), module_(path_) {
    static_cast<PlugInExports&>(*this) = module_.exports();
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  PlugInModule module_;
};

class SettingsHelp : public ::testing::Test {
 protected:
  SettingsHelp() { DesktopScript::reset(); }
  ~SettingsHelp() override { DesktopScript::reset(); }

  // Only composes the path. The folder comes into being when a module is copied into it.
  std::string folder(const std::string& name) const {
    return (std::filesystem::path(folders_.root()) / name).string();
  }
  static void init(NamedPlugIn& plugin) {
    HostInitInfo host = PluginTest::host_record();
    ASSERT_EQ(plugin.init(&host), 0);
  }
  // When a help file cannot be shown, the module asks the help system for its last error, and that
  // request is recorded as well. Leaving it out lets the tests count the attempts to show help.
  static std::vector<HelpRequest> shows() {
    std::vector<HelpRequest> out;
    for (const HelpRequest& r : DesktopScript::help_requests()) {
      if (r.command != HH_GET_LAST_ERROR) out.push_back(r);
    }
    return out;
  }

  Orvex::TestSupport::ScopedUserFolders folders_;
};

struct PathCase {
  const char* module;  // a file name, "\" included, inside the test's folder
  const char* help;
};

class SettingsHelpPath : public SettingsHelp, public ::testing::WithParamInterface<PathCase> {};

TEST_P(SettingsHelpPath, TheHelpFileIsTheModulesPathWithChm) {
  NamedPlugIn plugin(folder("m"), GetParam().module);
  init(plugin);
  HWND owner = DesktopScript::create_window(RECT{0, 0, 640, 480});
  EXPECT_EQ(plugin.help(owner, 1, 0), 0);
  // Joined as plain text, because the expected name may hold backslashes that belong to it.
  std::string help = folder("m") + "/" + GetParam().help;
  auto requests = shows();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].file, help);
  // The help window is requested for the desktop, while the message box below belongs to the owner
  // that the host passed.
  EXPECT_EQ(requests[0].caller, GetDesktopWindow());
  EXPECT_EQ(requests[0].command, HH_HELP_CONTEXT);
  EXPECT_EQ(requests[0].data, 120u);
  // There is no such file: the help system's description, captioned with the path.
  auto boxes = DesktopScript::message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, owner);
  EXPECT_EQ(boxes[0].text, "The help file could not be found.");
  EXPECT_EQ(boxes[0].caption, help);
  EXPECT_EQ(boxes[0].type, MB_OK);
}

// Only a dot after the last separator of either kind starts an extension. So D:\dir.old\decoder
// gains .chm despite the dot in its folder, orvex.sid.so loses just .so, and .orvex is all
// extension and becomes .chm.
INSTANTIATE_TEST_SUITE_P(Names, SettingsHelpPath,
                         ::testing::Values(PathCase{"D:\\x\\decoder.dll", "D:\\x\\decoder.chm"},
                                           PathCase{"D:\\dir.old\\decoder",
                                                    "D:\\dir.old\\decoder.chm"},
                                           PathCase{"orvex.sid.so", "orvex.sid.chm"},
                                           PathCase{"dir.old/decoder", "dir.old/decoder.chm"},
                                           PathCase{".orvex", ".chm"}));

TEST_F(SettingsHelp, RequestsOtherThanOneAndTwoAnswerMinusThreeAndShowNothing) {
  NamedPlugIn plugin(folder("m"), "decoder.so");
  init(plugin);
  // The values lie on both sides of the valid 1 and 2, and include 120, the topic number itself,
  // which is not a request.
  for (std::int32_t request : {3, 0, -1, 120, 0x7FFFFFFF}) {
    EXPECT_EQ(plugin.help(nullptr, request, 1), -3) << request;
  }
  EXPECT_TRUE(DesktopScript::help_requests().empty());
  EXPECT_TRUE(DesktopScript::message_boxes().empty());
}

TEST_F(SettingsHelp, RequestTwoShowsTopic121) {
  NamedPlugIn plugin(folder("m"), "decoder.so");
  init(plugin);
  EXPECT_EQ(plugin.help(nullptr, 2, 0), 0);
  ASSERT_EQ(shows().size(), 1u);
  EXPECT_EQ(shows()[0].data, 121u);
  EXPECT_EQ(DesktopScript::message_boxes().size(), 1u);
}

TEST_F(SettingsHelp, AnExistingFileWithoutAViewerShowsTheHelpSystemsDescription) {
  NamedPlugIn plugin(folder("m"), "decoder.so");
  // The file only has to exist, so that the failure comes from the absent viewer and the message
  // differs from the one for a missing file.
  std::ofstream(folder("m") + "/decoder.chm") << "ITSF";
  init(plugin);
  EXPECT_EQ(plugin.help(nullptr, 1, 0), 0);
  auto boxes = DesktopScript::message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No help viewer is installed on this system.");
  EXPECT_EQ(boxes[0].caption, folder("m") + "/decoder.chm");
}

TEST_F(SettingsHelp, AHelpWindowLeavesTheTopmostBandAndNoMessageIsShown) {
  NamedPlugIn plugin(folder("m"), "decoder.so");
  std::ofstream(folder("m") + "/decoder.chm") << "ITSF";
  init(plugin);
  DesktopScript::install_help_viewer(true);
  EXPECT_EQ(plugin.help(nullptr, 1, 0), 0);
  auto windows = DesktopScript::help_windows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_FALSE(DesktopScript::topmost(windows[0]));
  EXPECT_TRUE(DesktopScript::message_boxes().empty());
  // The help system was not asked for an error.
  EXPECT_EQ(DesktopScript::help_requests().size(), 1u);
}

TEST_F(SettingsHelp, BeforeInitTheHelpIsStillTheModulesOwn) {
  NamedPlugIn plugin(folder("m"), "decoder.so");
  // No host record has been passed yet, so the path can come only from the module's own location.
  EXPECT_EQ(plugin.help(nullptr, 1, 0), 0);
  ASSERT_EQ(shows().size(), 1u);
  EXPECT_EQ(shows()[0].file, folder("m") + "/decoder.chm");
}

TEST_F(SettingsHelp, APathTooLongForItsBufferIsNeverCut) {
  // The module's path is 259 characters, which fits; its help path would
  // need 260 and a NUL, and is not used cut.
  std::string base = folder("m") + "/";
  // The run of d fills the path up to 259 characters, the 3 being the length of .so. With its NUL
  // the path takes 260 bytes; .chm is one character longer and would take 261.
  std::string name = std::string(259 - base.size() - 3, 'd') + ".so";
  ASSERT_LT(base.size() + 40, 259u);
  NamedPlugIn plugin(folder("m"), name);
  ASSERT_EQ(plugin.path().size(), 259u);
  init(plugin);
  EXPECT_EQ(plugin.help(nullptr, 1, 0), 0);
  ASSERT_EQ(shows().size(), 1u);
  // The request goes out with an empty name, which leads to a description of its own, and help
  // still answers 0.
  EXPECT_EQ(shows()[0].file, "");
  auto boxes = DesktopScript::message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No help file was named.");
}

}  // namespace
