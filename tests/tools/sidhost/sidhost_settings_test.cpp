// sidhost's settings and help commands, run as a program: the user's choice
// lasts into the decode that follows and into the next run.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/decode_fixture.h"
#include "tests/support/program_run.h"
#include "tests/support/user_folders.h"

namespace {

using Orvex::TestSupport::Outcome;

// The sidhost program is run as a separate process on the built module, and its exit code and
// printed text are compared with what is expected. The fixture gives every test its own user
// folders, and all runs within a test share them, so a setting stored by one run is there for the
// next. The order of the runs in a test therefore matters. The size of the decoded bitmap shows
// which setting was in force.
std::string sidhost() { return std::string(ORVEX_BINARY_DIR) + "/tools/sidhost"; }
std::string module() { return std::string(ORVEX_BINARY_DIR) + "/plugin/orvex_sid.so"; }

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class SidhostSettings : public ::testing::Test {
 protected:
  // The registry store lives in the folders' configuration folder, which
  // the program inherits.
  Outcome run(const std::vector<std::string>& args) {
    // The module always goes first on the command line, so the tests list just what follows it.
    std::vector<std::string> module_and_args{module()};
    module_and_args.insert(module_and_args.end(), args.begin(), args.end());
    return Orvex::TestSupport::run_program(sidhost(), module_and_args, folders_.root());
  }

  std::string picture() {
    // 1200 x 800 with three levels: 300 x 200 at the default 512 (level 1
    // reaches it), 150 x 100 at 256, full size at 4096.
    std::vector<std::uint8_t> bytes = Orvex::TestSupport::encode_picture(
        Orvex::TestSupport::synthetic_picture(1200, 800, Orvex::PixelModel::kRgb), 3);
    std::string path = folders_.root() + "/picture.sid";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  Orvex::TestSupport::ScopedUserFolders folders_;
};

TEST_F(SidhostSettings, TheChoiceHoldsForTheDecodeAfterItAndForTheNextRun) {
  std::string image = picture();
  std::string bmp = folders_.root() + "/out.bmp";

  // Entry 4 allows 4096, which no level of a 1200 x 800 picture reaches, so it comes out at full
  // size. The dialog still shows entry 1 as selected at first, because nothing has been stored in
  // these fresh folders.
  Outcome chosen = run({"--settings", "4", image, "-o", bmp});
  ASSERT_EQ(chosen.exit_code, 0) << chosen.err;
  EXPECT_TRUE(contains(chosen.out,
                       "Entries: 0 \"256x256\" 1 \"512x512\" 2 \"1024x1024\" "
                       "3 \"2048x2048\" 4 \"4096x4096\"\n"));
  EXPECT_TRUE(contains(chosen.out, "Selected: 1 \"512x512\"\n"));
  EXPECT_TRUE(contains(chosen.out, "Chose entry 4 and pressed OK; selected: 4 \"4096x4096\"\n"));
  EXPECT_TRUE(contains(chosen.out, "Dialog ended with 1 (OK)\n"));
  EXPECT_TRUE(contains(chosen.out, "IDP_ShowPlugInDialog answered 0\n"));
  EXPECT_TRUE(contains(chosen.out, "Bitmap: 1200 x 800")) << chosen.out;

  // No --settings here: full size instead of 300 x 200 can come only from the choice the run
  // before stored.
  Outcome next = run({image, "-o", bmp});
  ASSERT_EQ(next.exit_code, 0) << next.err;
  EXPECT_TRUE(contains(next.out, "Bitmap: 1200 x 800")) << next.out;

  // Cancel must keep the stored entry, so the dialog opens on 4 and the size stays as it was.
  Outcome cancelled = run({"--settings", "cancel", image, "-o", bmp});
  ASSERT_EQ(cancelled.exit_code, 0) << cancelled.err;
  EXPECT_TRUE(contains(cancelled.out, "Selected: 4 \"4096x4096\"\nPressed Cancel\n"));
  EXPECT_TRUE(contains(cancelled.out, "Dialog ended with 2 (Cancel)\n"));
  EXPECT_TRUE(contains(cancelled.out, "Bitmap: 1200 x 800")) << cancelled.out;

  // At 256, level 2 (300 x 200) still reaches the limit and level 3 does not, hence 150 x 100.
  Outcome smallest = run({"--settings", "0", image, "-o", bmp});
  ASSERT_EQ(smallest.exit_code, 0) << smallest.err;
  EXPECT_TRUE(contains(smallest.out, "Bitmap: 150 x 100")) << smallest.out;
}

TEST_F(SidhostSettings, AnEntryThatDoesNotExistChangesNothing) {
  std::string image = picture();
  // The size without any choice, as the baseline for the run below.
  Outcome plain = run({image, "-o", folders_.root() + "/out.bmp"});
  EXPECT_TRUE(contains(plain.out, "Bitmap: 300 x 200")) << plain.out;
  Outcome none = run({"--settings", "7", image, "-o", folders_.root() + "/out.bmp"});
  ASSERT_EQ(none.exit_code, 0) << none.err;
  // The entries run from 0 to 4, so 7 leaves nothing selected. OK is pressed all the same, and the
  // program still succeeds and decodes at the default size.
  EXPECT_TRUE(contains(none.out, "Chose entry 7 and pressed OK; selected: none\n"));
  EXPECT_TRUE(contains(none.out, "Bitmap: 300 x 200")) << none.out;
}

TEST_F(SidhostSettings, HelpRequestsPrintTheAnswerAndTheMessageBox) {
  // Replaces the 3 characters of ".so", so orvex_sid.so becomes orvex_sid.chm in the same folder.
  std::string help = module().substr(0, module().size() - 3) + ".chm";
  Outcome contents = run({"--help-topic", "1"});
  // The help file being absent is reported in a message box, not through the exit code.
  ASSERT_EQ(contents.exit_code, 0) << contents.err;
  EXPECT_TRUE(contains(contents.out, "IDP_Help(1) answered 0\n"));
  EXPECT_TRUE(contains(contents.out, "Help: file \"" + help + "\", topic 120, not shown\n"));
  EXPECT_TRUE(
      contains(contents.out, "Message box \"" + help + "\": The help file could not be found.\n"));

  Outcome unknown = run({"--help-topic", "3"});
  // An unknown request is likewise a normal run: the module's answer of -3 is printed and the exit
  // code stays 0.
  ASSERT_EQ(unknown.exit_code, 0) << unknown.err;
  EXPECT_TRUE(contains(unknown.out, "IDP_Help(3) answered -3\nNo message box\n"));
}

TEST_F(SidhostSettings, WrongUseGetsTheUsage) {
  // In turn: a missing value, a word for a number, a number with a letter after it, one too large
  // for 32 bits, and an output file without an image. The first list names its type so that the
  // plain lists after it can take the same one.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--settings"},
                                               {"--settings", "four"},
                                               {"--help-topic", "1x"},
                                               {"--help-topic", "99999999999"},
                                               {"--settings", "1", "-o", "x.bmp"}}) {
    Outcome wrong = run(args);
    EXPECT_EQ(wrong.exit_code, 2) << args[0];
    EXPECT_TRUE(contains(wrong.err, "usage: sidhost MODULE")) << wrong.err;
  }
}

}  // namespace
